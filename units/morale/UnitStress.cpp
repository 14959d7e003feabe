// Stress: the shock a unit has taken, its one steadiness roll, and how it wears off.
#include <cmath>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr float kSteadinessThreshold = 350.0f;
// One below the threshold, so a steady unit's next rise to 350 or more counts as a crossing again
// and is held again.
constexpr float kSteadyHold = 349.0f;
constexpr uint32_t kNotRolled = 0;
constexpr uint32_t kOrdinary = 1;
constexpr uint32_t kSteady = 2;
// A recovery round runs every 160 steps: a fifteenth of a 40-second scale.
constexpr float kRoundShare = 0.0666667f;

float ClampStress(float value)
{
    return value < 0.0f ? 0.0f : (value > Unit::kMaxStress ? Unit::kMaxStress : value);
}

int32_t SideSteadiness(const Unit& unit)
{
    return gBattle ? gBattle->sideSteadiness[SideNumberOf(unit.side)] : 0;
}

// Without a battle the answer is 1.0, which leaves recovery unslowed.
float SideMorale(const Unit& unit)
{
    return gBattle ? gBattle->sideMorale[SideNumberOf(unit.side)] : 1.0f;
}

} // namespace

// Only a rise from below 350 to 350 or above reaches the steadiness roll. The result stays in
// steadiness, so later crossings reuse it. With keep set, a steady unit still rolls but retains
// the full value.
void Unit::SetStress(float value, bool keep)
{
    value = ClampStress(value);
    const bool crossed = stress < kSteadinessThreshold && value >= kSteadinessThreshold;
    stress = value;
    if (!crossed)
        return;
    if (steadiness == kNotRolled) {
        const int32_t q = GetQualityLevel();
        // Quality 5 gives 0.07. Settings 1 and 2 replace this only above quality 1, while 3 and 4
        // replace it at any quality.
        float chance = static_cast<float>(q) * 0.01f + 0.02f;
        switch (SideSteadiness(*this)) {
        case 1:
            if (q > 1)
                chance = 0.25f;
            break;
        case 2:
            if (q > 1)
                chance = 0.5f;
            break;
        case 3:
            chance = 0.25f;
            break;
        case 4:
            chance = 0.5f;
            break;
        default:
            break;
        }
        steadiness = RandomUnit() < chance ? kSteady : kOrdinary;
    }
    if (steadiness == kSteady && !keep)
        stress = kSteadyHold;
}

void Unit::RecoverStress()
{
    if (stress == 0.0f)
        return;
    // Must be read before stress changes, since the voice and the panel redraw below depend on the
    // state at the start of the round.
    const int32_t oldState = GetMoraleState();
    const float level = static_cast<float>(GetLevelFor(0));

    float ratio = 1.0f;
    if (kind == kVehicle) {
        const int32_t whole = gVehicleTypeTable.Row(typeIndex).crew - recordedCasualties;
        ratio = whole > 0 ? static_cast<float>(GetRemainingMen()) / static_cast<float>(whole) : 0.0f;
    } else if (kind == kInfantry) {
        const int32_t men = gInfantryTypeTable.Row(typeIndex).men;
        int32_t lost = recordedCasualties;
        // A team split off a squad carries the squad's recorded losses; up to half the squad's
        // men of them fell in the other team. (A squad's place under its headquarters, the
        // superior link, has nothing to do with it.)
        InfantryUnit* infantry = AsInfantryUnit();
        if (infantry && infantry->splitPartner) {
            // With 10 men and 7 recorded losses, 2 remain and the ratio is taken against 8.
            lost -= men / 2;
            if (lost < 0)
                lost = 0;
        }
        const int32_t whole = men - lost;
        ratio = whole > 0 ? static_cast<float>(GetRemainingMen()) / static_cast<float>(whole) : 0.0f;
    }

    // Level 4 gives 1.1 at full strength and 0.65 at half. Level 0 at half strength would give
    // -0.05, so the floor of 0.2 keeps stress falling.
    float k = (level * 0.1f + 0.7f) - (1.5f - level * 0.15f) * (1.0f - ratio);
    if (k < 0.2f)
        k = 0.2f;
    float amount = kind == kVehicle ? kRoundShare * 0.6f * k * 350.0f : kRoundShare * k * 100.0f;

    float morale = SideMorale(*this);
    if (steadiness == kSteady && morale < 0.5f)
        morale = 0.5f;
    // Morale 1 gives 1, 0.5 gives about 0.61 and 0 about 0.14.
    const float e = std::exp(-2.0f * (1.0f - morale) * (1.0f - morale));
    amount *= e;

    float m = 1.0f;
    if (threat != 0.0f) {
        m = 0.5f;
        if (threat < 200.0f) {
            const float t = threat;
            // The curve gives about 1.2 at threat 100 and 2 near 200, meeting the flat 0.5 used
            // beyond. It dips below 1 for small threats, where the floor stops threat from
            // speeding recovery.
            float p = 6.37401e-9f * t * t * t * t - 2.28869e-6f * t * t * t + 0.000270427f * t * t -
                      0.00852976f * t + 1.0f;
            if (p < 1.0f)
                p = 1.0f;
            m = 1.0f / p;
        }
        amount *= m;
    }

    const bool captured = IsCaptured();
    stress -= amount;
    if (stress < 0.0f)
        stress = 0.0f;
    else if (captured && stress > kSteadinessThreshold)
        stress = kSteadinessThreshold;

    if (kind == kInfantry) {
        // Level 4 with e and m at 1 gives about 0.032 a round, doubled for a steady unit.
        float chance = captured ? 0.07f : kRoundShare * 0.13f * (level * 0.67f + 1.0f) * e * m;
        if (steadiness == kSteady)
            chance *= 2.0f;
        if (RandomUnit() < chance) {
            stress *= RandomFloat(0.5f);
            if (oldState >= 4 && !captured)
                RollVoiceSound(22, 100, 0.0f, 0.0f);
        }
    }
    stress = ClampStress(stress);
    if (GetMoraleState() != oldState)
        gUnitPanelRedraw = true;
}
