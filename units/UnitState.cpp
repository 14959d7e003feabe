// What the rest of the game asks about a unit's state.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/sight/GroundHeightMemo.h"

namespace {
// Answers questions about a unit from its fields, with few lasting changes to it. Ownership runs
// through FightingSide, so a captured unit counts for its captor in the visibility answers and in
// IsSeenByViewer. Without a game context the local side is taken as 0. The loss figures build on
// one another: starting men give the remaining fraction, which scales the unit's value.
SideNumber LocalSideIndex()
{
    return SideNumber(gGameContext ? gGameContext->LocalSide() : 0);
}
} // namespace

bool Unit::IsActive() const
{
    // This asks what is known of the unit; the active field plays no part.
    return spottedLevel >= 2 && !contactLost && !refound && removed == 0;
}

bool Unit::IsLocalPlayers()
{
    return IsOwnedByLocalSide(LocalSideIndex());
}

void Unit::SetActionMode(int32_t mode)
{
    for (MemberRecord& member : members)
        member.state = static_cast<uint32_t>(mode);
    // UpdateTick saves a snapshot when this is set at the end of its step, but overwrites it at
    // the start, so only a change made within the step is caught this way.
    gUnitChanged = 1;
}

SideByte Unit::FightingSide()
{
    return IsCaptured() ? side.Other() : side;
}

bool Unit::IsOwnedByLocalSide(SideNumber localSide)
{
    // A captured unit fights for the other player.
    return SideNumberOf(FightingSide()) == localSide;
}

int32_t Unit::VisibleStatusWithLocalSide(SideNumber localSide, bool includeHidden)
{
    if (removed)
        return 0;
    // Tested before contactLost and refound, so those marks never hide a unit from its own side.
    if (IsOwnedByLocalSide(localSide) || (gBattle && gBattle->IsOver()))
        return 5;
    if (!includeHidden && contactLost)
        return 0;
    // includeHidden lifts only the contactLost test; a refound unit still reads 0.
    if (refound)
        return 0;
    return spottedLevel;
}

int32_t Unit::GetVisibleStatus(bool includeHidden)
{
    return VisibleStatusWithLocalSide(LocalSideIndex(), includeHidden);
}

int32_t Unit::GetVisibleStatusFor(SideByte viewer, bool includeHidden)
{
    return VisibleStatusWithLocalSide(SideNumberOf(viewer), includeHidden);
}

bool Unit::IsSeenByViewer()
{
    if (gBattle && gBattle->IsOver())
        return false;
    if (!IsLocalPlayers())
        return false;
    if (gGameContext && gGameContext->IsNetExchangeBusy())
        return false;
    return IsPresent() && GetMoraleState() < 5;
}

int32_t Unit::GetMoraleState() const
{
    // Must stay in descending order, as the first threshold reached decides: stress 400 stops at
    // 350, i = 2, and gives 5. Below 10 the state is 0.
    static const float kThresholds[7] = {900.0f, 600.0f, 350.0f, 100.0f, 60.0f, 30.0f, 10.0f};
    for (int i = 0; i < 7; ++i)
        if (stress >= kThresholds[i])
            return 7 - i;
    return 0;
}

int32_t Unit::GetNationCode() const
{
    return static_cast<int32_t>(gForceTable.Row(forceIndex).nation);
}

int32_t Unit::GetKindAndType(int32_t* type) const
{
    if (type)
        *type = typeIndex;
    return kind;
}

float Unit::GetElevation()
{
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return 0.0f;
    // Asked again and again while the computer scores; an open memo answers what the map would.
    const float ground = GroundHeightMemo::GroundAt(*map, x, y);
    if (heightAboveGround >= 0.0f)
        return ground;
    const int32_t type = map->TerrainAt(x, y);
    // Under a bridge: the water below lies six or twelve height steps down.
    if (type == 51 || type == 52)
        return ground - 6.0f * map->HeightUnit();
    if (type == 53 || type == 54)
        return ground - 12.0f * map->HeightUnit();
    return ground;
}

int32_t Unit::GetWeaponIndex()
{
    int32_t weapon = kNoWeapon;
    GetWeapon(&weapon, nullptr, 0);
    return weapon;
}

int32_t Unit::GetWeaponKind()
{
    return static_cast<int32_t>(gWeaponTable.Row(GetWeaponIndex()).kind);
}

void Unit::AdvanceAim()
{
    // With lastTurn at 30 in the set-up turn, 1741 becomes 1801, and 1801 + 15 exceeds 1800, so
    // the aim returns to 1.
    aimTime += aimTime < 1.0f ? 63.0f : 60.0f;
    // In the set-up turn a planned barrage may wait at most as long as the battle lasts; the next
    // minute after that brings it back to the start.
    if (gBattle && gBattle->IsSetupTurn() && aimTime + 15.0f > static_cast<float>(gBattle->lastTurn) * 60.0f)
        aimTime = 1.0f;
}

int32_t Unit::GetStartingMen()
{
    // GetRemainingMen counts with casualties at zero for a moment; the saved number must go back
    // before anyone else reads it.
    const int32_t saved = casualties;
    casualties = 0;
    const int32_t men = GetRemainingMen();
    casualties = saved;
    return men;
}

float Unit::GetRemainingMenFraction()
{
    // A crew is measured against the vehicle it served.
    auto* infantry = dynamic_cast<InfantryUnit*>(this);
    // Outside the crew case, recorded casualties leave the base: 10 starting men, 2 recorded and 6
    // remaining give 6 / 8 = 0.75.
    const int32_t d = infantry && infantry->parentVehicle ? infantry->parentVehicle->GetStartingMen()
                                                          : GetStartingMen() - recordedCasualties;
    if (d <= 0)
        return 0.0f;
    const float fraction = static_cast<float>(GetRemainingMen()) / static_cast<float>(d);
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

float Unit::GetLossValue()
{
    const float value = GetValue(1, 0);
    // A unit that is not present yet has no removal code counts as wholly lost, whatever men
    // remain.
    if (!IsPresent() && removed == 0)
        return value;
    return value * (1.0f - GetRemainingMenFraction());
}

float Unit::GetExitValue(bool* leftOverEdge)
{
    // Set whether or not exitFlag earns a value.
    if (leftOverEdge)
        *leftOverEdge = removed == 2;
    return exitFlag ? GetValue(1, 0) * 2.0f + 12.0f : 0.0f;
}

void Unit::RollFirstCounter()
{
    // Forty steps make a second: a roll of 2.5 gives 260 steps when active, 580 otherwise.
    spotTimer = static_cast<int32_t>((RandomFloat(5.0f) + (active ? 4.0f : 12.0f)) * 40.0f);
}

void Unit::SetFormationWord(uint32_t top, uint32_t middle, uint32_t low)
{
    // Nothing is masked, so middle and low must each stay below 2048 or they run into the field
    // above.
    formationWord = (top << 22) | (middle << 11) | low;
}

uint32_t Unit::GetIdentityCode()
{
    // Adding 1 keeps roster number 0 distinct from an empty code. A non-Axis infantry unit with
    // roster number 4 and a vehicle as carrier gets 0x30005.
    uint32_t code = static_cast<uint32_t>(rosterNumber) + 1;
    if (!side.IsAxis())
        code |= 0x10000;
    if (auto* infantry = dynamic_cast<InfantryUnit*>(this)) {
        if (infantry->carrier)
            code |= infantry->carrier->kind == kVehicle ? 0x20000 : 0x40000;
        if (infantry->parentVehicle && !infantry->crewServing)
            code |= 0x80000;
    }
    return code;
}
