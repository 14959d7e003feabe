#pragma once
#include <cstdint>
#include <memory>

#include "framework/PicturePixels.h"
#include "framework/PointerList.h"
#include "framework/RootObject.h"
#include "platform/Texture.h"

// Picture kinds: 2 is a texture for the 3-D device; every other kind a plain picture in the
// display's format.
constexpr uint32_t kPictureKindTexture = 2;

// One loaded image shared by every picture of the same kind and number.
class TextureRecord : public RootObject {
  public:
    TextureRecord() = default;
    ~TextureRecord() override;

    // Lets go of the pixels (the record stays, so it can be loaded again).
    void ReleasePixels();
    bool HasPixels() const { return surface != nullptr || texture != nullptr; }
    // Bytes of texture memory the record takes.
    int64_t TextureBytes() const;

    uint32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t number = 0;
    // A plain picture's pixels (RGB565).
    std::unique_ptr<PixelBlock> surface;
    int32_t useCount = 1;
    // A texture of the 3-D device (A1R5G5B5 texels).
    std::unique_ptr<platform::Texture> texture;
    int32_t halvings = 0;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    uint8_t mipMapped = 0;
    // Blits leave out pixels of this value (black, for pictures loaded with the black key).
    uint8_t colourKeyed = 0;
    uint16_t colourKey = 0;
    // Loaded without turning pure white into light grey.
    uint8_t keepWhite = 0;
};

// Every image in use, each loaded once and counted by its users.
class TextureCache : public RootObject {
  public:
    TextureCache();
    ~TextureCache() override;

    // The first record of that kind and number with one more user, or null.
    TextureRecord* FindAndRetain(uint32_t kind, uint32_t number);
    // The same, of a record loaded under that tint: a picture held from a load in another light
    // (a day battle's, when the night's is loaded) is not the one asked for.
    TextureRecord* FindAndRetain(uint32_t kind, uint32_t number, const float tint[3]);
    // A new record with one user; takes the pixels.
    TextureRecord* AddRecord(uint32_t kind, uint32_t number, std::unique_ptr<PixelBlock> surface,
                             std::unique_ptr<platform::Texture> texture);
    // One user fewer; the last one deletes the record.
    void Release(TextureRecord* record);
    // Every record lets go of its pixels but stays (before the display is switched).
    void ReleaseAll();
    // Loads again every record without pixels, with its kind, number and tint (after a switch).
    void ReloadAll();
    // Plain pictures whose pixels went missing are read again.
    void RestoreAll();

    int Count() const { return records_.Count(); }
    TextureRecord* At(int index) const { return static_cast<TextureRecord*>(records_.GetAt(index)); }

    // Texture memory: a new texture that would take more than the limit in all cannot be made
    // (0: no limit). This is how a shortage shows.
    void SetTextureMemoryLimit(int64_t bytes) { textureMemoryLimit_ = bytes; }
    int64_t TextureMemoryLimit() const { return textureMemoryLimit_; }
    int64_t TextureMemoryUsed() const;
    bool TextureFits(int32_t width, int32_t height) const;

  private:
    PointerList records_;
    int64_t textureMemoryLimit_ = 0;
};

// The Application's texture cache; made on first use.
TextureCache& GetTextureCache();
// Deletes the cache and every record (Application teardown, tests).
void DeleteTextureCache();
