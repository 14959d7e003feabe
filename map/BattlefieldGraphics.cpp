// The pictures and textures the battle view draws the map with: ground by height band, terrain
// tiles by code and season, standing trees, decorations, unit icons and the infantry templates.
#include <algorithm>
#include <memory>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/TextureCache.h"
#include "map/Battlefield.h"
#include "map/MapSeed.h"
#include "map/MapStructure.h"
#include "map/TerrainFeature.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"

namespace {

constexpr int32_t kUnitIconBase = 1900;
constexpr int32_t kTileBase = 3000;
constexpr int32_t kStandingTreeBase = 3200;
constexpr int32_t kTopViewTreeBase = 3260;
constexpr int32_t kModelUnitType = 910;
constexpr int32_t kRubbleTexture = 1250;
// The order and target tapes' 32 styles, one band each.
constexpr int32_t kLineAtlas = 2020;
// The victory flags' poles: the first for a flag whose first status byte is set.
constexpr int32_t kFlagPoleTextures[2] = {1230, 1231};
// Ground marks of kinds 1 (small crater), 2 (large crater) and 3 (a fortification's dug earth);
// the unused kind 0 looks like kind 1.
constexpr int32_t kGroundMarkTextures[4] = {1251, 1251, 1252, 1253};
// The three edge overlays' tiles: the corner joins of the three linear features.
constexpr int32_t kEdgeOverlayTiles[3] = {25, 12, 71};

// The look flags of a decoration record: a look of its own in winter, shown on snow at all, and
// a look of its own on snow.
struct DecorationRecord {
    bool winterLook;
    bool onSnow;
    bool snowLook;
};
// Records 0 to 8: grass tufts, flowers, stones, bushes, leaves, ruts, logs, puddles, debris. Kinds
// 9, 10 and 11 are smaller scatterings of records 3, 0 and 2.
constexpr DecorationRecord kDecorationRecords[9] = {
    {true, true, true},  {false, false, false}, {false, true, true},
    {true, true, true},  {true, false, false},  {false, true, false},
    {false, true, true}, {false, false, false}, {false, true, false},
};
constexpr int32_t kDecorationRecordOf[Battlefield::kDecorationKinds] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 0, 2};

// A standing tree's width class from how much of its picture's width the tree spans: 1 narrow
// (pines, poplars), 2 medium, 3 a full crown.
uint8_t WidthClassOf(PictureResource* picture)
{
    platform::Texture* texture = picture ? picture->GetTexture() : nullptr;
    if (!texture || texture->IsEmpty())
        return 3;
    const int32_t w = texture->Width(), h = texture->Height();
    int32_t left = w, right = -1;
    const uint16_t* texels = texture->Texels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (texels[y * w + x] & 0x8000u) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const float span = right < left ? 0.0f : static_cast<float>(right - left + 1) / static_cast<float>(w);
    return span <= 0.45f ? 1 : (span <= 0.7f ? 2 : 3);
}

int32_t GroundCondition()
{
    return gBattle ? gBattle->GroundCondition() : 0;
}

// Setting B, the cold: from 4 on, water freezes.
int32_t Cold()
{
    return gBattle ? gBattle->Environment() : 0;
}

bool IsSnow(int32_t condition)
{
    return condition >= 6 && condition <= 8;
}

int32_t BattleSeason()
{
    return gBattle ? gBattle->season : 0;
}

bool HasTerrainObjectOf(PointerList* list, int32_t kind)
{
    if (!list)
        return false;
    for (int32_t i = 0; i < list->Count(); ++i)
        if (static_cast<TerrainFeature*>(list->GetAt(i))->kind == kind)
            return true;
    return false;
}

} // namespace

int32_t Battlefield::DetailLevelForWidth(int32_t width)
{
    return width <= 699 ? 0 : (width <= 899 ? 1 : 2);
}

