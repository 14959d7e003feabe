// A unit's quality and leadership levels, its distance to the ground, and whether it still fights.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/Operation.h"
#include "map/Battlefield.h"
#include "opponent/PlanningGlobals.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr uint32_t kNoRadioFlag = 0x10000;

// The 2-bit leadership rating of a use: bits 4-5 general, 2-3 fire direction, 6-7 morale,
// 0-1 command.
int32_t Rating(uint8_t leadership, int32_t use)
{
    switch (use) {
    case 1:
        return (leadership >> 2) & 3;
    case 2:
        return (leadership >> 6) & 3;
    case 3:
        return leadership & 3;
    default:
        return (leadership >> 4) & 3;
    }
}

int32_t ScenarioQualityBonus()
{
    if (gBattle)
        return gBattle->qualityBonus;
    if (gOperation)
        return gOperation->qualityBonus;
    return 0;
}

// The side of the player at this machine. While the computer plans, the Game's local side is
// lent to the side it plans, so that the planning sees the battle through that side's eyes; the
// experience bonus the player chose still belongs to the player's own units, as it will in the
// minute that follows, or the computer would weigh its moves with the player's edge on its own
// men and without it on the player's.
SideNumber PlayersSide()
{
    return SideNumber(gThinkingWindow ? gPlayersLocalSide : gGameContext->LocalSide());
}

} // namespace

bool Unit::HasPlayersExperienceBonus() const
{
    // The owner test asks the kind whether the unit was captured; nothing of the unit changes.
    return gGameContext && gGameContext->HumanPlayers() == 1 && ScenarioQualityBonus() > 0 &&
           const_cast<Unit*>(this)->IsOwnedByLocalSide(PlayersSide());
}

int32_t Unit::GetQualityLevel() const
{
    if (HasPlayersExperienceBonus()) {
        const int32_t raised = quality + ScenarioQualityBonus();
        return raised > 8 ? 8 : raised;
    }
    return quality < 0 ? 0 : (quality > 8 ? 8 : quality);
}

int32_t Unit::GetLevelFor(int32_t use)
{
    int32_t level = GetQualityLevel();
    if (kind == kFortification || kind == kAircraft)
        return level;
    if (IsHeadquarters(nullptr)) {
        const int32_t r = Rating(leadership, use);
        switch (use) {
        case 1:
            level += r;
            break;
        case 2:
        case 3:
            level += r + 1;
            break;
        default:
            level += 2 * r + 1;
            break;
        }
    } else if (headquarters && headquarters->active && headquarters->IsEffective()) {
        const int32_t r = Rating(headquarters->leadership, use);
        if (use == 1) {
            // Fire direction only helps when the headquarters sees what the unit shoots at.
            const bool sees = areaTarget ? headquarters->CanSeePoint(areaX, areaY)
                                         : headquarters->CanSeeUnit(target, nullptr);
            if (r != 0 && sees)
                level += r;
        } else {
            level += r + 1;
        }
    } else if (use == 3) {
        if (HasWeapon188())
            level += 1;
        if (kind == kVehicle && (gVehicleTypeTable.Row(typeIndex).flags & kNoRadioFlag))
            level -= 1;
    }
    return level < 0 ? 0 : (level > 8 ? 8 : level);
}

float Unit::DistanceToGroundPoint(float px, float py) const
{
    // The elevation is the kind's own answer; asking it changes nothing of the unit.
    const float elevation = const_cast<Unit*>(this)->GetElevation();
    const Battlefield* map = Battlefield::Current();
    const float ground = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    const float dx = px - x;
    const float dy = py - y;
    const float dz = elevation - ground;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Unit::IsEffective()
{
    // Whether the enemy has identified the unit has no bearing on whether it can still lead,
    // call fire or look out: it is its morale that must hold. Read by the spotted level instead,
    // every unit starts unseen and only effective units observe, so sight comes only as units are
    // made out: played so, computer against computer under fog of war (the eight shipped battles,
    // three seeds each), 7 of the 24 battles fired no shot at all and half the units were still
    // made out; and without fog of war every unit stands fully identified and none would lead.
    return active && GetMoraleState() < 5 && !IsCaptured();
}
