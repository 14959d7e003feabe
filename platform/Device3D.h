#pragma once
#include <cstdint>
#include <memory>

#include "platform/Surface.h"
#include "platform/Texture.h"

namespace platform {

// The 3-D device: rasterizes triangles whose vertices the renderer has already transformed, lit and
// projected. Pixel centres lie on integer coordinates; a pixel whose centre falls exactly on an edge
// belongs to the triangle when that edge is a top or a left edge, so triangles that share an edge
// cover each pixel once.
//
// Drawing calls are queued and rasterized when the device flushes: at Flush, at any access to its
// targets (LockColor, LockDepth, a clear, a 2-D blit or fill, presenting) and when the queue is full.
// Queued triangles may also be drawn earlier, always in order: one thread draws short queues, and with
// several threads the workers bin and draw one stretch of queue while the caller fills the next; a
// caller that has to wait for them (a flush, a full queue) draws with them instead.
// The targets and textures in use must therefore stay valid until the next flush.
// Worker threads may share a flush, each owning whole rows; the pixels never depend on their number.

// A screen-space vertex with a colour (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7).
struct ColorVertex {
    float x, y; // pixels
    float z;    // depth, 0 (near) to 1 (far)
    float rhw;  // 1 / eye depth
    uint32_t color;
};

// A screen-space vertex with one pair of texture coordinates (1.0 spans the texture once).
struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
};

static_assert(sizeof(ColorVertex) == 20 && sizeof(TexturedVertex) == 24);

enum class PrimitiveKind : uint8_t { TriangleList, TriangleStrip, TriangleFan };
enum class DepthCompare : uint8_t { LessEqual, Always };
enum class TextureFilter : uint8_t { Point, Bilinear };
enum class ColorSource : uint8_t { Vertex, Texel };
enum class AlphaSource : uint8_t { Vertex, Texel, TexelTimesFactor };
enum class ShadeMode : uint8_t { Flat, Gouraud };

// Everything that decides how a pixel is drawn. There is no dithering: each channel is cut down to
// the target's bits. Textures hold five bits a channel, so a plain textured pixel, most of any
// frame, loses nothing in the cut; only fog, Gouraud shading, blending and bilinear filtering make
// shades between the steps of a 565 target, and those steps (a thirty-second of red or blue, a
// sixty-fourth of green) are all a dither pattern would hide, at the price of a grain over every
// such pixel.
struct RenderState {
    bool depthTest = true; // off: no depth test and no depth write
    DepthCompare depthCompare = DepthCompare::LessEqual;
    bool depthWrite = true;
    bool blend = false; // source alpha over inverse source alpha
    bool alphaTest = false;
    uint8_t alphaReference = 0; // a pixel passes when its alpha is greater
    bool fog = false;           // linear fog on eye depth (1 / rhw)
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    uint32_t fogColor = 0; // RGB in the low 24 bits
    uint32_t textureFactor = 0xFFFFFFFF;
    TextureFilter magFilter = TextureFilter::Point;
    TextureFilter minFilter = TextureFilter::Point;
    ColorSource colorSource = ColorSource::Texel; // textured vertices only
    AlphaSource alphaSource = AlphaSource::Texel; // textured vertices only
    ShadeMode shadeMode = ShadeMode::Flat;        // flat: the first vertex's colour
    const Texture* texture = nullptr;
};

// What the device says of itself. Fixed, because the renderer's behaviour follows from it.
struct DeviceCaps {
    bool hardware = true;
    bool eyeDepthFog = true;        // table fog on w
    bool sortsTranslucency = false; // translucent primitives need the renderer's sorted pass
    bool mipMaps = false;
    int maxTextureWidth = Texture::kMaxTextureSize;
    int maxTextureHeight = Texture::kMaxTextureSize;
    uint32_t videoMemoryBytes = 32u << 20;
    bool nonLocalTextures = false; // textures never live in system memory
};

enum class ColorFormat : uint8_t { Rgb565, Xrgb8888 };

// Where the device draws colour: 16-bit RGB565 pixels, or 32-bit pixels with red in bits 16-23,
// green 8-15 and blue 0-7 (the pick target, whose values must come back exactly). pitch in pixels.
struct ColorTarget {
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    ColorFormat format = ColorFormat::Rgb565;

    static ColorTarget Of(const Surface565& surface)
    {
        return {surface.pixels, surface.width, surface.height, surface.pitch, ColorFormat::Rgb565};
    }
};

// A 16-bit depth buffer: 0 near, 0xFFFF far.
struct DepthTarget {
    uint16_t* depth = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

class Device3D {
  public:
    Device3D();
    ~Device3D();
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    static DeviceCaps Caps() { return DeviceCaps(); }

    // The surfaces to draw into. The depth target may be absent (then nothing is depth tested) and is
    // otherwise at least as large as the colour target. False when the targets are unusable.
    bool SetTargets(const ColorTarget& color, const DepthTarget* depth);

    // Finishes the queued drawing and gives the targets for direct access. Unlocking is not needed.
    const ColorTarget& LockColor();
    const DepthTarget& LockDepth();

    // Fill a rectangle of the targets (clipped to them) with a colour (a 565 value or 32-bit RGB, as
    // the target holds) or a depth (0..1).
    void ClearColor(const PixelRect& rect, uint32_t value);
    void ClearDepth(const PixelRect& rect, float z);

    const RenderState& State() const { return state_; }
    bool IsBlendEnabled() const { return state_.blend; }
    void SetState(const RenderState& state);
    void SetDepthTest(bool on);
    void SetDepthCompare(DepthCompare compare);
    void SetDepthWrite(bool on);
    void SetBlend(bool on);
    void SetAlphaTest(bool on);
    void SetAlphaReference(uint8_t reference);
    void SetFog(bool on);
    void SetFogRange(float start, float end);
    void SetFogColor(uint32_t rgb);
    void SetTextureFactor(uint32_t argb);
    void SetMagFilter(TextureFilter filter);
    void SetMinFilter(TextureFilter filter);
    void SetColorSource(ColorSource source);
    void SetAlphaSource(AlphaSource source);
    void SetShadeMode(ShadeMode mode);
    void SetTexture(const Texture* texture);

    // Queues the triangles of a list, strip or fan. A triangle with a non-finite value or an rhw of
    // 0 or less is dropped. Coloured vertices take their own colour and alpha whatever the texture
    // state; textured vertices count as opaque white where the state asks for the vertex.
    void Draw(PrimitiveKind kind, const ColorVertex* vertices, int count);
    void Draw(PrimitiveKind kind, const TexturedVertex* vertices, int count);

    // Rasterizes everything queued.
    void Flush();

    // Threads sharing a flush, the calling one included (1: the caller alone).
    void SetWorkerCount(int count);
    int WorkerCount() const;

    struct Impl;

  private:
    void MarkStateChanged();

    RenderState state_;
    std::unique_ptr<Impl> impl_;
};

// Finishes the queued drawing of every device; called before anything touches pixels a device may
// still be drawing (2-D blits, texture changes, presenting).
void FinishAllDrawing();

} // namespace platform