PictureResource* Battlefield::UnitIconPicture(int32_t n)
{
    if (n < 0 || n >= kUnitPictureSlots || !gApplication)
        return nullptr;
    if (!unitIcons_[n])
        unitIcons_[n] = gApplication->NewPictureVariant1(kUnitIconBase + n);
    return unitIcons_[n];
}

Unit* Battlefield::ModelUnit(int32_t unitKind, int32_t templateNumber)
{
    if (templateNumber < 0 || templateNumber >= kModelUnits)
        return nullptr;
    if (!modelUnits_[templateNumber]) {
        // Setting a unit up draws numbers; a frame must not move the battle's generator.
        const uint32_t kept = gRandom.State();
        auto* unit = new InfantryUnit;
        unit->InitialiseFromType(kModelUnitType, unitKind, 0, 0.0f, 0.0f, 0.0f);
        unit->rosterNumber = static_cast<uint16_t>(templateNumber);
        // The crew figure stands on its seat as set-up placed it, and counts as present so that a
        // rider's pose can put a weapon in its hands.
        unit->active = 1;
        unit->figureAngle = 0.0f;
        for (auto& offset : unit->figureOffset)
            offset[0] = offset[1] = 0.0f;
        // The crew wear their force's uniform; without it they would be drawn untextured.
        unit->LoadUniformPictures();
        gRandom.Seed(kept);
        modelUnits_[templateNumber] = unit;
    }
    return modelUnits_[templateNumber];
}

void Battlefield::ReleaseModelUnits()
{
    for (int32_t i = kModelUnits - 1; i >= 0; --i)
        DeleteAndNull(modelUnits_[i]);
}

int32_t Battlefield::DecorationPictureNumber(int32_t kind, int32_t variant) const
{
    if (kind < 0 || kind >= kDecorationKinds || variant < 0 || variant > 3)
        return -1;
    const int32_t record = kDecorationRecordOf[kind];
    const DecorationRecord& looks = kDecorationRecords[record];
    const bool snow = IsSnow(GroundCondition());
    if (snow && !looks.onSnow)
        return -1;
    int32_t base = 2100;
    if (snow && looks.snowLook)
        base = 2500;
    else if (looks.winterLook && (BattleSeason() == 3 || (kind == 0 && !MostlyCodeOne())))
        base = 2300;
    int32_t number = base + record * 10 + variant;
    if ((number == 2150 || number == 2151) && !MostlyCodeOne())
        number += 100;
    return number;
}

PictureResource* Battlefield::LoadDecorationTexture(int32_t kind, int32_t variant)
{
    if (kind < 0 || kind >= kDecorationKinds || variant < 0 || variant > 3 || !gApplication)
        return nullptr;
    if (!decorations_[kind][variant]) {
        const int32_t number = DecorationPictureNumber(kind, variant);
        if (number < 0)
            return nullptr;
        decorations_[kind][variant] = gApplication->NewPicture(kPictureKindTexture, number);
    }
    return decorations_[kind][variant];
}

// Where an autumn battle meets a map of mostly code 1, the wood and field codes take autumn's own
// look before the alternative one.
int32_t Battlefield::TileTextureOf(const CellRecord& cell, int32_t layer, int32_t* second) const
{
    if (second)
        *second = 0;
    const int32_t code = layer == 0 ? cell.terrainCode : cell.secondCode;
    const int32_t shape = layer == 0 ? cell.baseShape : cell.featureShape;
    const int32_t condition = GroundCondition();
    const bool snow = IsSnow(condition);
    const int32_t season = BattleSeason();
    const bool alternative = season == 3 || MostlyCodeOne();
    const auto give = [&](int32_t base, int32_t secondTexture) {
        if (second && snow)
            *second = secondTexture;
        return base + shape;
    };
    // Ice in the cold, with snow over it only where snow lies.
    if ((code == 37 || code == 40) && Cold() >= 4) {
        if (second)
            *second = snow ? 179 : 173;
        return 41;
    }
    switch (code) {
    case 4:
        return give(103, 250);
    case 13:
        return give(snow ? 13 : 0, 217);
    case 14:
        return give(13, 217);
    case 15:
        return give(59, 300);
    case 17:
        if (snow && shape >= 1 && shape <= 4) {
            static constexpr int32_t kSnowPaving[4] = {31, 19, 23, 18};
            if (second)
                *second = 217;
            return kSnowPaving[shape - 1];
        }
        return give(snow ? 13 : 74, 217);
    case 19:
        return give(28, 81);
    case 20:
        if (snow)
            return give(53, 197);
        return give(season == 2 ? 134 : (alternative ? 91 : 85), 0);
    case 21:
    case 22:
        if (snow)
            return give(53, 197);
        return give(season == 2 ? 122 : (alternative ? 53 : 47), 0);
    case 23:
        if (snow)
            return give(97, 0);
        return give(season == 1 ? 34 : 97, 0);
    case 24:
        if (snow)
            return give(79, 300);
        return give(season == 2 ? 128 : (alternative ? 116 : 79), 0);
    case 25:
        return give(40, 209);
    case 26:
        return give(72, 0);
    case 38:
    case 39:
        return give(73, 0);
    default:
        return -1;
    }
}

