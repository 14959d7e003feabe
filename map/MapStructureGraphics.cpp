// The pictures a structure is drawn with: its main picture and model variant chosen once by kind
// and season, and the row pictures of its walls in a fresh and a worn look.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"

namespace {

// Wall row ids are this base plus the model variant, the row (0 to 2) and 100 for the worn column.
// In summer, variant 42, row 2, worn gives 6000 + 42 + 2 + 100 = 6144.
constexpr int32_t kSummerRows = 6000;
constexpr int32_t kWinterRows = 6500;
constexpr int32_t kBuildingRoof = 613;
// The model variant whose first row takes a picture of its own, and where its rows start.
constexpr int32_t kOddVariant = 90;
constexpr int32_t kOddVariantStart = 57;

bool IsWinter()
{
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    return condition >= 6 && condition <= 8;
}

// How many looks the models may take: 0 all, 2 fewest (and one look of the walls only).
int32_t LookSetting()
{
    // The clamp keeps the variant counts drawn in LoadGraphics in range: 4 - v stays between 2 and
    // 4.
    return gGameContext ? std::clamp(gGameContext->ModelDetail(), 0, 2) : 0;
}

} // namespace

PictureResource* MapStructure::Picture(int slot) const
{
    return slot >= 0 && slot < 13 ? static_cast<PictureResource*>(graphics[slot]) : nullptr;
}

int32_t MapStructure::RowPictureId(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return 0;
    // Buildings have one column and two rows; row 1 lands in slot kRowSlot + 2, which DrawBuilding
    // binds for a fallen one.
    if (IsBuilding()) {
        if (row > 1 || column > 0)
            return 0;
        return (kind == 51 || kind == 56 || kind == 60 ? 392 : 390) + row;
    }
    if (kind == 46 && row > 0)
        return 0;
    const int32_t base = IsWinter() ? kWinterRows : kSummerRows;
    const int32_t start = base + (modelVariant == kOddVariant ? kOddVariantStart : modelVariant);
    int32_t id = start + row;
    // At setting 2 both columns load the same picture, so wear no longer shows on the walls.
    if (LookSetting() < 2)
        id += 100 * column;
    // Variant 90 shares rows 1 and 2 with variant 57: in summer its three ids are 6090, 6058 and
    // 6059.
    if (row == 0 && modelVariant == kOddVariant)
        id += kOddVariant - kOddVariantStart;
    return id;
}

void MapStructure::LoadGraphics(bool choose)
{
    // Emptying the slots first lets this run again without leaking and leaves null the slots that
    // the kind does not fill.
    FreeGraphics();
    const bool winter = IsWinter();
    const int32_t v = LookSetting();
    if (choose && !IsBuilding()) {
        RandomStream& random = gPresentationRandom;
        const auto plainPicture = [&] { return 1200 + (winter ? 0 : random.IntFrom1(2)); };
        const int32_t threeOrTwo = v == 2 ? 2 : 3;
        if (kind == 64) {
            pictureId = winter ? 1200 : 1201;
            modelVariant = 71;
        } else if (kind == 46) {
            pictureId = winter ? 1200 : 1202;
            modelVariant = random.Int(100) < 29 ? 81 : 80;
        } else if (kind == 65) {
            pictureId = winter ? 1227 : 1203;
            // Variants step by 3 because a variant takes three consecutive row ids; kind 46 has a
            // single row, so its 80 and 81 can be neighbours.
            modelVariant = 3 * random.Int(threeOrTwo);
        } else {
            pictureId = static_cast<uint16_t>(plainPicture());
            if (kind == 45) {
                modelVariant = 12 + 3 * random.Int(4 - v);
            } else if (kind == 48) {
                modelVariant = 42 + 3 * random.Int(threeOrTwo);
            } else if (!solid) {
                modelVariant = 27;
            } else {
                modelVariant = 51 + 3 * random.Int(threeOrTwo);
                if (modelVariant == 57 && v < 2 && random.Int(2) == 0)
                    modelVariant = kOddVariant;
            }
        }
    }
    // The choice above stands even when nothing can be loaded; the slots then stay null.
    if (!gApplication)
        return;
    if (gRenderer)
        gRenderer->ClearMipMapRequest();
    const auto load = [](int32_t id) -> RootObject* { return gApplication->NewPictureVariant0(id); };
    // These counts must match the cases where RowPictureId answers 0, so that id 0 is not handed
    // to load.
    const int rows = IsBuilding() ? 2 : (kind == 46 ? 1 : kRows);
    const int columns = IsBuilding() ? 1 : kColumns;
    if (IsBuilding()) {
        graphics[kMainSlot] = load(kBuildingRoof);
    } else {
        graphics[kMainSlot] = load(pictureId);
        graphics[kFloorSlot] = load(kind == 45 || kind == 48 || kind == 65 ? 1213 : 1212);
    }
    // Last row first, each row column by column.
    for (int row = rows - 1; row >= 0; --row)
        for (int column = 0; column < columns; ++column)
            graphics[kRowSlot + row * kColumns + column] = load(RowPictureId(row, column));
    if (IsBuilding())
        return;
    const int32_t base = winter ? kWinterRows : kSummerRows;
    if (kind == 64) {
        // The worn picture sits one slot after its fresh one, so the tower hall binds its lantern
        // walls with kExtraSlot + j and its six-sided roof with kExtraSlot + 2 + j; the finial in
        // the last slot has a single look.
        const int32_t extras[kExtraSlots] = {base + 70, base + 170, base + 74, base + 174, base + 75};
        for (int k = 0; k < kExtraSlots; ++k)
            graphics[kExtraSlot + k] = load(extras[k]);
    } else if (kind == 46) {
        graphics[kExtraSlot] = load(1226);
    } else if (kind == 49) {
        graphics[kExtraSlot] = load(715);
    }
}

void MapStructure::FreeGraphics()
{
    for (RootObject*& item : graphics)
        DeleteAndNull(item);
}

int32_t MapStructure::WornColumn() const
{
    // Exactly 0.4 already counts as worn, while the damage label in Draw needs more than 0.4.
    if (Ratio() >= 0.4f)
        return 1;
    if (map_ && cellX >= 0 && cellY >= 0 && cellX < map_->Width() && cellY < map_->Height() &&
        map_->CellEffectLevel(cellX, cellY) > 4)
        return 1;
    return 0;
}

bool MapStructure::SeeThrough() const
{
    return gGameContext && gGameContext->Option(kOptionBuildingTransparency) != 0 && occupancy != 1 &&
           gApplication && gApplication->IsHardwareDevice();
}
