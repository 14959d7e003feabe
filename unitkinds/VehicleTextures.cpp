// The pictures a vehicle is drawn with: the body, season and part textures of its own type and
// of the types the enemy may believe it to be, and its crew's figures.
#include "battle/Battle.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kBodyKind = 1;
constexpr uint32_t kPartKind = 2;
// Picture numbers of the variants: another paint scheme, winter and both.
constexpr uint32_t kOtherScheme = 100000;
constexpr uint32_t kWinter = 50000;
constexpr uint32_t kOtherSchemeWinter = 150000;
constexpr uint32_t kSeasonPictures = 4020;
// The seasonal kind of a model without a seasonal texture.
constexpr uint32_t kNoSeason = 8;
constexpr uint32_t kCrewFigures = 500000;
// Types dated from before this month, or flagged so, carry the later paint scheme from then on.
constexpr int32_t kSchemeChange = 4303;
constexpr uint32_t kLaterSchemeFlag = 0x20000;
constexpr uint32_t kOwnPeriodFlag = 0x2000;

// Loads the first of the numbers that loads; false when none did.
bool LoadFirst(std::unique_ptr<PictureResource>& slot, uint32_t kind, std::initializer_list<uint32_t> numbers)
{
    for (uint32_t number : numbers) {
        auto picture = std::make_unique<PictureResource>();
        if (picture->Load(kind, number, 0, 0)) {
            slot = std::move(picture);
            return true;
        }
    }
    return false;
}

} // namespace

void VehicleUnit::InitialiseForType()
{
    Unit::InitialiseForType();
    const bool keptMipMaps = gRenderer ? gRenderer->mipMapRequest : false;
    if (gRenderer)
        gRenderer->mipMapRequest = false;

    const int32_t date = CurrentScenarioDate();
    const int32_t ground = gBattle ? gBattle->GroundCondition() : 0;
    const bool snow = ground >= 6 && ground <= 8;
    const int32_t variantTypes[4] = {typeIndex, static_cast<int32_t>(believedType[0]),
                                     static_cast<int32_t>(believedType[1]),
                                     static_cast<int32_t>(believedType[2])};
    for (int v = 3; v >= 0; --v) {
        const VehicleTypeRecord* type = gVehicleTypeTable.Find(variantTypes[v]);
        if (!type)
            continue;
        const int32_t modelCode = WeaponVariantForDate(static_cast<int32_t>(type->modelCode));
        const VehiclePartRecord* model = gVehiclePartTable.Find(modelCode);
        if (!model)
            continue;
        const bool otherScheme = GetNationCode() == 0 &&
                                 (type->firstDate < kSchemeChange || (type->flags & kLaterSchemeFlag)) &&
                                 date >= kSchemeChange;
        const uint32_t body = model->bodyPicture != 0 ? static_cast<uint32_t>(model->bodyPicture)
                                                      : static_cast<uint32_t>(model->PartPicture(0) + 19);
        if (otherScheme)
            LoadFirst(bodyTextures[v], kBodyKind, {body + kOtherScheme, body});
        else
            LoadFirst(bodyTextures[v], kBodyKind, {body});
        if (model->seasonTexture != kNoSeason) {
            uint32_t season = kSeasonPictures + 3 * model->seasonTexture;
            // Three looks of the seasonal texture: dry, muddy (wet ground and mud, conditions
            // 3 to 5) and snowy.
            if (snow)
                season += 2;
            else if (ground >= 3 && ground <= 5)
                season += 1;
            LoadFirst(seasonTextures[v], kPartKind, {season});
        }
        for (int p = 0; p < VehiclePartRecord::kPartPictureCount; ++p) {
            const int16_t number = model->PartPicture(p);
            if (number == 0 || partTextures[v][p])
                continue;
            const uint32_t n = static_cast<uint32_t>(number);
            if (otherScheme && snow)
                LoadFirst(partTextures[v][p], kPartKind,
                          {n + kOtherSchemeWinter, n + kOtherScheme, n + kWinter, n});
            else if (otherScheme)
                LoadFirst(partTextures[v][p], kPartKind, {n + kOtherScheme, n});
            else if (snow)
                LoadFirst(partTextures[v][p], kPartKind, {n + kWinter, n});
            else
                LoadFirst(partTextures[v][p], kPartKind, {n});
        }
    }

    if (gRenderer)
        gRenderer->mipMapRequest = keptMipMaps;

    const UnitPeriodRecord* period = gUnitPeriodTable.Find(periodIndex);
    int32_t k = 2;
    for (int32_t i = 0; i < 2 && period; ++i) {
        const int16_t periodDate = period->Date(i);
        if (periodDate == 0 || periodDate >= date) {
            k = i;
            break;
        }
    }
    const uint32_t base =
        kCrewFigures + 100 * static_cast<uint32_t>(periodIndex) + 10 * static_cast<uint32_t>(k);
    const uint32_t tier = static_cast<uint32_t>(GetCommandTier());
    uint32_t figures[2] = {base + (tier >= 2 ? 6u : 5u), base + 5};
    if (Type().flags & kOwnPeriodFlag) {
        figures[0] = base + tier;
        figures[1] = base + 1;
    }
    for (int i = 0; i < 2; ++i) {
        crewFigureNumbers[i] = figures[i];
        LoadFirst(crewFigureTextures[i], kPartKind, {figures[i]});
    }
    if (gBattle && gBattle->GetBattlefield())
        gBattle->GetBattlefield()->ModelUnit(forceIndex, periodIndex);
}
