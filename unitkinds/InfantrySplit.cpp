// A squad split into two teams that act on their own, and the two halves merged again.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "battle/Battle.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/SidePlan.h"
#include "opponent/UnitCopy.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

// Tries of the new team's placement; every so many it starts again from the squad's point.
constexpr int32_t kPlacementTries = 300;
constexpr int32_t kPlacementRestart = 20;
// The first candidate point lies diagonally off the squad, this far along both axes, with each
// sign drawn separately.
constexpr float kSplitOffset = 3.0f;

// The small arms rank by their effect at middle range: the better weapon has the higher value.
int32_t ArmRank(uint32_t smallArm)
{
    return static_cast<int32_t>(gSmallArmTable.Row(static_cast<int32_t>(smallArm)).Firepower(4));
}

// These are the terrain types on which a team placed above the ground may keep its height;
// anywhere else SplitTeam sets it down.
bool IsBuildingFloorType(int32_t terrain)
{
    return terrain == 46 || terrain == 48 || terrain == 49;
}

// The new error lies around the squad's own, up to about 10 either way: 5 gives roughly -5 to 15.
// The clamp keeps the narrowing cast in range, since 125 could otherwise reach 134.
int8_t RollPositionError(int8_t squadError)
{
    const float v = std::trunc(RandomFloat(20.0f) + static_cast<float>(squadError) - 10.0f);
    return static_cast<int8_t>(std::clamp(v, -128.0f, 127.0f));
}

} // namespace

// The team starts as a copy of the squad; men, casualties and special weapons are then divided
// between the two. No precondition is tested here, so callers need CanSplit first: a second split
// would overwrite splitPartner.
void InfantryUnit::SplitTeam()
{
    auto* team = new InfantryUnit();
    CopyUnitCoreFields(team, this);
    team->CopyOwnFields(*this);
    team->killTally.Clear();
    team->hitTally.Clear();
    team->InitialiseForType();

    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        units.InsertAt(team, units.IndexOf(this) + 1);
    }
    // The team is led by the squad's second leader; the name the squad may have had stays with it.
    team->nameCode = streamWord == kOwnNameCode ? 0 : streamWord;
    // This relies on CopyOwnFields having given the team a name object of its own; with a shared
    // pointer the squad's name would be freed too.
    delete team->ownName;
    team->ownName = nullptr;

    splitPartner = team;
    team->splitPartner = this;
    isLargerHalf = 1;
    team->isLargerHalf = 0;

    // Without a map both sizes are 0, so inside() refuses every point and the team ends up on the
    // squad's own position.
    const Battlefield* map = Battlefield::Current();
    const float width = map ? map->WidthMetres() : 0.0f;
    const float height = map ? map->HeightMetres() : 0.0f;
    float px = RandomInt(2) == 0 ? x + kSplitOffset : x - kSplitOffset;
    float py = RandomInt(2) == 0 ? y + kSplitOffset : y - kSplitOffset;
    const auto inside = [&](float ax, float ay) {
        return ax >= 0.0f && ax < width && ay >= 0.0f && ay < height;
    };
    for (int32_t tries = 1; tries < kPlacementTries; ++tries) {
        if (team->CanEnter(px, py, 1) && inside(px, py) &&
            (team->heightAboveGround <= 0.0f || (map && IsBuildingFloorType(map->TerrainAt(px, py)))))
            break;
        // The random step below still follows a restart, so the next candidate is near the squad's
        // point, not exactly on it.
        if (tries % kPlacementRestart == 0) {
            px = x;
            py = y;
        }
        px += RandomFloat(2.0f) - 1.0f;
        py += RandomFloat(2.0f) - 1.0f;
    }
    // A point the team cannot enter, or one off the map, gives way to the squad's own point; a
    // point refused only for want of a floor is kept, and the team comes down to the ground there.
    if (!team->CanEnter(px, py, 1) || !inside(px, py)) {
        px = x;
        py = y;
    }
    team->x = px;
    team->y = py;
    if (team->heightAboveGround > 0.0f && !(map && IsBuildingFloorType(map->TerrainAt(px, py))))
        team->heightAboveGround = 0.0f;

    team->contactLost = 0;
    team->refound = 0;
    team->positionErrorX = RollPositionError(positionErrorX);
    team->positionErrorY = RollPositionError(positionErrorY);
    team->ClearWaypoints();

    // The men are dealt out one at a time: the squad keeps the best weapons, the team the rest.
    uint8_t pool[kMemberSlots];
    // Dealing works from a copy because the loop below zeroes both halves' counts before any man
    // is handed out.
    std::copy(std::begin(memberCounts), std::end(memberCounts), std::begin(pool));
    int32_t left = 0;
    for (int slot = 0; slot < kMemberSlots; ++slot) {
        left += pool[slot];
        memberCounts[slot] = 0;
        team->memberCounts[slot] = 0;
    }
    // The squad draws first and so gets the odd man. With two men of rank 8 and five of rank 3,
    // the squad takes 8, 8, 3, 3 and the team 3, 3, 3. Equal ranks go to the lower slot. While
    // left is above 0 some slot is filled, so pick is always set.
    for (bool squadTurn = true; left > 0; squadTurn = !squadTurn, --left) {
        int32_t pick = -1;
        for (int slot = 0; slot < kMemberSlots; ++slot) {
            if (pool[slot] == 0)
                continue;
            if (pick < 0) {
                pick = slot;
                continue;
            }
            const int32_t rank = ArmRank(memberSmallArms[slot]);
            const int32_t best = ArmRank(memberSmallArms[pick]);
            if (squadTurn ? rank > best : rank < best)
                pick = slot;
        }
        --pool[pick];
        ++(squadTurn ? memberCounts : team->memberCounts)[pick];
    }

    // The head count is read once, before either casualty figure changes. Each half books the
    // other's men as casualties: of 7 men the squad adds 3 and the team 4, which matches the deal
    // above and is undone by RejoinTeam.
    const int32_t men = GetRemainingMen();
    casualties += men / 2;
    team->casualties += (men + 1) / 2;

    // The squad's share is rounded down and the team gets the remainder, so nothing is lost: of 4
    // weapons the squad keeps 1 and the team gets 3, and a single one goes to the team. The two
    // blocks below work the same way.
    if (antitankCount > 0) {
        const auto kept = static_cast<uint8_t>(static_cast<float>(antitankCount) * 0.4f);
        team->antitankCount = static_cast<uint8_t>(antitankCount - kept);
        antitankCount = kept;
    }
    if (assaultLevel > 0) {
        const auto kept = static_cast<uint8_t>(static_cast<float>(assaultLevel) * 0.35f);
        team->assaultLevel = static_cast<uint8_t>(assaultLevel - kept);
        assaultLevel = kept;
    }
    if (explosiveCount > 0) {
        const auto kept = static_cast<uint8_t>(static_cast<float>(explosiveCount) * 0.35f);
        team->explosiveCount = static_cast<uint8_t>(explosiveCount - kept);
        explosiveCount = kept;
    }
}