bool Battlefield::TintForSeason(PictureResource*& texture, int32_t kind)
{
    const int32_t condition = GroundCondition();
    if (condition < 2 || condition > 5 || (kind != 13 && kind != 14) || !texture)
        return false;
    platform::Texture* source = texture->GetTexture();
    if (!source || source->IsEmpty())
        return false;
    // The shared texture stays as it is: the darkened copy goes into the cache under a number of
    // its own, one for each ground condition, which no picture file has.
    const uint32_t number = texture->Number() | 0x40000000u | static_cast<uint32_t>(condition) << 24;
    TextureCache& cache = GetTextureCache();
    // The copy is of the picture as this light loaded it, and is kept under the same tint.
    float tint[3] = {1.0f, 1.0f, 1.0f};
    if (gRenderer)
        gRenderer->GetColorScale(tint);
    TextureRecord* held = cache.FindAndRetain(kPictureKindTexture, number, tint);
    if (!held) {
        auto copy = std::make_unique<platform::Texture>();
        if (!copy->Create(source->Width(), source->Height()))
            return false;
        const float scale = 0.9f - static_cast<float>(condition - 2) * 0.1f;
        const uint16_t* from = source->Texels();
        uint16_t* to = copy->Lock();
        const int32_t count = source->Width() * source->Height();
        const auto dim = [scale](uint32_t c) { return static_cast<uint32_t>(static_cast<float>(c) * scale); };
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t t = from[i];
            // Texels keep their see-through bit.
            to[i] = static_cast<uint16_t>((t & 0x8000u) | dim((t >> 10u) & 31u) << 10u |
                                          dim((t >> 5u) & 31u) << 5u | dim(t & 31u));
        }
        copy->Unlock();
        held = cache.AddRecord(kPictureKindTexture, number, nullptr, std::move(copy));
        std::copy(tint, tint + 3, held->tint);
    }
    // The picture takes its own hold on the copy before this one is let go.
    auto* tinted = new PictureResource;
    const bool loaded = tinted->Load(kPictureKindTexture, number, 0, 0);
    cache.Release(held);
    if (!loaded) {
        delete tinted;
        return false;
    }
    delete texture;
    texture = tinted;
    return true;
}

