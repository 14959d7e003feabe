// Infantry in danger of being run over, giving up to the enemy around it, and freed again by its
// own side.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryTallies.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Geometry.h"
#include "units/UnitDistance.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kStayOrder = 17;

// Two or more waypoints count as real orders whatever their types; a single one counts unless it
// is the stay order, type 17.
bool HasRealOrders(const Unit& unit)
{
    return unit.waypointCount > 1 || (unit.waypointCount == 1 && unit.waypoints[0].orderType != kStayOrder);
}

// Counts a weapon lost to the unit that took it, in both tallies.
void CreditWeapon(Unit& to, bool armed)
{
    InfantryTally::AddWeapon(to.killTally, armed);
    InfantryTally::AddWeapon(to.hitTally, armed);
}

} // namespace

// Returns the first unit in list order that passes every test, not the nearest. The vehicle this
// unit is about to board is passed over, so its approach does not send the men running.
Unit* InfantryUnit::FindRunOverThreat()
{
    if (!gBattle)
        return nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == this || !other->active || other == boardingVehicle || !other->IsArmored(0, 0))
            continue;
        const bool betweenStoreys = other->heightAboveGround > 0.0f && other->heightAboveGround < 1.0f;
        if (other->speed == 0.0f && !betweenStoreys)
            continue;
        // The reach first: whether the vehicle could drive onto this spot is worth asking only of
        // one near enough to run the unit over, and asking it leaves nothing that is read later
        // (its move speed's by-products are set afresh by the vehicle's own move before use).
        const float reach = std::fabs(other->speed) * 5.0f * 40.0f;
        // A speed of 0.5 in either direction gives a reach of 100, and a vehicle farther off than
        // that is dropped before the costlier test below.
        if (std::hypot(other->x - x, other->y - y) > reach)
            continue;
        if (!other->CanEnter(x, y, 1))
            continue;
        float bearing = other->RelativeBearingTo(x, y, false, true);
        // A reversing vehicle is dangerous behind it, so a bearing of 175 becomes 5 and falls
        // within the limit.
        if (other->speed < 0.0f)
            bearing = 180.0f - bearing;
        const float limit = other->side == side ? 7.0f : 10.0f;
        if (bearing <= limit)
            return other;
    }
    return nullptr;
}

// The order matters: dodge first, then bail out, then surrender, then liberation. The morale state
// is read once at the top, so stress added by the dodge does not change the value tested further
// down.
void InfantryUnit::CheckThreats()
{
    const int32_t m = GetMoraleState();
    if (IsSteady() && !IsPassenger(false) && heightAboveGround == 0.0f)
        if (Unit* threat = FindRunOverThreat())
            GetOutOfTheWay(threat, m);

    if (!active)
        return;
    const Battlefield* map = Battlefield::Current();
    const bool cellEffect = map && map->TestCellEffect(x, y, nullptr);
    // The unit bails out when the cell effect is present, unless it has real orders and a speed
    // class above 1. Without a map there is no effect and nobody bails out here.
    if (!((HasRealOrders(*this) && GetSpeedClass() > 1) || !cellEffect)) {
        BailOut();
        return;
    }
    if (!IsPassenger(false) && m > 2 && !captured && spottedLevel > 2 && removed != 2) {
        const SurrenderCount count = CountSurrender(m);
        // Retreat stands last in the test, so it is tried only when the balance is negative and a
        // capturer was found; if it succeeds, nobody surrenders.
        if (count.balance < 0.0f && count.capturer && !Retreat(false, false)) {
            if (!HasFiringWeapon(true, false)) {
                Surrender(count.capturer);
            } else {
                // The weapon is judged and credited before bailedOut is set and the crew team is
                // made. Surrender then follows only if CreateCrewTeam succeeds.
                CreditWeapon(*count.capturer, HasFiringWeapon(false, false));
                bailedOut = 1;
                if (CreateCrewTeam(false, false))
                    Surrender(count.capturer);
            }
        }
    }
    // A unit that surrendered just above is tested here in the same call. The check on gBattle
    // must stay in front, as OwnSideCanFree uses it unchecked.
    if (captured && gBattle && OwnSideCanFree())
        Liberate();
}

