#include "framework/PictureResource.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/BmpReader.h"
#include "framework/FileProblems.h"
#include "framework/Folders.h"
#include "framework/KeyedObject.h"
#include "framework/PointerList.h"
#include "framework/TextureCache.h"
#include "render/Renderer.h"

namespace {

PointerList* gPictureRegistry = nullptr;
bool gRegistryClosing = false;

constexpr int kTextPictureMissing = 31033;
constexpr int kTextPictureDamaged = 31034;

// Without a renderer the device's own limit holds.
constexpr int32_t kDefaultMaxTextureSize = 256;

// Whether the Application's keyed list holds an item with this key.
bool KeyHeld(uint32_t number)
{
    const ObjectList* keyed = gApplication ? gApplication->KeyedObjects() : nullptr;
    for (int i = 0; keyed && i < keyed->Count(); ++i) {
        const auto* item = dynamic_cast<const KeyedObject*>(keyed->GetAt(i));
        if (item && item->key == number)
            return true;
    }
    return false;
}

// Every failure once the bitmap was read is a shortage of texture memory.
bool TextureShortage()
{
    if (gRenderer)
        gRenderer->MarkTextureMemoryShort();
    return false;
}

// The folders a picture's search reads, the program folder, its data folder and the bitmap folder
// in it, each with its last change: a file added to a folder, taken from it or renamed in it
// changes the folder's time.
using FolderState = std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>>;

FolderState BitmapFolderState()
{
    FolderState state;
    std::error_code error;
    std::filesystem::path folder = ProgramFolder();
    for (const char* part : {"", "Demo Data", "BMP"}) {
        std::filesystem::path inside = folder;
        if (part[0] && !FindIgnoringCase(folder, part, inside))
            break;
        const std::filesystem::file_time_type changed = std::filesystem::last_write_time(inside, error);
        if (error)
            break;
        state.emplace_back(inside, changed);
        folder = inside;
    }
    return state;
}

// Whether the folders are still as the state read them, without searching them again: a name
// added to a folder, taken from it or renamed in it moves the folder's time, so while every time
// stays, the names found in each folder and the one missing from the last are as they were. A
// program folder without its data folder would otherwise have its every name compared at each
// ask for a picture already missed.
bool FoldersAsRead(const FolderState& folders)
{
    std::error_code error;
    if (folders.empty()) {
        // An empty state stands for a program folder that could not be read: it holds while
        // that is still so.
        static_cast<void>(std::filesystem::last_write_time(ProgramFolder(), error));
        return static_cast<bool>(error);
    }
    if (folders.front().first != ProgramFolder())
        return false;
    for (const auto& [folder, changed] : folders) {
        const std::filesystem::file_time_type now = std::filesystem::last_write_time(folder, error);
        if (error || now != changed)
            return false;
    }
    return true;
}

// A folder's time moves in steps of the system's clock tick, so a file added within the tick of
// the last change would leave it as it was: a folder that changed in the last two seconds may
// still be changing, and what it lacks is not remembered.
bool FoldersSettled(const FolderState& folders)
{
    const std::filesystem::file_time_type settled =
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    for (const auto& folder : folders)
        if (folder.second > settled)
            return false;
    return true;
}

// Pictures looked for in vain. A picture not found under its exact name is searched for in any
// case through the whole bitmap folder, and a window that wants a missing picture asks for it
// each time it opens (the alert at every refusal): each number is searched for once while the
// folders stay as they were. Pictures are loaded on the main thread only, as the texture cache is.
struct MissingPictures {
    FolderState folders;
    std::unordered_set<uint32_t> numbers;
};

MissingPictures& Missing()
{
    static MissingPictures missing;
    return missing;
}

} // namespace

bool FindBitmapFile(uint32_t number, std::string& path)
{
    // Only a number already missed pays for reading the folders' state: a picture that is there
    // is found as quickly as before.
    MissingPictures& missing = Missing();
    if (missing.numbers.count(number) != 0) {
        if (FoldersAsRead(missing.folders))
            return false;
        missing.numbers.clear();
        missing.folders.clear();
    }
    const std::filesystem::path relative =
        std::filesystem::path("Demo Data") / "BMP" / (std::to_string(number) + ".bmp");
    std::filesystem::path found;
    if (FindIgnoringCase(ProgramFolder(), relative, found)) {
        path = found.string();
        return true;
    }
    // Read after the search: a file added while it ran leaves its folder changed within the last
    // two seconds, and then the miss is not remembered.
    FolderState folders = BitmapFolderState();
    if (!FoldersSettled(folders))
        return false;
    if (folders != missing.folders) {
        missing.folders = std::move(folders);
        missing.numbers.clear();
    }
    missing.numbers.insert(number);
    return false;
}

bool ReportUnusablePicture(uint32_t number)
{
    std::string path;
    if (!FindBitmapFile(number, path)) {
        const std::filesystem::path expected =
            ProgramFolder() / "Demo Data" / "BMP" / (std::to_string(number) + ".bmp");
        return ReportFileProblem(kTextPictureMissing, expected.string(), 0);
    }
    BmpImage image;
    if (ReadBmpFile(path.c_str(), image) != BmpResult::Ok)
        return ReportFileProblem(kTextPictureDamaged, path, 0);
    return false;
}

