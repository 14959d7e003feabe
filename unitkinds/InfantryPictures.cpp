// The pictures an infantry unit is drawn with: the uniforms of its men by period, look and season,
// and its weapon's. The men's small arms take their pictures from the battlefield's one table for
// every unit (pictures 5200 + the arm's texture numbers), so no arm is picked here, and loading the
// pictures draws no random number: the battle runs the same with or without a display.
#include <algorithm>

#include "battle/Battle.h"
#include "framework/PictureResource.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kTextureKind = 2;
constexpr uint32_t kUniformPictures = 9000;
constexpr uint32_t kSnowUniformPictures = 59000;
// The style grid holds three date steps of four looks: squads, other units, and headquarters of
// the first and of higher levels.
constexpr int32_t kLooks = 4;
// The figure model of a weapon the men carry without a model of its own.
constexpr uint32_t kNoFigureModel = 33;
// A figure that carries the unit's weapon, and the two pictures of a carried item.
constexpr uint32_t kCarryingFigure = 6;
constexpr int32_t kCarriedItemPictures = 2;
// A weapon carried by hand whose pictures still come with the unit.
constexpr uint32_t kHandCarriedGunWeapon = 113;
// The month German guns changed colour (YYMM).
constexpr int16_t kPaintChangeDate = 4303;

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
}

void InfantryUnit::LoadModelPictures()
{
    for (int32_t slot = 0; slot < kModelPictureSlots; ++slot) {
        modelPictures[slot].reset();
        modelPictureSlots[slot] = nullptr;
        modelPictureNumbers[slot] = -1;
    }
    const InfantryTypeRecord& type = Type();
    const uint32_t weapon = type.weapon;
    if (weapon == static_cast<uint32_t>(kNoWeapon))
        return;
    // Every figure carrying the weapon shows it as the same item, whatever the weapon's group.
    for (int32_t group = 0; group < InfantryTypeRecord::kFigureKindCount; ++group) {
        if (type.FigureKind(group) != kCarryingFigure)
            continue;
        if (const InfantryDrawRecord* carried = gInfantryDrawTable.Find(static_cast<int32_t>(kNoFigureModel)))
            LoadDrawRecordPictures(*carried, kCarriedItemPictures);
        break;
    }
    const WeaponRecord& record = gWeaponTable.Row(static_cast<int32_t>(weapon));
    if (record.figureModel == kNoFigureModel && record.kind != 4 && weapon != kHandCarriedGunWeapon)
        return;
    if (const InfantryDrawRecord* draw = gInfantryDrawTable.Find(static_cast<int32_t>(record.figureModel)))
        LoadDrawRecordPictures(*draw, kModelPictureSlots);
}

void InfantryUnit::LoadDrawRecordPictures(const InfantryDrawRecord& draw, int32_t count)
{
    const bool snow = IsSnowCondition(gBattle ? gBattle->GroundCondition() : 0);
    // Early-war German guns keep the paint they were issued with after the change of colours.
    const bool earlyPaint = GetNationCode() == 0 && Type().date < kPaintChangeDate &&
                            CurrentScenarioDate() > kPaintChangeDate - 1;
    for (int32_t slot = 0; slot < std::min(count, static_cast<int32_t>(kModelPictureSlots)); ++slot) {
        modelPictures[slot].reset();
        modelPictureSlots[slot] = nullptr;
        const int16_t n = draw.picture[slot];
        modelPictureNumbers[slot] = n < 0 ? -1 : n;
        if (n < 0)
            continue;
        const uint32_t base = static_cast<uint32_t>(n);
        uint32_t tries[4];
        int32_t tried = 0;
        if (earlyPaint) {
            if (snow)
                tries[tried++] = base + 150000u;
            tries[tried++] = base + 100000u;
        }
        if (snow)
            tries[tried++] = base + 50000u;
        tries[tried++] = base;
        for (int32_t i = 0; i < tried && !modelPictures[slot]; ++i) {
            auto picture = std::make_unique<PictureResource>();
            if (picture->Load(kTextureKind, tries[i], 0, 0))
                modelPictures[slot] = std::move(picture);
        }
        modelPictureSlots[slot] = modelPictures[slot].get();
    }
}
