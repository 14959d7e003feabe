// Snapshot events: a unit's visible state recorded at a step for the replay, and taken back.
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/Random.h"
#include "framework/Timing.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int kCasualtyShift = UnitSnapshotData::kCasualtyShift;
constexpr int kStatusShift = UnitSnapshotData::kStatusShift;
constexpr int kRemovedShift = UnitSnapshotData::kRemovedShift;
constexpr int kOrderShift = UnitSnapshotData::kOrderShift;
constexpr int kFlagShift = UnitSnapshotData::kFlagShift;

uint32_t Bits(uint32_t value, int shift, uint32_t mask)
{
    // Masking comes before the shift, so a value too large for its field loses its high bits but
    // cannot spill into its neighbours: 33 casualties under the mask 31 are kept as 1.
    return (value & mask) << shift;
}

uint32_t Field(uint32_t packed, int shift, uint32_t mask)
{
    // The inverse of Bits; it needs the same shift and mask that packed the value.
    return (packed >> shift) & mask;
}

bool MemberHidden(uint32_t state)
{
    return state == 3 || state == 4;
}

bool MemberGone(uint32_t state)
{
    return state == 8 || state == 9;
}

int32_t MemberCount(const Unit& unit)
{
    // Squads show three figures; every other unit one.
    return unit.kind == Unit::kInfantry && gInfantryTypeTable.Row(unit.typeIndex).category != 0 ? 3 : 1;
}

} // namespace

BattleEvent* Unit::SaveSnapshot()
{
    // Without a battle there is no event list to hold the snapshot, so callers must be ready for
    // null.
    if (!gBattle)
        return nullptr;
    BattleEvent* event = gBattle->AddEvent(0);
    event->kind = BattleEvent::EventUnitState;
    UnitSnapshotData& s = event->snapshot;
    // RestoreSnapshot takes 2 as absent and 0 as a return to the map; the 1 written here leaves
    // the active mark as it finds it.
    s.presence = active ? 1 : 2;
    s.unit = this;
    // The hide flag goes in as it stands: the replay must hide only the units told to hide.
    const uint8_t flags[9] = {immobilised, areaTarget, offMapFire,       keepTarget,     contactLost,
                              refound,     hide,       weaponKnockedOut, coverArcInForce};
    // Casualties have room for 0 to 31, the spotted level for 0 to 7 and the removed code for 0 to
    // 3. A unit without waypoints records order type 1.
    uint32_t packed =
        Bits(static_cast<uint32_t>(casualties), kCasualtyShift, 31) |
        Bits(static_cast<uint32_t>(spottedLevel), kStatusShift, 7) | Bits(removed, kRemovedShift, 3) |
        Bits(static_cast<uint32_t>(waypointCount > 0 ? waypoints[0].orderType : 1), kOrderShift, 31);
    // Each flag's place in the array is its bit number, so the list in RestoreSnapshot must keep
    // the same order or flags would come back as one another.
    for (int i = 0; i < 9; ++i)
        packed |= Bits(flags[i] ? 1u : 0u, kFlagShift + i, 1);
    s.packed = packed;
    s.target = target;
    s.stress = stress;
    s.x = x;
    s.y = y;
    s.elevation = GetElevation();
    s.heightAboveGround = heightAboveGround;
    s.facing = facing;
    s.speed = speed;
    s.turnSpeed = turnSpeed;
    s.aimTime = aimTime;
    // Kept as a whole number of fiftieths, cut toward zero: 1.23 becomes 61 and is restored as
    // 1.22.
    s.rate = static_cast<int16_t>(nextShotDelay * 50.0f);
    // The barrel angles are kept in steps of 0.005: 0.123 becomes 24 and comes back as 0.12.
    s.aimPair[0] = static_cast<int16_t>(barrelElevation * 200.0f);
    s.aimPair[1] = static_cast<int16_t>(wantedBarrelElevation * 200.0f);
    s.apparentX = lastKnownX;
    s.apparentY = lastKnownY;
    s.positionError[0] = positionErrorX;
    s.positionError[1] = positionErrorY;
    s.areaX = areaX;
    s.areaY = areaY;
    SaveTransportLinks(event);
    for (int i = 0; i < kAmmoTypes; ++i)
        s.ammunition[i] = ammunition[i];
    for (int i = MemberCount(*this) - 1; i >= 0; --i) {
        const uint32_t state = members[i].state;
        s.memberState[i] = static_cast<uint8_t>(state);
        if (MemberHidden(state)) {
            // The draw spreads the delay over roughly 280 to 700 ticks, so hidden figures do not
            // all change pose together.
            s.memberDelay[i] = static_cast<int16_t>(static_cast<float>(40 + RandomInt(61)) * 0.7f * 10.0f);
            s.memberByte[i] = 0;
        } else if (MemberGone(state)) {
            s.memberDelay[i] = 700;
            s.memberByte[i] = 0;
        } else {
            // The results start at 0 so that they hold a defined value whatever the chooser fills
            // in; the count is not recorded.
            int32_t variant = 0;
            int32_t duration = 0;
            int32_t count = 0;
            ChooseFigureAnimation(i, &variant, &duration, &count);
            s.memberDelay[i] = static_cast<int16_t>(duration);
            s.memberByte[i] = static_cast<uint8_t>(variant);
        }
    }
    return event;
}

