#include "framework/TextureCache.h"

#include "framework/PictureResource.h"

namespace {

TextureCache* gTextureCache = nullptr;

} // namespace

TextureRecord::~TextureRecord() = default;

void TextureRecord::ReleasePixels()
{
    surface.reset();
    texture.reset();
}

int64_t TextureRecord::TextureBytes() const
{
    return texture ? int64_t(texture->Width()) * texture->Height() * 2 : 0;
}

TextureCache::TextureCache()
{
    records_.Initialize();
}

TextureCache::~TextureCache()
{
    records_.RemoveAll(true);
}

TextureRecord* TextureCache::FindAndRetain(uint32_t kind, uint32_t number)
{
    for (int i = 0; i < records_.Count(); ++i) {
        TextureRecord* record = At(i);
        if (record->kind == kind && record->number == number) {
            ++record->useCount;
            return record;
        }
    }
    return nullptr;
}

TextureRecord* TextureCache::FindAndRetain(uint32_t kind, uint32_t number, const float tint[3])
{
    for (int i = 0; i < records_.Count(); ++i) {
        TextureRecord* record = At(i);
        if (record->kind == kind && record->number == number && record->tint[0] == tint[0] &&
            record->tint[1] == tint[1] && record->tint[2] == tint[2]) {
            ++record->useCount;
            return record;
        }
    }
    return nullptr;
}

TextureRecord* TextureCache::AddRecord(uint32_t kind, uint32_t number, std::unique_ptr<PixelBlock> surface,
                                       std::unique_ptr<platform::Texture> texture)
{
    auto* record = new TextureRecord;
    record->kind = kind;
    record->number = number;
    record->width = surface ? surface->width : texture ? texture->Width() : 0;
    record->height = surface ? surface->height : texture ? texture->Height() : 0;
    record->surface = std::move(surface);
    record->texture = std::move(texture);
    records_.Append(record);
    return record;
}

void TextureCache::Release(TextureRecord* record)
{
    if (!record || --record->useCount > 0)
        return;
    records_.Remove(record, true);
}

void TextureCache::ReleaseAll()
{
    for (int i = 0; i < records_.Count(); ++i)
        At(i)->ReleasePixels();
}

void TextureCache::ReloadAll()
{
    for (int i = 0; i < records_.Count(); ++i) {
        TextureRecord* record = At(i);
        if (record->HasPixels())
            continue;
        // Reloaded without the reduction it had: only the device's size limit halves it now.
        BitmapLoad load;
        if (!LoadBmpTexture(false, record->kind, record->number, 0, 0, record->tint, record->keepWhite != 0,
                            load))
            continue;
        record->width = load.surface ? load.surface->width : load.texture->Width();
        record->height = load.surface ? load.surface->height : load.texture->Height();
        record->surface = std::move(load.surface);
        record->texture = std::move(load.texture);
        record->mipMapped = load.mipMapped;
    }
}

void TextureCache::RestoreAll()
{
    // Our surfaces live in ordinary memory and are never lost by the display; a plain picture can
    // only be without pixels after ReleaseAll, and is read again here.
    for (int i = 0; i < records_.Count(); ++i) {
        TextureRecord* record = At(i);
        if (record->kind == kPictureKindTexture || record->HasPixels())
            continue;
        BitmapLoad load;
        if (LoadBmpTexture(false, record->kind, record->number, 0, 0, record->tint, record->keepWhite != 0,
                           load))
            record->surface = std::move(load.surface);
    }
}

int64_t TextureCache::TextureMemoryUsed() const
{
    int64_t used = 0;
    for (int i = 0; i < records_.Count(); ++i)
        used += At(i)->TextureBytes();
    return used;
}

bool TextureCache::TextureFits(int32_t width, int32_t height) const
{
    return textureMemoryLimit_ <= 0 ||
           TextureMemoryUsed() + int64_t(width) * height * 2 <= textureMemoryLimit_;
}

TextureCache& GetTextureCache()
{
    if (!gTextureCache)
        gTextureCache = new TextureCache;
    return *gTextureCache;
}

void DeleteTextureCache()
{
    DeleteAndNull(gTextureCache);
}
