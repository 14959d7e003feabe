#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "framework/PicturePixels.h"
#include "framework/Rect.h"
#include "framework/RootObject.h"
#include "platform/Texture.h"

class TextureRecord;

// One image of the program's bitmap folder, named by kind and number. Loading shares the image
// through the texture cache.
class PictureResource : public RootObject {
  public:
    PictureResource() = default;
    ~PictureResource() override;
    PictureResource(const PictureResource&) = delete;
    PictureResource& operator=(const PictureResource&) = delete;

    // Loads picture number of the kind (2: texture). detail lowers the halvings of a texture;
    // spare is passed on unread. False when the picture could not be loaded: that picture only.
    virtual bool Load(uint32_t kind, uint32_t number, int32_t detail, int32_t spare);

    bool IsLoaded() const { return record_ != nullptr; }
    uint32_t Kind() const { return kind_; }
    uint32_t Number() const { return number_; }
    TextureRecord* Record() const { return record_; }
    // A plain picture's pixels, or null.
    PixelBlock* GetSurface() const;
    // A texture of the 3-D device, or null.
    platform::Texture* GetTexture() const;
    // {0, 0, width, height}, or {0, 0, 1, 1} when nothing is loaded.
    Rect GetBounds() const;
    int32_t Width() const { return GetBounds().right; }
    int32_t Height() const { return GetBounds().bottom; }

  private:
    friend bool LoadPictureWithBlackKey(PictureResource& picture, uint32_t kind, uint32_t number);
    bool LoadWith(uint32_t kind, uint32_t number, int32_t detail, int32_t spare, bool keepWhite);

    uint32_t kind_ = 0;
    uint32_t number_ = 0;
    TextureRecord* record_ = nullptr;
};

// A new picture of the kind and number, loaded; null (nothing kept) when it could not be loaded.
PictureResource* NewLoadedPicture(uint32_t kind, uint32_t number);

// Loads a plain picture without the white replacement and makes black its see-through colour.
bool LoadPictureWithBlackKey(PictureResource& picture, uint32_t kind, uint32_t number);

// Where picture number lies: the program folder, "Demo Data", "BMP", the number and ".bmp",
// found without regard to case. False when there is no such file; a number looked for in vain is
// not looked for again until a file is added to, taken from or renamed in those folders.
bool FindBitmapFile(uint32_t number, std::string& path);
// Tells the terminal, once per picture, that an interface picture could not be loaded because its
// file is missing or damaged (naming the file); a picture that failed for want of texture memory is
// not told. Answers whether it was told now.
bool ReportUnusablePicture(uint32_t number);

struct BitmapLoad {
    std::unique_ptr<PixelBlock> surface;
    std::unique_ptr<platform::Texture> texture;
    int32_t halvings = 0;
    uint8_t mipMapped = 0;
};

// Reads picture number and makes it ready as a plain picture or (kind 2) a texture: converted,
// tinted, halved by reduction (less detail, one less again with see-through texels, and more while
// larger than the device takes), its see-through texels filled. False on failure; a failure after
// the file was read means texture memory ran short and raises the renderer's flag.
bool LoadBmpTexture(bool forPicture, uint32_t kind, uint32_t number, int32_t detail, int32_t reduction,
                    const float tint[3], bool keepWhite, BitmapLoad& out);

// Every live picture, for the Application; a picture joins when it loads and leaves when deleted.
void RegisterPicture(PictureResource* picture, bool add);
int RegisteredPictureCount();
// Set while the Application goes down, so pictures deleted then do not leave one by one.
void SetPictureRegistryClosing(bool closing);
