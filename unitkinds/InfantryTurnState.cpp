// Between turns and around the action phase: the spotter's barrage record, the unit's action and
// its figures' animation, casualties of a squad split in two, arrival with a parent vehicle,
// hiding and fighting strength.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleQueries.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/Timing.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr uint32_t kOnField = 100000;
constexpr int32_t kCarriedAnimation = 2;
constexpr int32_t kAnimationCodes = 12;
constexpr int32_t kPoseValues = 21;
// The share of its men a squad must keep to show three figures.
constexpr float kThreeFigureShare = 0.7f;

// One animation: its key frames, each with a duration and a key pose of 21 values.
struct Animation {
    int32_t frames;
    int32_t durations[4];
    // Amplitude and rate of the swing that the key poses trace.
    float swing;
    float lift;
};

// The animations of the figure sets by code: 0 standing, 1 walking, 2 running (the pace of the
// quick orders on foot: assault, advance, fast, withdraw), 3 crawling, 4 running, 5 kneeling,
// 6 firing, 7 throwing, 8 lying, 9 serving a gun, 10 skiing, 11 hit.
constexpr Animation kAnimations[kAnimationCodes] = {
    {2, {900, 900, 0, 0}, 2.0f, 0.0f},      {4, {250, 250, 250, 250}, 20.0f, 3.0f},
    {4, {180, 180, 180, 180}, 30.0f, 5.0f}, {4, {400, 400, 400, 400}, 12.0f, 1.0f},
    {4, {150, 150, 150, 150}, 35.0f, 6.0f}, {2, {1000, 1000, 0, 0}, 3.0f, 0.0f},
    {3, {120, 200, 300, 0}, 8.0f, 2.0f},    {3, {200, 150, 400, 0}, 40.0f, 4.0f},
    {2, {1500, 1500, 0, 0}, 1.0f, 0.0f},    {4, {300, 300, 300, 300}, 10.0f, 1.0f},
    {4, {300, 300, 300, 300}, 25.0f, 2.0f}, {3, {150, 300, 600, 0}, 50.0f, 8.0f},
};
// Men riding a vehicle: they take the running code too, and sit still however their carrier
// moves.
constexpr Animation kRiding = {2, {1200, 1200, 0, 0}, 0.0f, 0.0f};

// The key pose of a frame: the joints swing about a standing man's rest angles, the sets (figure
// kinds, captured, freed, inactive) holding the arms a little differently.
float KeyPoseValue(int32_t set, const Animation& a, int32_t frame, int32_t value)
{
    // Rest angles in the pose's field order: legs straight, arms hanging a little forward and
    // bent at the elbow, the weapon held across the body.
    static constexpr float kRest[kPoseValues] = {0,  0,   0,  0,  0,  0, 10, 15, -20, 40, 10,
                                                 15, -20, 60, 30, 90, 0, 0,  0,  0,   0};
    // Which fields swing while the figure moves: hips, knees and shoulders.
    static constexpr float kSwing[kPoseValues] = {0,     0, 1,    -0.8f, -1, 0.8f, 0, 0.6f, 0, 0.3f, 0,
                                                  -0.6f, 0, 0.3f, 0,     0,  0,    0, 0,    0, 0};
    const float phase = static_cast<float>(frame) / static_cast<float>(a.frames) * 6.2831853f;
    const float setBend = value == 9 || value == 13 ? static_cast<float>(set % 4) * 5.0f : 0.0f;
    const float swing = kSwing[value] * a.swing * std::sin(phase);
    const float lift = value == 2 || value == 4 ? a.lift * std::cos(phase) : 0.0f;
    return kRest[value] + setBend + swing + lift;
}

} // namespace

int32_t InfantryUnit::UpdateCasualtyCount()
{
    if (casualties == 0)
        return recordedCasualties;
    if (!splitPartner) {
        recordedCasualties = static_cast<int16_t>(casualties);
    } else {
        const int32_t v = casualties + splitPartner->casualties - GetStartingMen();
        if (v > 0)
            recordedCasualties = static_cast<int16_t>(v);
    }
    return recordedCasualties;
}

namespace {

// Dead, taken off the map or taken prisoner.
bool OutOfTheFight(Unit* unit)
{
    return !unit->active || unit->removed || unit->IsCaptured();
}

} // namespace

bool InfantryUnit::ClearTargets()
{
    const bool kept = Unit::ClearTargets();
    if (splitPartner && OutOfTheFight(splitPartner)) {
        if (splitPartner->splitPartner == this)
            splitPartner->splitPartner = nullptr;
        splitPartner = nullptr;
    }
    // Men still inside their vehicle (not active) stay with it; men who got out of a vehicle that
    // is lost fight on on foot.
    if (gOperation && parentVehicle && active && OutOfTheFight(parentVehicle))
        parentVehicle = nullptr;
    return kept;
}