// Units aiming at the absorbed half are turned to the surviving one, while a vehicle's passenger
// slot holding it is emptied instead. The half is found through splitPartner, so this has to run
// before that link is cut.
void InfantryUnit::RedirectReferencesToRejoined(Unit* unit, Unit* rejoining)
{
    InfantryUnit* other = rejoining ? static_cast<InfantryUnit*>(rejoining)->splitPartner : nullptr;
    if (!unit || !other)
        return;
    Unit** links[3] = {&unit->target, &unit->orderedTarget, &unit->turnStartTarget};
    for (Unit** link : links) {
        if (*link == other) {
            *link = rejoining;
            unit->pendingChange = 1;
        }
    }
    if (unit->kind == kVehicle) {
        for (Unit*& passenger : unit->passengers) {
            if (passenger == other) {
                passenger = nullptr;
                unit->pendingChange = 1;
                break;
            }
        }
    }
}

// This unit survives and absorbs its partner: references are redirected first, then the values are
// merged, and the partner is released last.
void InfantryUnit::RejoinTeam()
{
    InfantryUnit* other = splitPartner;
    if (!other || other == this)
        return;
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i)
            RedirectReferencesToRejoined(static_cast<Unit*>(units.GetAt(i)), this);
    }

    const int32_t mine = std::max(GetRemainingMen(), 0);
    const int32_t theirs = std::max(other->GetRemainingMen(), 0);
    // The weight is this half's share of the men, taken before the casualties are merged. With 6
    // and 2 men f is 0.75, so stress of 40 and 80 becomes 50. If nobody is left, this half's own
    // values stand.
    const float f = mine + theirs > 0 ? static_cast<float>(mine) / static_cast<float>(mine + theirs) : 1.0f;
    // Each half counts its losses against the full type strength, so one strength is taken off:
    // for a type of 10 men, 6 and 6 casualties merge to 2.
    casualties = casualties + other->casualties - Type().men;
    ammunition[0] = static_cast<uint16_t>(static_cast<float>(ammunition[0]) * f +
                                          static_cast<float>(other->ammunition[0]) * (1.0f - f));
    // A value of 1 in either half wins, then 0; otherwise this half keeps its own.
    if (word == 1 || other->word == 1)
        word = 1;
    else if (word == 0 || other->word == 0)
        word = 0;
    SetStress(f * stress + (1.0f - f) * other->stress, false);
    spottedLevel = std::max(spottedLevel, other->spottedLevel);
    // This must precede the update of contactLost below, which would hide that only the partner
    // was lost. If both are lost, this half's own last position stays.
    if (!contactLost && other->contactLost) {
        lastKnownX = other->lastKnownX;
        lastKnownY = other->lastKnownY;
        positionErrorX = other->positionErrorX;
        positionErrorY = other->positionErrorY;
    }
    const bool lost = contactLost || other->contactLost;
    refound = !lost && (refound || other->refound) ? 1 : 0;
    contactLost = lost ? 1 : 0;
    aimCounter = std::min(aimCounter, other->aimCounter);
    threat = f * threat + (1.0f - f) * other->threat;
    UpdateFatigue();

    // Sums above the caps are dropped. The 4 and 3 are the same ceilings that RefillAmmunition
    // applies.
    explosiveCount = static_cast<uint8_t>(std::min(explosiveCount + other->explosiveCount, 255));
    antitankCount = static_cast<uint8_t>(std::min(antitankCount + other->antitankCount, 4));
    assaultLevel = static_cast<uint8_t>(std::min(assaultLevel + other->assaultLevel, 3));
    killTally.Add(other->killTally);
    hitTally.Add(other->hitTally);

    int32_t total = 0;
    // Counts are added slot by slot, which assumes that a slot stands for the same weapon in both
    // halves.
    for (int slot = 0; slot < kMemberSlots; ++slot) {
        memberCounts[slot] =
            static_cast<uint8_t>(std::min(memberCounts[slot] + other->memberCounts[slot], 255));
        total += memberCounts[slot];
    }
    const int32_t men = std::max(GetRemainingMen(), 0);
    // Surplus counts are taken from the first slot onwards: counts of 5 and 2 with 6 men left
    // become 4 and 2. A shortfall is not filled.
    for (int slot = 0; slot < kMemberSlots && total > men; ++slot) {
        while (memberCounts[slot] > 0 && total > men) {
            --memberCounts[slot];
            --total;
        }
    }

    RemoveUnitFromSideList(other);
    splitPartner = nullptr;
    other->splitPartner = nullptr;
    ReleaseRejoinedHalf(other);
}

