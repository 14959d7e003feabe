/*
 * Creates and releases what the renderer owns and keeps its current colour, texture and
 * depth-write state in step with the device. The constructor only allocates; SetUp then needs the
 * Application and its device, and builds the pick device, text strip, fonts and cursor. Colour and
 * texture exclude each other: SetColor drops the texture, SetTexture brings one in. Colour, alpha
 * and texture changes are ignored while a pick runs.
 */
#include "render/Renderer.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "platform/Display.h"
#include "render/FontTexture.h"

Renderer* gRenderer = nullptr;
bool gTextureAlphaModulate = false;
bool gFogEnabled = false;

namespace {

uint8_t ChannelByte(float c)
{
    // Clamping keeps the cast within a byte. The fraction is dropped: 0.5 gives 127, and only 1.0
    // or more gives 255.
    return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

} // namespace

Matrix::~Matrix() = default;

Renderer::Renderer()
{
    labels = new ObjectList;
    currentMatrix = &matrixStack[0];
    pool = std::make_unique<uint8_t[]>(kPoolSize);
    poolWrite = pool.get();
    poolLimit = pool.get() + kPoolRecordLimit;
    alphaStream = std::make_unique<uint8_t[]>(kAlphaStreamSize);
    alphaPosition = alphaStream.get();
    alphaEnd = alphaStream.get() + kAlphaStreamSize;
    // A new renderer stands beside a device whose fog is off (a display change makes the device
    // anew, and set-up turns the fog off on one kept): the cache must say so too. A cache left
    // saying on would make the next frame's turning fog on send nothing, so a foggy battle would
    // be drawn clear after the change; with play aids hidden nothing else ever turns it off and on.
    gFogEnabled = false;
}

Renderer::~Renderer()
{
    for (int n = 2; n >= 0; --n)
        DeleteAndNull(fonts[n]);
    DeleteAndNull(cursorPicture);
    // Released while the pixel arrays its targets were built on still exist; those members go only
    // after this body.
    pickDevice.reset();
    if (labels)
        labels->RemoveAll(true);
    DeleteAndNull(labels);
}

platform::Device3D* Renderer::Device() const
{
    // Looked up on each call rather than kept, since a display change makes the device anew. Null
    // without an application, so callers test it.
    return gApplication ? gApplication->GetD3DDevice() : nullptr;
}

bool Renderer::CreatePickDevice()
{
    pickColor = std::make_unique<uint32_t[]>(kPickSize * kPickSize);
    pickDepth = std::make_unique<uint16_t[]>(kPickSize * kPickSize);
    pickDevice = std::make_unique<platform::Device3D>();
    platform::ColorTarget color{pickColor.get(), kPickSize, kPickSize, kPickSize,
                                platform::ColorFormat::Xrgb8888};
    platform::DepthTarget depth{pickDepth.get(), kPickSize, kPickSize, kPickSize};
    if (!pickDevice->SetTargets(color, &depth)) {
        pickDevice.reset();
        return false;
    }
    // Ids must come back exactly and the nearest must win: depth tested and written, nothing
    // blended, fogged, textured or shaded.
    platform::RenderState state;
    state.depthTest = true;
    state.depthCompare = platform::DepthCompare::LessEqual;
    state.depthWrite = true;
    state.blend = false;
    state.alphaTest = false;
    state.fog = false;
    state.texture = nullptr;
    state.shadeMode = platform::ShadeMode::Flat;
    pickDevice->SetState(state);
    return true;
}

bool Renderer::SetUp()
{
    // Must precede the SetAlpha and SetColor calls below, which do nothing while a pick mode is
    // set.
    pickMode = 0;
    currentTexture = nullptr;
    platform::Device3D* device = Device();
    if (!gApplication || !device)
        return false;
    gApplication->SetDefaultRenderStates();
    labels->Initialize();
    ownCursorWanted = true;
    currentColor = 0xFFFFFFFF;
    if (!CreatePickDevice())
        return false;
    const int width = gApplication->ScreenWidth();
    if (width <= 0)
        return false;
    textStrip.Resize(width, kTextStripHeight);

    const platform::DeviceCaps caps = platform::Device3D::Caps();
    tableFog = caps.eyeDepthFog;
    // The smaller side counts, but the limit never drops below 256: caps of 128 by 512 give 128,
    // which is then raised to 256.
    maxTextureSize = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
    sortIndependent = caps.sortsTranslucency;
    maxTextureSize = std::max(maxTextureSize, 256);
    // The device's fog is off whatever an earlier renderer left; the cache was reset to match.
    if (tableFog)
        device->SetFog(false);

    for (int n = 0; n < 3; ++n)
        CreateFont(n);
    LoadIdentity();
    SetAlpha(1.0f);
    SetColor(1.0f, 1.0f, 1.0f);
    CreateCursorPicture();
    return true;
}

void Renderer::ReportVideoMemory()
{
    const platform::DeviceCaps caps = platform::Device3D::Caps();
    if (gApplication && gApplication->Client())
        gApplication->Client()->SetDetailLevel(static_cast<int32_t>(caps.videoMemoryBytes / 1024),
                                               caps.nonLocalTextures ? 1 : 0);
}

void Renderer::WriteScratchColor()
{
    for (ColorVertex& v : colorVertices)
        v.color = currentColor;
}

void Renderer::DisableTextureStage()
{
    // The device and currentTexture are cleared together; SetTexture compares against
    // currentTexture and would otherwise skip setting the same picture again.
    if (platform::Device3D* device = Device())
        device->SetTexture(nullptr);
    currentTexture = nullptr;
}

void Renderer::SetColor(float r, float g, float b)
{
    if (pickMode != 0)
        return;
    // The scale is applied here, not when drawing, so a later SetColorScale shows only from the
    // next SetColor on. Red 1.0 at scale 0.5 is stored as 127.
    r *= colorScale[0];
    g *= colorScale[1];
    b *= colorScale[2];
    if (currentTexture)
        DisableTextureStage();
    // The alpha byte stays as SetAlpha left it.
    currentColor = (currentColor & 0xFF000000u) | uint32_t(ChannelByte(r)) << 16 |
                   uint32_t(ChannelByte(g)) << 8 | ChannelByte(b);
    WriteScratchColor();
}

void Renderer::SetAlpha(float a)
{
    if (pickMode != 0)
        return;
    // Replaces only the top byte; the colour scale does not apply to alpha, and a current texture
    // stays.
    currentColor = uint32_t(ChannelByte(a)) << 24 | (currentColor & 0xFFFFFF);
    WriteScratchColor();
}

void Renderer::SetTexture(PictureResource* picture)
{
    // A null picture leaves the current texture in place; going back to plain colour is done
    // through SetColor.
    if (pickMode != 0 || !picture || picture == currentTexture)
        return;
    platform::Device3D* device = Device();
    if (device) {
        device->SetTexture(picture->GetTexture());
        // The sources are sent only when going from untextured to textured. A change of
        // gTextureAlphaModulate therefore has no effect here until the texture has been dropped
        // and set again.
        if (!currentTexture) {
            device->SetColorSource(platform::ColorSource::Texel);
            device->SetAlphaSource(gTextureAlphaModulate ? platform::AlphaSource::TexelTimesFactor
                                                         : platform::AlphaSource::Texel);
        }
    }
    currentTexture = picture;
}

void Renderer::SetColorScale(float s)
{
    SetColorScale(s, s, s);
}

void Renderer::SetColorScale(float r, float g, float b)
{
    colorScale[0] = r;
    colorScale[1] = g;
    colorScale[2] = b;
}

void Renderer::GetColorScale(float out[3]) const
{
    if (!out)
        return;
    for (int i = 0; i < 3; ++i)
        out[i] = colorScale[i];
}

void Renderer::ExchangeColorScale(const float* newRgb, float* oldRgb)
{
    // The old scale is written out before the new one is read, so the two pointers must not name
    // the same array, or the old scale would be put back. Either may be null to skip its half.
    GetColorScale(oldRgb);
    if (newRgb)
        SetColorScale(newRgb[0], newRgb[1], newRgb[2]);
}

void Renderer::SetDepthWriteDisabled(bool disabled)
{
    // Recorded even when there is no device to tell.
    depthWriteDisabled = disabled;
    if (platform::Device3D* device = Device())
        device->SetDepthWrite(!disabled);
}

void Renderer::ResetScreenBounds()
{
    if (pickMode != 0)
        return;
    boundsCollecting = true;
    // The bounds start inside out, so the first point given to WidenBounds becomes both minimum
    // and maximum: an x of 120 replaces 999999 and -999999 alike.
    boundsMinX = boundsMinY = 999999.0f;
    boundsMaxX = boundsMaxY = -999999.0f;
}

void Renderer::TakeScreenBounds(Rect& out)
{
    // The casts drop the fraction, so 10.7 becomes 10. If no point was added since the reset, left
    // comes out greater than right and top greater than bottom.
    out.left = static_cast<int32_t>(boundsMinX);
    out.top = static_cast<int32_t>(boundsMinY);
    out.right = static_cast<int32_t>(boundsMaxX);
    out.bottom = static_cast<int32_t>(boundsMaxY);
    boundsCollecting = false;
}