int32_t InfantryUnit::GetStartingMenShare(bool subtractReported)
{
    const int32_t men = GetStartingMen();
    const int32_t reported = subtractReported ? recordedCasualties : 0;
    if (!splitPartner)
        return men - reported;
    if (isLargerHalf)
        return (men + 1) / 2 - (reported + 1) / 2;
    return men / 2 - reported / 2;
}

int32_t InfantryUnit::GetUnreportedCasualties()
{
    return GetNewCasualties();
}

int32_t InfantryUnit::GetNewCasualties()
{
    if (parentVehicle && parentVehicle->GetUnreportedCasualties() != 0)
        return -GetRemainingMen();
    int32_t share = recordedCasualties;
    if (splitPartner) {
        const int32_t men = GetStartingMen();
        share =
            isLargerHalf ? men / 2 + recordedCasualties / 2 : (men + 1) / 2 + (recordedCasualties + 1) / 2;
    }
    return std::max(casualties - share, 0);
}

void InfantryUnit::ReturnWounded(bool randomise)
{
    if (!active || parentVehicle)
        return;
    const int32_t n = GetNewCasualties();
    if (n < 0)
        return;
    int32_t k =
        randomise ? static_cast<int32_t>(std::lround(RandomFloat(0.4f) * static_cast<float>(n) + 0.49f)) : 0;
    bool immobilisable = false;
    bool kindOne = false;
    if (GetCrewLossRules(&immobilisable, &kindOne) && immobilisable && !splitPartner) {
        k = std::max(k, casualties - 2);
        if (!kindOne)
            k = std::max(k, 2 - GetRemainingMen());
    }
    if (k <= 0)
        return;
    const int32_t before = casualties;
    casualties -= k;
    if (splitPartner)
        casualties = std::max(casualties, Type().men / 2);
    casualties = std::max(casualties, 0);
    const InfantryTypeRecord& type = Type();
    if (!type.countsFollowMen)
        return;
    const int32_t back = before - casualties;
    int32_t missing = 0;
    for (int s = 0; s < kMemberSlots; ++s)
        missing += std::max(type.slotMax[s] - memberCounts[s], 0);
    for (int man = 0; man < back && missing > 0; ++man, --missing) {
        int32_t r = RandomInt(missing);
        for (int s = kMemberSlots - 1; s >= 0; --s) {
            r -= std::max(type.slotMax[s] - memberCounts[s], 0);
            if (r < 0) {
                ++memberCounts[s];
                break;
            }
        }
    }
}

void InfantryUnit::SaveTurnStartState()
{
    Unit::SaveTurnStartState();
    if (IsArtillerySpotter()) {
        if (areaTarget) {
            turnStartBarrage[0] = areaX;
            turnStartBarrage[1] = areaY;
            turnStartBarrage[2] = aimTime;
            turnStartBarrage[3] = spotterMarkX;
            turnStartBarrage[4] = spotterMarkY;
            turnStartBarrageFlags[0] = offMapFire;
            turnStartBarrageFlags[1] = spotterCallActive;
        } else {
            std::fill(std::begin(turnStartBarrage), std::end(turnStartBarrage), kNoBarrage);
            turnStartBarrageFlags[0] = turnStartBarrageFlags[1] = 0;
        }
    }
    figureSeed = RandomInt(32767);
    if (RandomInt(2) == 0)
        figureSeed = -figureSeed;
}

bool InfantryUnit::IsInBarrageArea(float px, float py, bool* exact)
{
    const float dx = turnStartBarrage[0] - px;
    const float dy = turnStartBarrage[1] - py;
    if (exact) {
        *exact = dx == 0.0f && dy == 0.0f;
        if (*exact)
            return true;
    }
    if (dx * dx + dy * dy >= 10000.0f)
        return false;
    // Fire is adjusted onto the new point by watching where it falls there.
    return CanSeePoint(px, py);
}

void InfantryUnit::StartFigureAnimation(int32_t member, int32_t* variant, int32_t* duration, int32_t* count)
{
    ChooseFigureAnimation(member, variant, duration, count);
}

void InfantryUnit::RestartFigure(int32_t k)
{
    int32_t variant = 0;
    int32_t duration = 0;
    int32_t count = 0;
    StartFigureAnimation(k, &variant, &duration, &count);
    // The figure takes up the chosen variant as its frame, and its next key comes the chosen
    // wait after now: the wait is a span, the key time a reading of the clock.
    members[k].member = static_cast<uint32_t>(variant);
    members[k].poseTimer = TickCount() + static_cast<uint32_t>(std::max(duration, 0));
}

