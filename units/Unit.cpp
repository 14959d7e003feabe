/*
 * Carries a unit through construction, placing, resetting, the turn-start copy and leaving the
 * battle. Initialise and ResetState give fields their starting values, and SaveTurnStartState
 * copies the current orders into the turnStart fields. RemoveFromBattle marks and deactivates the
 * unit, then has DetachFromAttackers walk the battle's unit list so that others let go of it. The
 * counters are drawn from the shared random generator, so the order of draws matters.
 */
#include "units/Unit.h"

#include <atomic>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "units/orders/FloorQuestion.h"

bool gDetachVoiceFlag = false;
bool gDetachKeepAircraftFlag = false;
bool gUnitPanelRedraw = false;

namespace {
int32_t gVehiclesAlive = 0;
std::atomic<uint64_t> gUnitsMade{0};
} // namespace

Unit::Unit(int32_t unitKind) : kind(unitKind), countedAsVehicle_(unitKind == kVehicle)
{
    if (countedAsVehicle_)
        ++gVehiclesAlive;
    gUnitsMade.fetch_add(1, std::memory_order_relaxed);
    // Rolled last first, so that the order of draws matches on every machine.
    for (int i = 2; i >= 0; --i)
        counters[i] = static_cast<uint16_t>(RandomInt(12) + 2);
}

Unit::~Unit()
{
    // Goes by the flag fixed at construction, not by the public kind field, so that each count up
    // is matched by one down.
    if (countedAsVehicle_)
        --gVehiclesAlive;
    FloorQuestion::Forget(this);
    // Sounds that follow the unit would otherwise ask a deleted unit where it is.
    if (Battlefield* map = Battlefield::Current())
        map->DropUnitSounds(this);
    DeleteAndNull(ownedObject);
    Unit::ReleaseHandles();
    DeleteAndNull(ownName);
}

int32_t Unit::VehiclesAlive()
{
    return gVehiclesAlive;
}

uint64_t Unit::UnitsMade()
{
    return gUnitsMade.load(std::memory_order_relaxed);
}

// Nulls each pointer after its delete, so a second call finds nothing left to free.
void Unit::ReleaseHandles()
{
    for (auto& row : ownedBlocks)
        for (uint8_t*& block : row) {
            delete[] block;
            block = nullptr;
        }
    for (uint8_t*& block : moreBlocks) {
        delete[] block;
        block = nullptr;
    }
}

void Unit::Initialise(float px, float py, float newFacing, int32_t newForceIndex, int32_t newQuality)
{
    smallField = 0;
    threat = 0.0f;
    exitFlag = 0;
    x = px;
    y = py;
    facing = newFacing;
    forceIndex = newForceIndex;
    quality = newQuality;
    side = SideByte(GetNationCode() < 5 ? 1 : 0);

    linkedUnit = target = orderedTarget = headquarters = nullptr;
    removed = 0;
    waypointCount = 0;
    speed = turnSpeed = nextShotDelay = heightAboveGround = 0.0f;
    soundTimer = fireFlash = spotTimer = 0;
    spottingPhase = 0;
    pauseCount = 0;
    commandDelay = turnStartDelay = 0.0f;
    immobilised = 0;
    casualties = 0;
    stress = 0.0f;
    aimCounter = 0;
    smokeFire = 0;
    spottedLevel = 0;
    contactLost = refound = 0;
    hide = 0;
    roundKind = 0;
    areaTarget = 0;
    active = 1;

    // Filled before the hold test, so a held unit still gets its ammunition.
    GetAmmoLoadout(ammunition, ammoExtra, GetSupportRoundKind());
    if (hold)
        return;
    ResetAim();
    RollDelay();
    RefreshPeriodIndex();
    PrepareTurn();
}

void Unit::InitialiseForType()
{
    if (gBattle && gBattle->GetBattlefield())
        gBattle->GetBattlefield()->LoadUnitPictures(GetNationCode());
    if (kind == kFortification || kind == kAircraft)
        return;
    RollCountersFromSeed(nameCode, formationWord);
}

