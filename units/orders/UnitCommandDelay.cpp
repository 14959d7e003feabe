// How long a unit takes to act on the orders it was given this turn.
#include <cmath>

#include "battle/Battle.h"
#include "units/GameDataTables.h"
#include "units/NationRules.h"
#include "units/Unit.h"

namespace {

constexpr float kBaseSeconds = 50.0f;
// Each command level shortens the delay by this power of two.
constexpr float kLevelExponent = -0.3750835f;
constexpr float kFirstStep = 0.3f;
constexpr float kGrowthInCommand = 1.2f;
constexpr float kGrowthOutOfCommand = 1.3f;
constexpr int32_t kLevelCap = 10;
constexpr int32_t kDoublingOrderType = 15;
constexpr int32_t kScaledOrderType = 9;
constexpr float kDelayCap = 180.0f;
constexpr uint32_t kNoRadioFlag = 0x10000;

} // namespace

void Unit::ComputeCommandDelay(bool firstTwoOnly, bool resetMotion)
{
    int32_t level = GetLevelFor(3);
    if (NationHasFeature(GetNationCode()))
        level += 1;
    if (kind == kVehicle && !(gVehicleTypeTable.Row(typeIndex).flags & kNoRadioFlag))
        level += 2;
    else if (kind == kInfantry && !IsInCommand() && gInfantryTypeTable.Row(typeIndex).category == 0)
        level += 1;
    if (level > kLevelCap)
        level = kLevelCap;

    const float base = std::pow(2.0f, static_cast<float>(level) * kLevelExponent) * kBaseSeconds;
    float delay = base;
    float step = base * kFirstStep;
    const float growth = IsInCommand() ? kGrowthInCommand : kGrowthOutOfCommand;
    int32_t n = waypointCount;
    if (firstTwoOnly && n > 2)
        n = 2;

    bool doubled = false;
    for (int32_t i = 0; i < n; ++i) {
        const Waypoint& point = waypoints[i];
        if (i == 0 && point.orderType == kDoublingOrderType)
            doubled = true;
        if (point.plotState == 0 || point.plotState == 1) {
            // The path goes on from an order of an earlier turn: nothing new to take in first.
            if (i == 0)
                delay = 0.0f;
            break;
        }
        const float weight = gOrderTypeTable.Row(point.orderType).delayWeight;
        if (i == 0 && point.orderType == kScaledOrderType)
            delay *= weight;
        delay += step * weight;
        step *= growth;
    }
    if (doubled)
        delay = delay * 2.0f + 15.0f;
    delay *= stress * 0.01f + 1.0f;
    if (delay > kDelayCap)
        delay = kDelayCap;
    commandDelay = delay + turnStartDelay;
    // The panel shows the delay: it is brought up to date at once.
    if (gBattle)
        gBattle->UpdatePanel();
    if (resetMotion) {
        speed = 0.0f;
        ClearNewOrderMarks();
    }
}