void Battlefield::LoadGraphics()
{
    FreeGraphics();
    if (!gApplication)
        return;
    terrainDetail_ = DetailLevelForWidth(static_cast<int32_t>(gApplication->ScreenWidth()));
    int32_t codeOne = 0;
    for (int32_t x = 0; x < width_ && !cells_.IsEmpty(); ++x)
        for (int32_t y = 0; y < height_; ++y)
            codeOne += Cell(x, y).terrainCode == 1;
    mostlyCodeOne_ = codeOne >= width_ * height_ / 2 ? 1 : 0;
    if (!loadedPictures_)
        loadedPictures_ = new PointerList;
    const auto keep = [this](PictureResource* picture) {
        if (picture)
            loadedPictures_->AddToEnd(picture);
    };
    const auto texture = [&](int32_t number) { keep(gApplication->NewPicture(kPictureKindTexture, number)); };

    for (int32_t n : {440, 445, 449})
        keep(gApplication->NewPictureVariant1(n));
    for (int32_t n = 5100; n <= 5113; ++n)
        keep(gApplication->NewPictureVariant1(n));
    if (gGameContext)
        gGameContext->StepWaitIndicator();
    texture(672);
    texture(1300);
    if (HasTerrainObjectOf(terrainObjects_, 42) || HasTerrainObjectOf(terrainObjects_, 44) ||
        HasTerrainObjectOf(terrainObjects_, 43)) {
        // Kind 42, kind 43, kind 44's top and its sides.
        static constexpr int32_t kSummer[4] = {1208, 1225, 1216, 1217};
        static constexpr int32_t kWinter[4] = {1218, 1229, 1234, 1219};
        const bool snow = IsSnow(GroundCondition());
        for (int k = 0; k < 4; ++k)
            terrainObjectTextures_[k] =
                gApplication->NewPicture(kPictureKindTexture, (snow ? kWinter : kSummer)[k]);
    }
    // 1209 and 1210 are the bodies of the roadblocks and trenches set up on the map.
    for (int32_t n : {1210, 1209, 1228})
        texture(n);
    for (int32_t n = 1240; n <= 1247; ++n)
        texture(n);
    // A network game must not time out while the pictures load.
    if (gBattleShell)
        gBattleShell->NetIdle();
    if (gGameContext)
        gGameContext->StepWaitIndicator();

    // Decorations of every cell (scattered with the map's first graphics), and every variant of
    // the scattered debris.
    if (!cells_.IsEmpty() && !groundScattered_) {
        ChooseMapDecorations(*this);
        groundScattered_ = 1;
    }
    for (int32_t x = 0; x < width_ && !cells_.IsEmpty(); ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t k = 0; k < kDecorationSlotCount; ++k) {
                const DecorationSlot slot = DecorationSlotAt(x, y, k);
                if (slot.IsEmpty())
                    break;
                LoadDecorationTexture(slot.Kind(), slot.Variant());
            }
        }
    }
    for (int32_t variant = 0; variant < 4; ++variant)
        LoadDecorationTexture(8, variant);

    // The tiles the cells use, and the three edge overlays.
    bool wanted[kTileSlots] = {};
    for (int32_t tile : kEdgeOverlayTiles)
        wanted[tile] = true;
    for (int32_t x = 0; x < width_ && !cells_.IsEmpty(); ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t layer = 0; layer < 2; ++layer) {
                const int32_t tile = TileTextureOf(Cell(x, y), layer);
                if (tile >= 0 && tile < kTileSlots)
                    wanted[tile] = true;
            }
        }
    }
    for (int32_t tile = 0; tile < kTileSlots; ++tile) {
        if (!wanted[tile])
            continue;
        tileTextures_[tile] = gApplication->NewPicture(kPictureKindTexture, kTileBase + tile);
        // Roads darken on wet ground.
        if (tile < 13)
            TintForSeason(tileTextures_[tile], 13);
        else if (tile < 28)
            TintForSeason(tileTextures_[tile], 14);
    }
    // A network game must not time out while the pictures load.
    if (gBattleShell)
        gBattleShell->NetIdle();

    BuildHeightBandTable();
    const int32_t groundBase = GroundTextureBase();
    for (int32_t kind = 0; kind < kGroundKinds; ++kind)
        if (IsTextureKindUsed(kind))
            groundTextures_[kind] = gApplication->NewPicture(kPictureKindTexture, groundBase + kind);

    for (int32_t row = 0; row < kTreeRows; ++row) {
        for (int32_t column = 0; column < kTreeColumns; ++column) {
            standingTrees_[row][column] = gApplication->NewPicture(
                kPictureKindTexture, kStandingTreeBase + row * kTreeColumns + column);
            treeWidthClass_[row][column] = WidthClassOf(standingTrees_[row][column]);
            topViewTrees_[row][column] =
                gApplication->NewPicture(kPictureKindTexture, kTopViewTreeBase + row * kTreeColumns + column);
        }
    }

    // The soldiers' faces, shadow and small arms: without them every man would hold a bare slab.
    LoadSoldierTextures();

    lineAtlas_ = gApplication->NewPictureVariant1(kLineAtlas);
    keep(lineAtlas_);
    for (int k = 0; k < 2; ++k) {
        flagPoleTextures_[k] = gApplication->NewPicture(kPictureKindTexture, kFlagPoleTextures[k]);
        keep(flagPoleTextures_[k]);
    }
    texture(1222);
    texture(1223);
    structureTexture_ = gApplication->NewPicture(kPictureKindTexture, kRubbleTexture);
    for (int k = 0; k < 4; ++k)
        groundMarkTextures_[k] = gApplication->NewPicture(kPictureKindTexture, kGroundMarkTextures[k]);
    for (int32_t i = 0; structures_ && i < structures_->Count(); ++i)
        static_cast<MapStructure*>(structures_->GetAt(i))->LoadGraphics(true);
    LoadSceneTextures();
    LoadEffectTextures();
    if (gGameContext)
        gGameContext->StepWaitIndicator();
}