// Only the sum counts: name code 3 with word 10 and name code 4 with word 9 both seed 13 and roll
// alike. The shared generator then runs on from this seed, which also fixes the draws that follow.
void Unit::RollCountersFromSeed(uint32_t seedNameCode, uint32_t seedFormationWord)
{
    // The shared generator is re-seeded so that every machine rolls the same counters for the
    // same unit, whatever was drawn before.
    SeedRandom(seedNameCode + seedFormationWord);
    for (int i = 2; i >= 0; --i)
        counters[i] = static_cast<uint16_t>(RandomInt(10) + 2);
}

// Unlike Initialise, this does not itself set place, facing, quality, ammunition or the active and
// removed marks.
void Unit::ResetState()
{
    keepTarget = 0;
    holdFire = 0;
    lastMovedStep = 0;
    firePressure = 0;
    lastStep = 0;
    timeStamp = kNoTimeStamp;
    secondCountdown = 0.0f;
    for (MemberRecord& member : members)
        member = MemberRecord();
    hide = 0;
    // A unit that can move, or infantry with no weapon to fire, starts unseen again; the rest keep
    // the level they had.
    if (CanMoveNow() || (kind == kInfantry && !HasFiringWeapon(false, false)))
        spottedLevel = 0;
    waypointCount = 0;
    target = turnStartTarget = orderedTarget = nullptr;
    areaTarget = 0;
    speed = turnSpeed = nextShotDelay = 0.0f;
    soundTimer = fireFlash = spotTimer = 0;
    spottingPhase = 0;
    pauseCount = 0;
    commandDelay = 0.0f;
    stress = 0.0f;
    aimCounter = 0;
    smokeFire = 0;
    contactLost = refound = 0;
    spotterCallIdle = 1;
    spotterCallActive = 0;
    aimTime = 0.0f;
    ResetAim();
    RollDelay();
    UpdateCasualtyCount();
}

void Unit::SaveTurnStartState()
{
    // Runs first so that the copy below is taken from the path after this clean-up.
    DropBlockedWaypoints();
    secondCountdown = 0.0f;
    turnStartDelay = commandDelay;
    // The target's own present byte decides: a knocked-out vehicle that its kind still counts as
    // standing on the field is no target to carry into the new turn unless it was taken on while
    // absent.
    if (target && !target->active && !keepTarget)
        target = nullptr;
    turnStartTarget = target;
    turnStartAimCounter = static_cast<uint8_t>(aimCounter & 0xFF);
    turnStartAreaTarget = areaTarget;
    turnStartAreaX = areaX;
    turnStartAreaY = areaY;
    turnStartSmokeFire = smokeFire;
    // Copies every slot, not just the first waypointCount, so entries past the count can be old
    // points.
    for (int i = 0; i < kMaxWaypoints; ++i) {
        turnStartWaypoints[i].x = waypoints[i].x;
        turnStartWaypoints[i].y = waypoints[i].y;
        turnStartWaypoints[i].upperFloor = waypoints[i].upperFloor;
    }
    // Terrain types below 45 hold no height: on type 44 the unit drops to the ground, on 45 it
    // stays up.
    if (heightAboveGround > 0.0f && GetTerrainType() < 45)
        heightAboveGround = 0.0f;
}

bool Unit::ClearTargets()
{
    target = orderedTarget = turnStartTarget = nullptr;
    holdFire = 0;
    steadiness = 0;
    setupZone = side.IsAxis() ? 4 : 1;
    headquarters = nullptr;
    coverArcSet = coverArcInForce = coverArcToEdge = 0;
    arcX1 = arcX2 = arcY1 = arcY2 = 0.0f;
    if (linkedUnit && !(linkedUnit->active && !linkedUnit->removed && !linkedUnit->IsCaptured()))
        linkedUnit = nullptr;
    return false;
}

