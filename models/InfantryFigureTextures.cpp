// The pictures an infantry unit's figures and gun are drawn with: the six clothing pictures of its
// own look and of its force's generic look for the period and date, and the gun's part pictures.
#include "framework/PictureResource.h"
#include "models/FigureDrawState.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/WeaponRounds.h"

namespace {

constexpr uint32_t kPictureKind = 2;
constexpr uint32_t kFigurePictures = 9000;
constexpr uint32_t kSnowFigurePictures = 59000;
// The gun's 17 slots take the part pictures of the side's vehicles.
constexpr uint32_t kAxisGunParts = 6100;
constexpr uint32_t kAlliedGunParts = 6200;
constexpr int32_t kGunPartPictures = 16;

std::unique_ptr<PictureResource> Load(uint32_t number)
{
    auto picture = std::make_unique<PictureResource>();
    if (!picture->Load(kPictureKind, number, 0, 0))
        return nullptr;
    return picture;
}

// The style entry (date step by look) of a period for the scenario's date.
int32_t StyleEntry(const UnitPeriodRecord& look, int32_t variant)
{
    const int32_t date = CurrentScenarioDate();
    int32_t k = 0;
    while (k < 2 && look.Date(k) != 0 && date > look.Date(k))
        ++k;
    return 4 * k + variant;
}

int16_t UniformCode(const UnitPeriodRecord& look, int32_t entry, int32_t slot)
{
    switch (slot) {
    case 0:
        return look.Uniform0(entry);
    case 1:
        return look.Uniform1(entry);
    case 2:
        return look.Uniform2(entry);
    case 3:
        return look.Uniform3(entry);
    case 4:
        return look.Uniform4(entry);
    default:
        return look.Uniform5(entry);
    }
}

} // namespace

void InfantryUnit::LoadFigureTextures()
{
    figureTexturesLoaded = 1;
    const bool snow = IsSnowCondition(CurrentGroundCondition());
    const uint32_t base = snow ? kSnowFigurePictures : kFigurePictures;
    int32_t hqLevel = 0;
    const int32_t ownVariant = IsHeadquarters(&hqLevel) ? (hqLevel == 1 ? 2 : 3)
                               : Type().category != 0   ? 0
                                                        : 1;
    const ForceRecord* force = gForceTable.Find(forceIndex);
    const int32_t periods[2] = {periodIndex, force ? static_cast<int32_t>(force->period) : periodIndex};
    const int32_t variants[2] = {ownVariant, 0};
    for (int set = 0; set < 2; ++set) {
        for (auto& slot : figureTextures[set])
            slot.reset();
        const UnitPeriodRecord* look = gUnitPeriodTable.Find(periods[set]);
        if (!look)
            continue;
        const int32_t entry = StyleEntry(*look, variants[set]);
        for (int slot = 0; slot < 6; ++slot) {
            const int16_t code = UniformCode(*look, entry, slot);
            if (code >= 0)
                figureTextures[set][slot] = Load(base + static_cast<uint32_t>(code));
        }
    }
    const uint32_t parts = GetNationCode() == 0 ? kAxisGunParts : kAlliedGunParts;
    for (int slot = 0; slot < 17; ++slot) {
        modelTextures[slot].reset();
        if (slot < kGunPartPictures)
            modelTextures[slot] = Load(parts + static_cast<uint32_t>(slot));
        modelTextureSlots[slot] = modelTextures[slot].get();
    }
}

PictureResource* InfantryUnit::FigureTexture(int32_t slot) const
{
    const int32_t set = gFigureGenericLook == 1 ? 1 : 0;
    return slot >= 0 && slot < 17 ? figureTextures[set][slot].get() : nullptr;
}