void Battlefield::FreeGraphics()
{
    for (PictureResource*& texture : groundTextures_)
        DeleteAndNull(texture);
    for (PictureResource*& texture : tileTextures_)
        DeleteAndNull(texture);
    for (auto& row : standingTrees_)
        for (PictureResource*& texture : row)
            DeleteAndNull(texture);
    for (auto& row : topViewTrees_)
        for (PictureResource*& texture : row)
            DeleteAndNull(texture);
    for (auto& kind : decorations_)
        for (PictureResource*& texture : kind)
            DeleteAndNull(texture);
    for (PictureResource*& picture : unitIcons_)
        DeleteAndNull(picture);
    DeleteAndNull(structureTexture_);
    for (PictureResource*& texture : terrainObjectTextures_)
        DeleteAndNull(texture);
    for (PictureResource*& texture : groundMarkTextures_)
        DeleteAndNull(texture);
    FreeSoldierTextures();
    for (PointerList* list : {structures_, structuresAtTurnStart_})
        for (int32_t i = 0; list && i < list->Count(); ++i)
            static_cast<MapStructure*>(list->GetAt(i))->FreeGraphics();
    if (loadedPictures_) {
        while (loadedPictures_->Count() > 0)
            loadedPictures_->RemoveAt(loadedPictures_->Count() - 1, true);
        DeleteAndNull(loadedPictures_);
    }
    lineAtlas_ = nullptr;
    flagPoleTextures_[0] = flagPoleTextures_[1] = nullptr;
    FreeSceneTextures();
    FreeEffectTextures();
}

void Battlefield::BindStructureTexture()
{
    if (gRenderer)
        gRenderer->SetTexture(structureTexture_);
}

PictureResource* Battlefield::LoadedPicture(uint32_t number) const
{
    for (int32_t i = 0; loadedPictures_ && i < loadedPictures_->Count(); ++i) {
        auto* picture = static_cast<PictureResource*>(loadedPictures_->GetAt(i));
        if (picture && picture->Number() == number)
            return picture;
    }
    return nullptr;
}

PictureResource* Battlefield::TerrainObjectTexture(int32_t kind, bool top) const
{
    switch (kind) {
    case 42:
        return terrainObjectTextures_[0];
    case 43:
        return terrainObjectTextures_[1];
    case 44:
        return terrainObjectTextures_[top ? 2 : 3];
    default:
        return nullptr;
    }
}

PictureResource* Battlefield::GroundMarkTexture(int32_t kind) const
{
    return kind >= 0 && kind < 4 ? groundMarkTextures_[kind] : nullptr;
}