bool InfantryUnit::OwnSideCanFree()
{
    ObjectList& units = gBattle->UnitList();
    auto standsBy = [this](const Unit& other) {
        return &other != this && other.active && other.kind != kFortification && other.kind != kAircraft;
    };
    // Each friend close enough to see the prisoners has its own chance of reaching them: the more
    // friends about, the sooner they are freed.
    bool friendReaches = false;
    // Each friend that qualifies has one chance in six, so three of them succeed about 42 times in
    // 100.
    for (int i = 0; i < units.Count() && !friendReaches; ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (standsBy(*other) && other->side == side && UnitDistance3D(*this, *other) <= 30.0f &&
            other->CanSeeUnit(this, nullptr) && RandomInt(6) == 0)
            friendReaches = true;
    }
    if (!friendReaches)
        return false;
    bool enemyWatching = false;
    for (int i = 0; i < units.Count() && !enemyWatching; ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (!standsBy(*other) || other->side == side)
            continue;
        const float d = UnitDistance3D(*this, *other);
        // Within 30 an enemy counts as watching even if it cannot see the prisoners; from there to
        // 60 it must see them.
        if (d <= 30.0f || (d <= 60.0f && other->CanSeeUnit(this, nullptr)))
            enemyWatching = true;
    }
    // With an enemy watching, the balance must favour the prisoners. The value 7 matches none of
    // the morale multipliers in CountSurrender, so the divisor is not raised.
    return !enemyWatching || CountSurrender(7).balance > 0.0f;
}

// Undoes the captured state but does not itself give back the ammunition and charges that
// Surrender set to zero.
void InfantryUnit::Liberate()
{
    commandDelay = 0.0f;
    waypointCount = 0;
    captured = 0;
    freed = 1;
    nextShotDelay = 0.0f;
    hide = 0;
    spottedLevel = 5;
    ReactToFire(true, false, 0.0f, 0.0f, false);
    // Comes after ReactToFire, so the freed unit starts without stress whatever that call did.
    SetStress(0.0f, false);
    gUnitChanged = 1;
}

void InfantryUnit::GetOutOfTheWay(Unit* threat, int32_t m)
{
    if (GetSpeedClass() < 2) {
        // A gun that cannot be moved is lost under the tracks; its crew gets away on foot.
        if (threat->side != side && HasFiringWeapon(true, false)) {
            CreditWeapon(*threat, HasFiringWeapon(false, false));
            bailedOut = 1;
            CreateCrewTeam(false, false);
        }
        return;
    }
    const Battlefield* map = Battlefield::Current();
    float px = x;
    float py = y;
    bool counted = false;
    bool enterable = false;
    for (int tries = 0; tries < 30; ++tries) {
        // The men go 45 to 90 degrees to either side of the vehicle's facing. With a facing of 0
        // and a turn of 60, the point lies 6 along x and about 10.4 along y.
        const float turn = kPi / 4.0f + RandomFloat(kPi / 4.0f);
        const float a = threat->facing * 0.0174533f + (RandomInt(2) == 0 ? turn : -turn);
        px = x + 12.0f * std::cos(a);
        py = y + 12.0f * std::sin(a);
        const bool onMap =
            map && px >= 0.0f && py >= 0.0f && px < map->WidthMetres() && py < map->HeightMetres();
        enterable = onMap && CanEnter(px, py, 1);
        // Men jumping clear of a tank make for broken ground (holes, trenches, woods, buildings)
        // where it will not follow; only after twenty misses will any place they may stand do.
        if ((map && map->MoveClassAt(px, py, false) != 0) || tries > 20) {
            // Tries 21 to 29 take any point that can be entered, so if the loop runs out,
            // enterable is false.
            if (enterable) {
                counted = true;
                break;
            }
        }
    }
    // Stress is raised to 420 but never lowered to it. At state 3 this happens only when no place
    // was found.
    if (m > 3 || (m > 2 && !counted))
        if (stress < 420.0f)
            SetStress(420.0f, false);
    // Past this point the map is known to exist, since enterable needs it.
    if (!enterable)
        return;
    // The dodge goes in front of the existing route. A route of 50 loses its last waypoint, so
    // index 49 is the highest written; copying from the back keeps entries from being overwritten.
    const int32_t kept = std::min(waypointCount, 49);
    for (int32_t i = kept; i > 0; --i)
        waypoints[i] = waypoints[i - 1];
    waypointCount = kept + 1;
    Waypoint& w = waypoints[0];
    w = Waypoint{};
    w.x = px;
    w.y = py;
    w.height = static_cast<float>(map->GroundHeight(px, py));
    w.orderType = GetBoardingOrderType();
    w.plotState = 1;
    commandDelay = 0.0f;
    gUnitChanged = 1;
}

