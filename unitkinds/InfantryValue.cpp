// What an infantry unit is worth as one number, on the same scale as a vehicle's worth and a
// fortification's points: the men themselves, the small arms they carry, the crewed or carried
// weapon of the type, the antitank weapons and charges of a squad, command, and the unit's quality
// and nation.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/fire/FireFactors.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Any unit, however small, takes up a place in the line and a command, and must be dealt with:
// about the worth of a belt of wire.
constexpr float kBaseWorth = 4.0f;
// Each man is a rifle more, a casualty to absorb and a pair of eyes.
constexpr float kWorthPerMan = 1.0f;
// Small arms count as a vehicle's machine guns do: a fifth of their firepower. They are rated at
// a close (150 m) and a long (500 m) range together, so that a machine gun's reach counts beside a
// submachine gun's close-in weight.
constexpr float kSmallArmShare = 0.2f;
constexpr float kCloseRange = 150.0f;
constexpr float kLongRange = 500.0f;
// Flame is rated at arm's length, as on a vehicle, and weighs a little less than other arms: it
// is short-lived and short-ranged.
constexpr float kFlameShare = 0.14f;
constexpr float kFlameRange = 1.0f;
// The small-arm firepower mode in which every arm fires at its full weight.
constexpr int32_t kAllArmsMode = 4;
constexpr uint32_t kFlameArmClass = 4;
// A gun fires at its full rate while two thirds of its crew stand, and slows in proportion below.
constexpr float kFullCrewShare = 2.0f / 3.0f;
// A gun moved only by its crew cannot leave a position once found: it is worth less than the
// same gun that can shift.
constexpr int32_t kCrewMovedSpeedClass = 2;
constexpr float kCrewMovedFactor = 0.85f;
// A rifle grenade or thrown antitank charge: one more chance against armour at close range.
constexpr float kAntitankItemWorth = 2.0f;
// Demolition charges and grenade bundles: a little weight in an assault.
constexpr float kExplosiveWorth = 0.1f;
// A headquarters commands the units about it; losing it costs its side more than its men.
constexpr float kWorthPerCommandLevel = 6.0f;

// The copy's set-up rolls its antitank weapons and leaders from this stream, so that a type is
// always rated the same whatever the simulation's generator holds.
constexpr uint32_t kCopySeed = 0x5eed1e55u;

} // namespace

float InfantryUnit::GetValue(int32_t useCopy, int32_t)
{
    std::unique_ptr<InfantryUnit> copy;
    if (useCopy) {
        // The copy's set-up draws must not move the simulation's generator.
        const uint32_t drawsBefore = gRandom.State();
        gRandom.Seed(kCopySeed + static_cast<uint32_t>(typeIndex));
        copy = std::make_unique<InfantryUnit>();
        copy->side = side;
        copy->InitialiseFromType(typeIndex, forceIndex, quality, 0.0f, 0.0f, 0.0f);
        gRandom.Seed(drawsBefore);
    }
    InfantryUnit& rated = copy ? *copy : *this;
    const InfantryTypeRecord& type = Type();

    const int32_t men = std::max(rated.GetRemainingMen(), 0);
    float v = kBaseWorth + kWorthPerMan * static_cast<float>(men);

    for (int slot = 0; slot < kMemberSlots; ++slot) {
        const auto arm = static_cast<int32_t>(rated.memberSmallArms[slot]);
        const auto count = static_cast<float>(rated.memberCounts[slot]);
        if (arm == kNoSmallArm || count <= 0.0f)
            continue;
        if (gSmallArmTable.Row(arm).armClass == kFlameArmClass)
            v += count * kFlameShare * SmallArmFirepowerAtRange(arm, kFlameRange, kAllArmsMode);
        else
            v += count * kSmallArmShare *
                 (SmallArmFirepowerAtRange(arm, kCloseRange, kAllArmsMode) +
                  SmallArmFirepowerAtRange(arm, kLongRange, kAllArmsMode));
    }

    // The type's own weapon, with its basic load, rated as a vehicle's main weapon is: at the
    // rounds a minute its crew keeps up between aimed shots. The type's rate of fire counts the
    // men's small arms, not the gun; a spotter's battery is rated at that rate.
    if (type.weapon != static_cast<uint32_t>(kNoWeapon) &&
        gWeaponTable.Row(static_cast<int32_t>(type.weapon)).kind != 0) {
        float rate = static_cast<float>(type.fireRate);
        if (!rated.IsArtillerySpotter()) {
            const float cycle = rated.GetFireRange(false, 0) + rated.GetAimTime(false, true);
            rate = cycle > 0.0f ? 60.0f / cycle : 0.0f;
        }
        float gun =
            WeaponFirepowerAtRange(static_cast<int32_t>(type.weapon), rate, static_cast<float>(type.load),
                                   GetSupportRoundKind(), side.IsAxis(), GetNationCode(), true, 1.0f);
        const int32_t starting = std::max(type.men, int16_t{1});
        const float crew = static_cast<float>(men) / static_cast<float>(starting);
        gun *= std::min(1.0f, crew / kFullCrewShare);
        if (type.speedClass < static_cast<uint32_t>(kCrewMovedSpeedClass))
            gun *= kCrewMovedFactor;
        v += gun;
    }

    v += kAntitankItemWorth * static_cast<float>(rated.antitankCount);
    v += kExplosiveWorth * static_cast<float>(rated.explosiveCount);
    int32_t level = 0;
    if (rated.IsHeadquarters(&level))
        v += kWorthPerCommandLevel * static_cast<float>(std::max(level, 0));

    return ScaleByQualityAndNation(v);
}

float InfantryUnit::GetRarityFactor()
{
    // The battle being fought sets the rarity; an operation's own setting stands in between battles.
    const Scenario* scenario = gBattle ? static_cast<const Scenario*>(gBattle) : gOperation;
    if (!scenario || scenario->RaritySetting() == 2)
        return 1.0f;
    const InfantryTypeRecord& type = Type();
    if (scenario->RaritySetting() == 1)
        return DateTableFactor(type.perBattle);
    return AgeFactorForDate(type.date, type.availability);
}