void InfantryUnit::ReleaseRejoinedHalf(InfantryUnit* other)
{
    // The merged half leaves the battle with no unit still pointing at it; this unit keeps it
    // until it is deleted itself, so that anything recorded about it this turn stays readable.
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        // The half must be out of the list before the sweep, since DropStaleReferences clears only
        // pointers to units the list no longer holds. It must not be deleted here, because
        // ownedObject takes it below.
        if (units.Contains(other))
            units.Remove(other, false);
        for (int i = 0; i < units.Count(); ++i)
            static_cast<Unit*>(units.GetAt(i))->DropStaleReferences(units);
        if (gBattle->selectedUnit == other)
            gBattle->SelectUnit(nullptr);
    }
    // There is room for one absorbed half, so a later merge deletes the one kept before. The test
    // prevents deleting the very half about to be stored.
    if (ownedObject != other) {
        delete ownedObject;
        ownedObject = other;
    }
}

// Every pointer is judged by membership in the list alone, so the caller must have removed the
// departing unit first.
void InfantryUnit::DropStaleReferences(const PointerList& list)
{
    Unit::DropStaleReferences(list);
    if (fireTarget && !list.Contains(fireTarget))
        fireTarget = nullptr;
    Unit** links[3] = {&carrier, &boardingVehicle, &parentVehicle};
    for (Unit** link : links)
        if (*link && !list.Contains(*link))
            *link = nullptr;
    // A team whose partner is gone stands on its own, as the larger half.
    if (splitPartner && !list.Contains(splitPartner)) {
        splitPartner = nullptr;
        isLargerHalf = 1;
    }
}

// At least two thirds of the type's strength must remain: a type of 10 needs 7 men (20 <= 21), as
// 6 fails (20 > 18). A half that still has its partner cannot split again.
bool InfantryUnit::CanSplit()
{
    const int32_t men = Type().men;
    return IsSplittableSquad() && !splitPartner && 2 * men <= 3 * GetRemainingMen() && !IsPassenger(false) &&
           IsEffective();
}