bool LoadBmpTexture(bool forPicture, uint32_t kind, uint32_t number, int32_t detail, int32_t reduction,
                    const float tint[3], bool keepWhite, BitmapLoad& out)
{
    out = BitmapLoad{};
    std::string path;
    BmpImage image;
    if (!FindBitmapFile(number, path) || ReadBmpFile(path.c_str(), image) != BmpResult::Ok)
        return false;

    if (kind != kPictureKindTexture) {
        auto surface = std::make_unique<PixelBlock>();
        BmpToPixels565(image, *surface);
        if (!keepWhite)
            ReplaceWhite(*surface, RgbToPixel565(0xFFFFFF), RgbToPixel565(0xF0F0F0));
        out.surface = std::move(surface);
        return true;
    }

    auto texels = std::make_unique<PixelBlock>();
    BmpToTexels555(image, *texels);
    const bool transparent = ConvertTexels(*texels, tint);

    int32_t halvings = reduction;
    const int32_t maxSize = gRenderer ? gRenderer->MaxTextureSize() : kDefaultMaxTextureSize;
    int32_t larger = std::max(texels->width, texels->height);
    if (larger > maxSize) {
        while (larger > maxSize) {
            halvings += 2;
            larger = (larger + 1) / 2;
        }
    } else if (forPicture) {
        halvings -= detail;
        if (transparent)
            --halvings;
    }
    if (halvings > 0 && !HalveTexture(halvings, *texels))
        return TextureShortage();
    if (texels->width > maxSize || texels->height > maxSize)
        return TextureShortage();
    if (transparent)
        FillTransparentTexels(*texels);
    if (!GetTextureCache().TextureFits(texels->width, texels->height))
        return TextureShortage();
    auto texture = std::make_unique<platform::Texture>();
    if (!texture->Create(texels->width, texels->height))
        return TextureShortage();
    std::copy(texels->pixels.begin(), texels->pixels.end(), texture->Lock());
    texture->Unlock();
    out.texture = std::move(texture);
    out.halvings = std::max(halvings, 0);
    return true;
}

PictureResource::~PictureResource()
{
    if (record_)
        GetTextureCache().Release(record_);
    record_ = nullptr;
    RegisterPicture(this, false);
}

bool PictureResource::Load(uint32_t kind, uint32_t number, int32_t detail, int32_t spare)
{
    return LoadWith(kind, number, detail, spare, false);
}

bool PictureResource::LoadWith(uint32_t kind, uint32_t number, int32_t detail, int32_t, bool keepWhite)
{
    if (record_) {
        GetTextureCache().Release(record_);
        record_ = nullptr;
    }
    kind_ = kind;
    number_ = number;
    // Once texture memory ran short the rest of the load is passed over quickly: the whole set is
    // loaded again at the next texture level.
    if (gRenderer && gRenderer->IsTextureMemoryShort())
        return true;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    int32_t reduction = 0;
    if (gRenderer) {
        gRenderer->GetColorScale(tint);
        reduction = static_cast<int32_t>(gRenderer->GetTextureLevel());
    }
    // Only a copy made in the same light will do: the night darkens the pictures as they load.
    TextureCache& cache = GetTextureCache();
    if ((record_ = cache.FindAndRetain(kind, number, tint)) != nullptr)
        return true;
    if (KeyHeld(number))
        return false;
    BitmapLoad load;
    if (!LoadBmpTexture(true, kind, number, detail, reduction, tint, keepWhite, load))
        return false;
    RegisterPicture(this, true);
    record_ = cache.AddRecord(kind, number, std::move(load.surface), std::move(load.texture));
    record_->halvings = load.halvings;
    std::copy(tint, tint + 3, record_->tint);
    record_->mipMapped = load.mipMapped;
    record_->keepWhite = keepWhite ? 1 : 0;
    return true;
}

PixelBlock* PictureResource::GetSurface() const
{
    return record_ ? record_->surface.get() : nullptr;
}

platform::Texture* PictureResource::GetTexture() const
{
    return record_ ? record_->texture.get() : nullptr;
}

Rect PictureResource::GetBounds() const
{
    if (!record_)
        return Rect{0, 0, 1, 1};
    return Rect{0, 0, record_->width, record_->height};
}

bool LoadPictureWithBlackKey(PictureResource& picture, uint32_t kind, uint32_t number)
{
    if (!picture.LoadWith(kind, number, 0, 0, true))
        return false;
    picture.record_->colourKeyed = 1;
    picture.record_->colourKey = 0;
    return true;
}

void RegisterPicture(PictureResource* picture, bool add)
{
    if (add) {
        if (!gPictureRegistry) {
            gPictureRegistry = new PointerList;
            gPictureRegistry->Initialize();
            gPictureRegistry->DisownItems();
        }
        if (!gPictureRegistry->Contains(picture))
            gPictureRegistry->Append(picture);
    } else if (gPictureRegistry && !gRegistryClosing) {
        gPictureRegistry->Remove(picture, false);
    }
}

int RegisteredPictureCount()
{
    return gPictureRegistry ? gPictureRegistry->Count() : 0;
}

void SetPictureRegistryClosing(bool closing)
{
    gRegistryClosing = closing;
    if (closing)
        DeleteAndNull(gPictureRegistry);
}

PictureResource* NewLoadedPicture(uint32_t kind, uint32_t number)
{
    auto picture = std::make_unique<PictureResource>();
    if (!picture->Load(kind, number, 0, 0))
        return nullptr;
    return picture.release();
}