// The balance starts at the unit's own men, gains nearby friends and loses enemy strength over the
// divisor. Level 2 at state 3 with factor 1 gives 3 * 2 * 1.25 = 7.5; having a parent vehicle cuts
// that to 1.5, so enemies weigh five times as much.
InfantryUnit::SurrenderCount InfantryUnit::CountSurrender(int32_t k)
{
    SurrenderCount count;
    count.balance = static_cast<float>(GetRemainingMen());
    float divisor = static_cast<float>(GetLevelFor(0)) * 0.5f + 2.0f;
    if (parentVehicle)
        divisor *= 0.2f;
    divisor *= k == 3 ? 2.0f : (k == 4 ? 1.66f : (k == 5 ? 1.33f : 1.0f));
    // A side that never gives up counts as one that gives up the least.
    float factor = gBattle ? gBattle->sideSurrenderFactor[SideNumberOf(side)] : 1.0f;
    if (!(factor > 0.0f))
        factor = 1.0f;
    divisor *= factor * 1.25f;
    if (!(divisor > 0.0f))
        divisor = 1.0f;
    count.divisor = divisor;
    if (!gBattle)
        return count;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == this || !other->active || other->kind == kFortification || other->kind == kAircraft ||
            other->IsCaptured())
            continue;
        float strength = 0.0f;
        if (other->kind == kVehicle) {
            const bool armed = other->HasWeapon(other->side != side ? 1 : 0);
            strength = armed ? (other->IsArmored(0, 0) ? 40.0f : 20.0f) : 5.0f;
        } else {
            strength = static_cast<float>(other->GetRemainingMen());
        }
        const float d = UnitDistance3D(*this, *other);
        if (other->side == side) {
            if (d <= 100.0f)
                count.balance += other->IsEffective() ? strength : strength * 0.5f;
            continue;
        }
        const bool targetsUs = other->target == this;
        // An enemy at 100 that targets this unit is weighed as if at 33, so its strength is
        // multiplied by (75 - 33) / 70 = 0.6.
        const float weighted = targetsUs || captured ? d * 0.33f : d;
        if (weighted >= 75.0f || !other->IsEffective() || !other->CanSeeUnit(this, nullptr))
            continue;
        if (weighted > 5.0f)
            strength *= (75.0f - weighted) / 70.0f;
        count.balance -= strength / divisor;
        // Infantry replaces any capturer found earlier, while other kinds only fill an empty
        // place. The balance can be negative with no capturer, and then CheckThreats does not go
        // on to surrender.
        if (targetsUs && weighted <= 40.0f + RandomFloat(10.0f) &&
            (other->kind == kInfantry || !count.capturer))
            count.capturer = other;
    }
    return count;
}

void InfantryUnit::Surrender(Unit* capturer)
{
    waypointCount = 0;
    commandDelay = 0.0f;
    headquarters = nullptr;
    ClearTarget(true, false);
    ClearCoverArc();
    spottedLevel = 5;
    captured = 1;
    freed = 0;
    nextShotDelay = 0.0f;
    aimTime = 0.0f;
    SetStress(0.0f, false);
    antitankCount = 0;
    explosiveCount = 0;
    assaultLevel = 0;
    onSkis = 0;
    boardingVehicle = nullptr;
    for (uint16_t& count : ammunition)
        count = 0;
    DetachFromAttackers(false, false);
    // This chooses the order and figure animation afresh, so it must follow the clearing of
    // waypointCount and onSkis.
    DropBlockedWaypoints();
    if (capturer) {
        InfantryTally::AddPrisoners(capturer->killTally, GetRemainingMen());
        InfantryTally::AddPrisoners(capturer->hitTally, GetRemainingMen());
        RollVoiceSound(30, 100, 0.0f, 1.5f);
        if (capturer->kind == kInfantry)
            capturer->RollVoiceSound(29, 80, 0.0f, 1.5f);
    }
    gUnitChanged = 1;
}
