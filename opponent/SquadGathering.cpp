/*
 * Rearranges units already placed for the planned side by exchanging map positions in pairs, so no
 * new points are chosen. GatherFormations works leader by leader, pulling squads of the leader's
 * formation into the spots nearest to it. GatherSquadsToCommanders instead works on the plan
 * groups, bringing a squad and its linkedUnit into one group, and repeats until a full scan finds
 * no exchange. Both read gPlannedSide and that side's entry in battle_.planGroups, so these must
 * be set beforehand.
 */
#include "opponent/Deployment.h"

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "opponent/DeploymentWork.h"
#include "opponent/Distance.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/SetupSightMap.h"
#include "unitkinds/InfantryUnit.h"

using deployment::kFixedInPlace;
using deployment::NamingList;
using deployment::UnitAt;

namespace {

bool IsPlannedSideSquad(Unit* unit)
{
    return SideNumberOf(unit->side) == gPlannedSide && unit->kind == Unit::kInfantry && unit->IsSquad() &&
           unit->setupZone != kFixedInPlace;
}

// The low number is not compared, so squads that differ only in it belong together.
bool SameFormation(Unit* a, Unit* b)
{
    return a->GetFormationNumber() == b->GetFormationNumber() &&
           a->GetFormationTopNumber() == b->GetFormationTopNumber();
}

// A passenger stands, and is moved, through its carrier.
Unit* Mover(Unit* unit)
{
    if (unit->kind == Unit::kInfantry && unit->IsPassenger(false))
        if (auto* infantry = dynamic_cast<InfantryUnit*>(unit); infantry && infantry->carrier)
            return infantry->carrier;
    return unit;
}

// The zone is looked up where the carrier stands, but judged against the side of the unit itself.
bool StandsInOwnZone(Unit* unit)
{
    Unit* mover = Mover(unit);
    return IsSideSetupZone(SetupZoneAtUnit(*mover), SideNumberOf(unit->side));
}

// Compared rather than subtracted, because an unsigned difference turned into an int can take the
// wrong sign: 0x80000001 less 0 would come out negative.
int CompareFormationWord(RootObject* a, RootObject* b, void*)
{
    const uint32_t wa = static_cast<Unit*>(a)->formationWord;
    const uint32_t wb = static_cast<Unit*>(b)->formationWord;
    return wa < wb ? -1 : (wa > wb ? 1 : 0);
}

// The context is the leader handed to Sort. Comparing keeps 10.2 and 10.7 apart, where a
// difference cut to an int would make them equal.
int CompareDistanceFrom(RootObject* a, RootObject* b, void* context)
{
    auto* from = static_cast<Unit*>(context);
    const float fz = from->GetElevation();
    auto* ua = static_cast<Unit*>(a);
    auto* ub = static_cast<Unit*>(b);
    const float da = Distance3D(from->x, from->y, fz, ua->x, ua->y, ua->GetElevation());
    const float db = Distance3D(from->x, from->y, fz, ub->x, ub->y, ub->GetElevation());
    return da < db ? -1 : (da > db ? 1 : 0);
}

// Whether the two squads may trade places on the map.
bool CanTradePlaces(Unit* a, Unit* b)
{
    if (a->setupZone != b->setupZone)
        return false;
    // Equal zone numbers are enough except for 0, where both squads must also stand in their own
    // side's zone at present.
    if (a->setupZone == 0 && !(StandsInOwnZone(a) && StandsInOwnZone(b)))
        return false;
    Unit* ma = Mover(a);
    Unit* mb = Mover(b);
    return ma->CanEnter(mb->x, mb->y, 1) && mb->CanEnter(ma->x, ma->y, 1);
}

void TradePositions(Unit* a, Unit* b)
{
    // The first SetPosition moves a, so its old point has to be kept for b.
    const float ax = a->x;
    const float ay = a->y;
    a->SetPosition(b->x, b->y);
    b->SetPosition(ax, ay);
}

// The two units trade their places in their plan groups, when they stand in different ones.
void TradeGroups(ObjectList* plan, Unit* a, Unit* b)
{
    if (!plan)
        return;
    // Both groups are found before either is written, since after the first SetAt b stands in two
    // groups at once.
    PlanGroup* ga = FindGroupHolding(*plan, a);
    PlanGroup* gb = FindGroupHolding(*plan, b);
    if (!ga || !gb || ga == gb)
        return;
    ga->SetAt(ga->IndexOf(a), b, false);
    gb->SetAt(gb->IndexOf(b), a, false);
}

// The unit goes to the end of its new group, unlike in TradeGroups, where each takes over the
// other's slot.
void MoveBetweenGroups(Unit* unit, PlanGroup& from, PlanGroup& to)
{
    RemoveKeepingOrder(from, unit);
    to.Append(unit);
}

// A squad already answering to its own superior.
bool InContact(Unit* unit)
{
    // Without the null test a squad with neither link would count as in contact.
    return unit->linkedUnit != nullptr && unit->linkedUnit == unit->headquarters;
}

// Drops the units that need no exchange or cannot make one.
void DropSettled(NamingList& work)
{
    // Collected before anything is dropped, so a headquarters whose squads all leave in this call
    // still stays until the next one.
    NamingList commanding;
    for (int i = 0; i < work.Count(); ++i) {
        Unit* unit = UnitAt(work, i);
        if (unit->IsSquad() && unit->headquarters)
            commanding.Append(unit->headquarters);
    }
    // The index advances only when the unit is kept, because a removal moves the next unit into
    // the same slot.
    for (int i = 0; i < work.Count();) {
        Unit* unit = UnitAt(work, i);
        bool drop =
            unit->setupZone == kFixedInPlace || unit->kind != Unit::kInfantry || unit->IsPassenger(false);
        if (!drop)
            drop = unit->IsSquad() ? InContact(unit) : commanding.Contains(unit);
        if (drop)
            work.RemoveAt(i, false);
        else
            ++i;
    }
}

// The first unit of the group, other than the one left out, that is still in the work list and
// has the set-up zone.
Unit* FindPartner(PlanGroup& group, NamingList& work, Unit* leftOut, uint32_t zone)
{
    for (int k = 0; k < group.Count(); ++k) {
        Unit* unit = UnitAt(group, k);
        if (unit != leftOut && work.Contains(unit) && unit->setupZone == zone)
            return unit;
    }
    return nullptr;
}

} // namespace