void InfantryUnit::DropBlockedWaypoints()
{
    ChooseActionAndAnimation();
}

void InfantryUnit::ChooseActionAndAnimation()
{
    int32_t code = kCarriedAnimation;
    if (!IsPassenger(false)) {
        if (!CanMoveNow() && waypointCount > 0 && waypoints[0].orderType != kHaltOrderType)
            waypointCount = 0;
        orderType = static_cast<uint32_t>(ChooseAction(0));
        const OrderTypeRecord& order = CurrentOrder();
        code = static_cast<int32_t>(onSkis ? order.skiAnimation : order.walkAnimation);
    }
    const int32_t figures = IsSplittableSquad() ? kFigures : 1;
    for (int k = 0; k < figures; ++k) {
        if (static_cast<int32_t>(members[k].state) == code)
            continue;
        members[k].state = static_cast<uint32_t>(code);
        RestartFigure(k);
    }
}

bool InfantryUnit::IsIdleOrder(bool flag)
{
    if (orderType != 0)
        return false;
    if (hide)
        return true;
    return !flag;
}

bool InfantryUnit::CanBearOnPoint(float px, float py)
{
    if (IsSteady())
        return true;
    return IsWithinBearing(facing, 45.0f, px, py);
}

bool InfantryUnit::IsHiding()
{
    return hiding && !IsPassenger(false) && hide != 0;
}

bool InfantryUnit::IsActiveOrSpotter()
{
    return CanBeActive();
}

bool InfantryUnit::CanBeActive()
{
    if (GetWeaponKind() == 4)
        return spottedLevel >= 3 && IsActive();
    return Unit::IsActiveOrSpotter();
}

bool InfantryUnit::ArrivesWithParent()
{
    if (active || !parentVehicle)
        return false;
    if (parentVehicle->active)
        return true;
    // Asked while the minute is played back: the replay's step, not the computation's clock,
    // which has run past the end of the phase by then.
    return timeStamp != kNoTimeStamp && timeStamp >= kOnField &&
           CurrentReplayStep() <= static_cast<int32_t>(timeStamp - kOnField);
}

float InfantryUnit::GetFightingStrength()
{
    int32_t m = GetRemainingMen();
    if (parentVehicle)
        m = std::min(m, 1);
    const int32_t morale = GetMoraleState();
    if (morale >= 6)
        return 0.0f;
    if (morale == 5 || fireState)
        return static_cast<float>(m / 2);
    return static_cast<float>(m);
}

void InfantryUnit::IssueOrder(float px, float py, int32_t orderCode, Unit* orderUnit, bool skipBuildingPrompt,
                              bool replaceFirst, bool computeDelay, bool newOrder)
{
    constexpr int32_t kPlainMove = 20;
    if (gBattle && gBattle->commandCheck && !IsCommandAllowed(orderCode))
        orderCode = kPlainMove;
    const bool boardingOrder = orderCode == 20 || orderCode == 21 || orderCode == 22 || orderCode == 23 ||
                               orderCode == 30 || orderCode == 31;
    if (orderUnit && boardingOrder) {
        // Boarding: one leg, from where the unit is seen to stand.
        if (waypointCount > 1)
            waypointCount = 1;
        float ax = x;
        float ay = y;
        float ah = 0.0f;
        GetApparentPosition(&ax, &ay, &ah);
        const float ox = x;
        const float oy = y;
        x = ax;
        y = ay;
        Unit::IssueOrder(px, py, orderCode, orderUnit, skipBuildingPrompt, replaceFirst, computeDelay,
                         newOrder);
        x = ox;
        y = oy;
    } else {
        orderUnit = nullptr;
        Unit::IssueOrder(px, py, orderCode, orderUnit, skipBuildingPrompt, replaceFirst, computeDelay,
                         newOrder);
    }
    boardingVehicle = waypointCount > 0 ? orderUnit : nullptr;
}

void InfantryUnit::SaveTransportLinks(BattleEvent* record)
{
    if (!record)
        return;
    record->snapshot.linkedUnit = headquarters;
    record->snapshot.links[0] = carrier;
    record->snapshot.links[1] = boardingVehicle;
}

void InfantryUnit::RestoreTransportLinks(BattleEvent* record)
{
    if (!record)
        return;
    headquarters = record->snapshot.linkedUnit;
    carrier = record->snapshot.links[0];
    boardingVehicle = record->snapshot.links[1];
}

void InfantryUnit::EndActionPhase()
{
    if (timeStamp >= kOnField || timeStamp == kNoTimeStamp)
        return;
    const uint32_t entry = timeStamp;
    EnterBattle();
    if (BattleEvent* snapshot = SaveSnapshot()) {
        const int32_t base = gBattle ? gBattle->stepClock : 0;
        snapshot->dueStep =
            static_cast<int16_t>(snapshot->dueStep + static_cast<int32_t>(entry % kOnField) - base);
    }
    pendingChange = 0;
}

