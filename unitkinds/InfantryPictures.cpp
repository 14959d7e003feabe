// The pictures an infantry unit is drawn with: the uniforms of its men by period, look and season.
#include "battle/Battle.h"
#include "framework/PictureResource.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/WeaponRounds.h"

namespace {

constexpr uint32_t kTextureKind = 2;
constexpr uint32_t kUniformPictures = 9000;
constexpr uint32_t kSnowUniformPictures = 59000;
// The style grid holds three date steps of four looks: squads, other units, and headquarters of
// the first and of higher levels.
constexpr int32_t kLooks = 4;

int16_t UniformNumber(const UnitPeriodRecord& period, int32_t entry, int32_t piece)
{
    switch (piece) {
    case 0:
        return period.Uniform0(entry);
    case 1:
        return period.Uniform1(entry);
    case 2:
        return period.Uniform2(entry);
    case 3:
        return period.Uniform3(entry);
    case 4:
        return period.Uniform4(entry);
    default:
        return period.Uniform5(entry);
    }
}

} // namespace

int32_t InfantryUnit::UniformLook()
{
    int32_t level = 0;
    if (IsHeadquarters(&level))
        return level == 1 ? 2 : 3;
    return IsSplittableSquad() ? 0 : 1;
}

void InfantryUnit::LoadUniformPictures()
{
    const int32_t date = CurrentScenarioDate();
    const int32_t ground = gBattle ? gBattle->GroundCondition() : 0;
    const bool snow = IsSnowCondition(ground);
    const int32_t periods[2] = {periodIndex, static_cast<int32_t>(gForceTable.Row(forceIndex).period)};
    for (int32_t pass = 0; pass < 2; ++pass) {
        const UnitPeriodRecord* period = gUnitPeriodTable.Find(periods[pass]);
        int32_t step = 0;
        for (int32_t i = 0; i < 2 && period; ++i) {
            const int16_t periodDate = period->Date(i);
            if (periodDate != 0 && periodDate < date)
                ++step;
        }
        const int32_t look = pass == 1 ? 0 : UniformLook();
        for (int32_t piece = 0; piece < kUniformPieces; ++piece) {
            uniformNumbers[pass][piece] = -1;
            uniformPictures[pass][piece].reset();
            if (!period)
                continue;
            const int16_t n = UniformNumber(*period, step * kLooks + look, piece);
            if (n < 0)
                continue;
            const uint32_t number =
                (snow ? kSnowUniformPictures : kUniformPictures) + static_cast<uint32_t>(n);
            uniformNumbers[pass][piece] = static_cast<int32_t>(number);
            auto picture = std::make_unique<PictureResource>();
            if (picture->Load(kTextureKind, number, 0, 0))
                uniformPictures[pass][piece] = std::move(picture);
        }
    }
    // The men's weapon pictures come with the figure models' picture numbers.
}