void Unit::RestoreSnapshot(BattleEvent* event)
{
    if (!event)
        return;
    const UnitSnapshotData& s = event->snapshot;
    // A negative due step stands for no moment in the replay, so the countdown and both step
    // stamps are left alone.
    if (event->dueStep >= 0) {
        // The pose countdown runs on to the recorded step before the recorded state lands.
        if (secondCountdown != 0.0f)
            RunDownSecondCountdown(event->dueStep);
        timeStamp = static_cast<uint32_t>(event->dueStep);
        // The replay moves the unit on from the recorded state at the recorded step.
        lastStep = static_cast<uint32_t>(event->dueStep);
    }
    if (s.presence == 2) {
        active = 0;
    } else if (s.presence == 0) {
        active = 1;
        // A consumed crew snapshot (due step -2) brings the unit back without stamping it: a
        // negative step would read as an appearance some four billion steps away.
        if (event->dueStep >= 0)
            timeStamp = static_cast<uint32_t>(event->dueStep);
    }
    const uint32_t packed = s.packed;
    // The recorded values replace the present ones outright; nothing is added up, so restoring the
    // same snapshot again gives the same casualties.
    casualties = static_cast<int32_t>(Field(packed, kCasualtyShift, 31));
    spottedLevel = static_cast<int32_t>(Field(packed, kStatusShift, 7));
    removed = Field(packed, kRemovedShift, 3);
    // The order comes back into its own field; the waypoint list it was read from is not rebuilt.
    orderTypeField = static_cast<uint8_t>(Field(packed, kOrderShift, 31));
    uint8_t* flags[9] = {&immobilised, &areaTarget, &offMapFire,       &keepTarget,     &contactLost,
                         &refound,     &hide,       &weaponKnockedOut, &coverArcInForce};
    // Flags come back as 0 or 1, whatever non-zero value they held when saved.
    for (int i = 0; i < 9; ++i)
        *flags[i] = static_cast<uint8_t>(Field(packed, kFlagShift + i, 1));
    target = s.target;
    stress = s.stress;
    x = s.x;
    y = s.y;
    heightAboveGround = s.heightAboveGround;
    facing = s.facing;
    speed = s.speed;
    turnSpeed = s.turnSpeed;
    aimTime = s.aimTime;
    nextShotDelay = static_cast<float>(s.rate) * 0.02f;
    barrelElevation = static_cast<float>(s.aimPair[0]) * 0.005f;
    wantedBarrelElevation = static_cast<float>(s.aimPair[1]) * 0.005f;
    lastKnownX = s.apparentX;
    lastKnownY = s.apparentY;
    positionErrorX = s.positionError[0];
    positionErrorY = s.positionError[1];
    areaX = s.areaX;
    areaY = s.areaY;
    for (int i = 0; i < kAmmoTypes; ++i)
        ammunition[i] = s.ammunition[i];
    RestoreTransportLinks(event);
    for (int i = MemberCount(*this) - 1; i >= 0; --i) {
        // A figure already in the recorded state keeps its pose and timer, so repeated snapshots
        // do not restart its animation.
        if (members[i].state == s.memberState[i])
            continue;
        members[i].member = s.memberByte[i];
        members[i].state = s.memberState[i];
        // The recorded delay counts from the present tick, not from the time of recording: 700
        // makes the pose due 700 ticks from now. While the unit's stamp is still 0 the wait is a
        // single tick.
        const uint32_t wait = timeStamp > 0 ? static_cast<uint32_t>(s.memberDelay[i]) : 1u;
        members[i].poseTimer = TickCount() + wait;
        // A leading figure going to ground holds the unit's pose countdown for a while.
        if (i == 0 && MemberHidden(s.memberState[i]))
            secondCountdown = 2.5f;
    }
}