void InfantryUnit::PrepareTurn()
{
    AnimateFigures();
}

uint32_t InfantryUnit::GetFigureKind(int32_t slot, int32_t level)
{
    const InfantryTypeRecord& type = Type();
    const int32_t s = std::clamp(slot, 0, 2);
    uint32_t code = type.figureKind[s];
    if (code == 10 && level < 4)
        code = 9;
    switch (level) {
    case 1:
        return 0;
    case 2:
        return HasFiringWeapon(false, false) ? 9 : 0;
    case 3: {
        int32_t weapon = kNoWeapon;
        if (GetWeapon(&weapon, nullptr, 0) < 2 && weapon == kNoWeapon)
            return 0;
        return code;
    }
    default:
        return code;
    }
}

uint32_t InfantryUnit::GetFigureKindSeen(int32_t slot)
{
    return GetFigureKind(slot, GetVisibleStatus(false));
}

int32_t InfantryUnit::CountFigureItems(uint32_t figureKind)
{
    if (active) {
        if (!IsSplittableSquad())
            return 1;
        if (figureKind == 4)
            return 3;
        if (figureKind < 5)
            return 1;
        const int32_t starting = GetStartingMen();
        const int32_t remaining = GetRemainingMen();
        if (starting > 0 && static_cast<float>(remaining) / static_cast<float>(starting) >= kThreeFigureShare)
            return 3;
        return remaining < 4 ? 1 : 2;
    }
    if (ArrivesWithParent())
        return 0;
    const int32_t k = GetWeaponKind();
    if (k != 2 && k != 3 && k != 4)
        return 1;
    if (!gBattle)
        return 1;
    // A gun whose crew has gone off as a team of its own stands empty: its men are drawn with
    // the crew, which names the gun as the unit it belongs to.
    ObjectList& units = gBattle->UnitList();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == this || !other->active || other->kind != kInfantry)
            continue;
        if (static_cast<InfantryUnit*>(other)->parentVehicle == this)
            return 0;
    }
    return 1;
}

int32_t InfantryUnit::CountFigureItemsSeen()
{
    return CountFigureItems(GetFigureKindSeen(0));
}

void InfantryUnit::AnimateFigures()
{
    if (gBattle && gBattle->holdFlag)
        return;
    const int32_t figures = std::min(CountFigureItemsSeen(), kFigures);
    const uint32_t now = TickCount();
    const bool carried = IsPassenger(false);
    for (int k = 0; k < figures; ++k) {
        int32_t set = 0;
        if (!active)
            set = 16;
        else if (IsCaptured())
            set = 14;
        else if (WasFreed())
            set = 15;
        else
            set = static_cast<int32_t>(std::min<uint32_t>(GetFigureKindSeen(k), 13));
        const int32_t code = std::clamp(static_cast<int32_t>(members[k].state), 0, kAnimationCodes - 1);
        const Animation& a = carried ? kRiding : kAnimations[code];
        if (members[k].poseTimer < 1)
            RestartFigure(k);
        auto keyStep = [&](int32_t f) {
            const int32_t step =
                static_cast<int32_t>(std::lround(static_cast<float>(a.durations[f]) * figureScale[k]));
            return static_cast<uint32_t>(step < 6 ? 5 : step);
        };
        // A figure out of view is not animated; drawn again, it passes the whole cycles it missed
        // at once, which leave it on the frame it had.
        uint32_t cycle = 0;
        for (int32_t f = 0; f < a.frames; ++f)
            cycle += keyStep(f);
        if (now > members[k].poseTimer && now - members[k].poseTimer >= cycle)
            members[k].poseTimer += (now - members[k].poseTimer) / cycle * cycle;
        int32_t frame = static_cast<int32_t>(members[k].member) % a.frames;
        while (now > members[k].poseTimer) {
            frame = (frame + 1) % a.frames;
            members[k].poseTimer += keyStep(frame);
        }
        members[k].member = static_cast<uint32_t>(frame);
        const int32_t duration = std::max(a.durations[frame], 1);
        const float passed =
            std::clamp(1.0f - static_cast<float>(static_cast<int64_t>(members[k].poseTimer) - now) /
                                  static_cast<float>(duration),
                       0.0f, 1.0f);
        for (int v = 0; v < kPoseValues; ++v) {
            const float key = KeyPoseValue(set, a, frame, v);
            float& current = figurePose.Field(v)[k];
            current += (key - current) * passed;
        }
    }
}