void Unit::DetachFromAttackers(bool flagA, bool flagB)
{
    if (!gBattle)
        return;
    gDetachVoiceFlag = flagA;
    gDetachKeepAircraftFlag = flagB;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* visitor = static_cast<Unit*>(units.GetAt(i));
        if (visitor->target == this) {
            // With flagB false an aircraft keeps its current target and loses only the turn-start
            // link; RemoveFromBattle passes true, so aircraft let go too.
            if (!gDetachKeepAircraftFlag && visitor->kind == kAircraft) {
                if (visitor->turnStartTarget == this)
                    visitor->turnStartTarget = nullptr;
            } else {
                if (gDetachVoiceFlag && visitor->kind == kInfantry)
                    visitor->RollVoiceSound(14, 35, 0.0f, 1.5f);
                visitor->ClearTarget(false, true);
                visitor->pendingChange = 1;
            }
        }
        // Also catches a unit that has changed targets since the turn began and would otherwise
        // keep a link to this one.
        if (visitor->turnStartTarget == this)
            visitor->turnStartTarget = nullptr;
    }
}

void Unit::RemoveFromBattle()
{
    // 1 is plain removal; it becomes 2 below when an uncaptured unit with exitFlag set stands at
    // its own side's exit. Without the flag it stays 1 even there.
    removed = 1;
    const bool sideZero = side.IsAxis();
    if (!IsCaptured()) {
        if (exitFlag && gBattle && gBattle->IsExitPoint(x, y, sideZero))
            removed = 2;
    } else if (!(gBattle && gBattle->IsExitPoint(x, y, !sideZero))) {
        // Prisoners not led out through the captor's own exit stay lost to their side for good.
        if (auto* prisoners = dynamic_cast<InfantryUnit*>(this)) {
            prisoners->captured = 1;
            prisoners->freed = 0;
        }
    }
    if (gBattle && gBattle->selectedUnit == this)
        gBattle->SelectUnit(nullptr);
    waypointCount = 0;
    speed = 0.0f;
    // Saved and put back so that the losses at this moment stand whatever Deactivate does to the
    // count.
    const int32_t kept = casualties;
    Deactivate();
    casualties = kept;
    pendingChange = 0;
    spottedLevel = 0;
    gUnitPanelRedraw = true;
    DetachFromAttackers(false, true);
}

namespace {
bool OnMap(const Battlefield& map, float px, float py)
{
    // The far edge is outside: on a map 1000 m wide, x = 999 is on it and x = 1000 is not.
    return px >= 0.0f && px < map.WidthMetres() && py >= 0.0f && py < map.HeightMetres();
}

// With a draw of 20, -5 becomes 30, and 1200 on an extent of 1000 becomes 970. A value already
// inside comes back unchanged, with no draw.
float PullInside(float value, float extent)
{
    if (value < 0.0f)
        return RandomFloat(50.0f) + 10.0f;
    if (value >= extent)
        return extent - (RandomFloat(50.0f) + 10.0f);
    return value;
}
} // namespace

bool Unit::BringOntoMap()
{
    if (removed || IsPassenger(false))
        return true;
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return false;
    const bool mobile = active && CanMoveNow();
    // Units carried over from an operation's last battle are spread out again near where they were.
    if (mobile && gOperation && gOperation->BattleNumber() > 1 && OnMap(*map, x, y))
        PlaceNearPoint(x, y, gOperation->setupField == 0, false);
    if (OnMap(*map, x, y))
        return true;
    if (!mobile)
        return false;
    x = PullInside(x, map->WidthMetres());
    y = PullInside(y, map->HeightMetres());
    // A random walk: each try starts from the last spot and shifts it by about 20 m at most along
    // each axis, so the unit can wander well away from blocked ground.
    for (int tries = 0; tries < 1000 && !CanEnter(x, y, 1); ++tries) {
        float px = 0.0f;
        float py = 0.0f;
        bool found = false;
        for (int draw = 0; draw < 100 && !found; ++draw) {
            px = x + RandomFloat(40.0f) - 20.0f;
            py = y + RandomFloat(40.0f) - 20.0f;
            found = OnMap(*map, px, py);
        }
        if (!found)
            break;
        x = px;
        y = py;
    }
    // Tested again because the loop also ends when the tries run out or no draw lands on the map;
    // x and y then keep the last spot although the answer is false.
    if (!OnMap(*map, x, y) || !CanEnter(x, y, 1))
        return false;
    MovePassengers();
    StopMotion(true);
    return true;
}