void DeploymentRoutines::GatherFormations()
{
    NamingList leaders;
    NamingList squads;
    ObjectList& units = battle_.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (!IsPlannedSideSquad(unit))
            continue;
        squads.Append(unit);
        if (unit->GetFormationLowNumber() == 1)
            leaders.Append(unit);
    }
    // Leaders take their turns in rising order of formationWord.
    leaders.Sort(CompareFormationWord, nullptr);
    ObjectList* plan = battle_.planGroups[gPlannedSide];

    while (leaders.Count() > 0) {
        Unit* leader = UnitAt(leaders, 0);
        leaders.RemoveAt(0, false);
        // Sorted afresh for each leader, as the distances are now measured from another unit and
        // earlier trades have moved squads.
        squads.Sort(CompareDistanceFrom, leader);
        // Each squad of another formation that stands nearer the leader than one of the leader's
        // own trades places with the first of those that it can.
        for (int i = 0; i < squads.Count(); ++i) {
            Unit* a = UnitAt(squads, i);
            if (SameFormation(a, leader))
                continue;
            bool ownLeft = false;
            for (int k = i + 1; k < squads.Count(); ++k) {
                Unit* b = UnitAt(squads, k);
                if (!SameFormation(b, leader))
                    continue;
                ownLeft = true;
                if (!CanTradePlaces(a, b))
                    continue;
                // The squads swap list slots along with positions, which keeps the list nearest
                // first without a new sort. With leader L, stranger X and own squads M and N, the
                // order L X M N becomes L M X N, then L M N X if both trades are allowed.
                squads.Swap(i, k);
                TradePositions(Mover(a), Mover(b));
                if (gSideCodeIsOpponent)
                    TradeGroups(plan, a, b);
                break;
            }
            // No own squad stands farther out, so later strangers have nothing to trade for. If
            // some exist but none could trade, the search goes on with the next stranger.
            if (!ownLeft)
                break;
        }
    }
}

void DeploymentRoutines::GatherSquadsToCommanders(ObjectList& units)
{
    NamingList work;
    for (int i = 0; i < units.Count(); ++i)
        work.Append(units.GetAt(i));
    ObjectList* plan = battle_.planGroups[gPlannedSide];

    // Without a plan there are no groups to compare, and only the final update runs.
    bool exchanged = plan != nullptr;
    while (exchanged) {
        battle_.UpdateAllUnits();
        // Runs after the update because it judges by the command links. Squads left in the list
        // have a linkedUnit that is null or differs from their headquarters.
        DropSettled(work);
        exchanged = false;
        for (int i = 0; i < work.Count() && !exchanged; ++i) {
            Unit* squad = UnitAt(work, i);
            Unit* superior = squad->linkedUnit;
            if (!squad->IsSquad() || !superior || superior->IsPassenger(false))
                continue;
            PlanGroup* squadGroup = FindGroupHolding(*plan, squad);
            PlanGroup* superiorGroup = FindGroupHolding(*plan, superior);
            if (!squadGroup || !superiorGroup || squadGroup == superiorGroup)
                continue;
            // First a unit beside the superior trades places with the squad; failing that, one
            // beside the squad trades with the superior.
            Unit* partner = FindPartner(*superiorGroup, work, superior, squad->setupZone);
            if (partner) {
                TradePositions(squad, partner);
                // The partner joins the squad's group before the squad leaves it, so neither group
                // is ever empty and both keep their size.
                MoveBetweenGroups(partner, *superiorGroup, *squadGroup);
                MoveBetweenGroups(squad, *squadGroup, *superiorGroup);
            } else if (work.Contains(superior)) {
                partner = FindPartner(*squadGroup, work, squad, superior->setupZone);
                if (!partner)
                    continue;
                TradePositions(superior, partner);
                MoveBetweenGroups(partner, *squadGroup, *superiorGroup);
                MoveBetweenGroups(superior, *superiorGroup, *squadGroup);
            } else {
                continue;
            }
            // Each exchange takes at least the squad off the list, which ensures the outer loop
            // ends: 12 units allow at most 12 exchanges.
            RemoveKeepingOrder(work, squad);
            RemoveKeepingOrder(work, superior);
            partner->UpdateCommandLink();
            if (InContact(partner))
                RemoveKeepingOrder(work, partner);
            // Ends the scan, so that links are refreshed and settled units dropped before another
            // pair is chosen.
            exchanged = true;
        }
    }
    battle_.UpdateAllUnits();
}
