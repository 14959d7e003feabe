#include <cmath>

#include "battle/BattleEvent.h"
#include "tests/unitkinds/VehicleStepFixture.h"
#include "units/Geometry.h"

namespace {

// A threat that can observe every point but those west of one line and east of another.
class BlindSpotWatcher : public VehicleUnit {
  public:
    float hiddenWestOf = -1.0f;
    float hiddenEastOf = 1e9f;
    bool IsPointInFireRange(float px, float, int32_t) override
    {
        return px >= hiddenWestOf && px <= hiddenEastOf;
    }
};

// An enemy that calls down artillery.
class SpotterVehicle : public VehicleUnit {
  public:
    bool IsArtillerySpotter() override { return true; }
};

// An infantry threat that can observe every point.
class AllSeeingTeam : public InfantryUnit {
  public:
    bool IsPointInFireRange(float, float, int32_t) override { return true; }
};

// A vehicle that notes which threat its route was laid out against.
class RouteWatchingVehicle : public VehicleUnit {
  public:
    Unit* routeAgainst = nullptr;
    void SetMovementOrder(Unit* threat, int32_t, bool, float, float) override { routeAgainst = threat; }
};

} // namespace

class VehicleThreatsTest : public VehicleStepFixture {
  protected:
    void SetUp() override
    {
        VehicleStepFixture::SetUp();
        AddMap(40, 40);
    }
    // A vehicle of the type at (x, 400) facing east, and an enemy tank 300 m ahead that faces
    // it, aims at it and is well seen.
    ScoredVehicle* MakeThreatened(int type, float px = 400.0f)
    {
        ScoredVehicle* self = MakeAs<ScoredVehicle>(type, kGermanForce, px, 400.0f, 0.0f);
        self->active = 1;
        self->spottedLevel = 5;
        enemy_ = Make(kSherman, kUsForce, px + 300.0f, 400.0f);
        enemy_->active = 1;
        enemy_->spottedLevel = 3;
        enemy_->facing = 180.0f;
        enemy_->target = self;
        enemy_->ammunition[0] = enemy_->ammunition[1] = 20;
        return self;
    }
    VehicleUnit* enemy_ = nullptr;
};

TEST_F(VehicleThreatsTest, TheWorstEnemyIsFoundAndRated)
{
    ScoredVehicle* self = MakeThreatened(kPanzerIV);
    self->dangers[enemy_] = 1.0f;
    self->ScanThreats(true);
    ASSERT_EQ(self->threatScan.worst, enemy_);
    EXPECT_FLOAT_EQ(self->threatScan.danger, 1.0f);
    EXPECT_TRUE(self->threatScan.aiming);

    struct Case {
        const char* what;
        bool aiming;
        float turretOff;
        float danger;
    };
    const Case cases[] = {
        {"aiming, turret on", true, 0.0f, 1.0f},        {"not aiming", false, 0.0f, 0.6f},
        {"turret 70 degrees off", true, 70.0f, 0.8f},   {"turret 100 degrees off", true, 100.0f, 0.6f},
        {"turret 130 degrees off", true, 130.0f, 0.4f}, {"turret 170 degrees off", true, 170.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemy_->target = c.aiming ? self : nullptr;
        enemy_->turretAngle = c.turretOff;
        self->ScanThreats(false);
        ASSERT_EQ(self->threatScan.worst, enemy_);
        EXPECT_NEAR(self->threatScan.danger, c.danger, 1e-5f);
    }

    // An enemy the crew does not know well enough, or one of its own side, is no threat.
    enemy_->turretAngle = 0.0f;
    enemy_->target = nullptr;
    enemy_->spottedLevel = 2;
    self->ScanThreats(false);
    EXPECT_EQ(self->threatScan.worst, nullptr);
    enemy_->spottedLevel = 3;
    enemy_->side = self->side;
    self->ScanThreats(false);
    EXPECT_EQ(self->threatScan.worst, nullptr);
}

TEST_F(VehicleThreatsTest, StaticAndEmplacedClassesNeverReactUnlessForced)
{
    const uint32_t own = Row(kPanzerIV).vehicleClass;
    ASSERT_NE(own, 5u);
    ASSERT_NE(own, 6u);
    for (uint32_t typeClass : {own, 5u, 6u}) {
        SCOPED_TRACE(typeClass);
        TestType(kPanzerIV).vehicleClass = typeClass;
        ScoredVehicle* self = MakeThreatened(kTestType);
        self->dangers[enemy_] = 2.0f;
        const bool reacts = typeClass == own;
        // A vehicle that reacts has its escape route after the first reaction.
        for (int i = 0; i < (reacts ? 1 : 20); ++i) {
            self->alerted = 1;
            self->ReactToThreats();
            EXPECT_EQ(self->alerted, reacts ? 0 : 1);
            EXPECT_EQ(self->waypointCount > 0, reacts);
        }
        // Forced, even a static vehicle takes its chance.
        if (!reacts) {
            self->forceThreatReaction = 1;
            self->ReactToThreats();
            EXPECT_EQ(self->alerted, 0);
            EXPECT_EQ(self->forceThreatReaction, 0);
        }
    }
}

TEST_F(VehicleThreatsTest, AWeakDangerNeverMovesAnUnforcedVehicle)
{
    ScoredVehicle* self = MakeThreatened(kPanzerIV);
    self->dangers[enemy_] = 0.04f;
    for (int i = 0; i < 100; ++i) {
        self->alerted = 1;
        self->ReactToThreats();
        ASSERT_EQ(self->alerted, 0);
        EXPECT_EQ(self->waypointCount, 0);
        EXPECT_EQ(self->facing, 0.0f);
        EXPECT_EQ(self->speed, 0.0f);
    }
}

TEST_F(VehicleThreatsTest, AnUrgentEscapeWithoutCoverBacksStraightAway)
{
    struct Case {
        const char* what;
        float px;
        bool backs;
        float nearest;
        float farthest;
    };
    const Case cases[] = {
        {"open ground behind", 400.0f, true, 80.0f, 120.0f},
        {"the map edge 30 m behind", 30.0f, true, 5.0f, 30.0f},
        {"the map edge 4 m behind", 4.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoredVehicle* self = MakeThreatened(kPanzerIV, c.px);
        self->PlanEscape(enemy_, true, 0.0f);
        if (!c.backs) {
            EXPECT_EQ(self->waypointCount, 0);
            continue;
        }
        ASSERT_EQ(self->waypointCount, 1);
        const Waypoint& w = self->waypoints[0];
        EXPECT_EQ(w.orderType, 10);
        EXPECT_LT(w.x, c.px);
        EXPECT_NEAR(w.y, 400.0f, 1e-3f);
        EXPECT_GE(c.px - w.x, c.nearest - 1e-3f);
        EXPECT_LE(c.px - w.x, c.farthest + 1e-3f);
        EXPECT_GE(w.x, 0.0f);
    }
}

TEST_F(VehicleThreatsTest, AnEscapeRouteEndsWhereTheThreatCannotSee)
{
    struct Case {
        const char* what;
        float hiddenWestOf;
        float hiddenEastOf;
        bool urgent;
        int order;
        int count;
    };
    const Case cases[] = {
        {"cover 40 m behind", 262.0f, 1e9f, false, 10, 3},
        {"cover 40 m ahead", -1.0f, 338.0f, false, 4, 3},
        {"cover both ways, no hurry", 262.0f, 338.0f, false, 4, 3},
        {"cover both ways, urgent: back off facing the threat", 262.0f, 338.0f, true, 10, 3},
        {"cover 100 m behind", 202.0f, 1e9f, false, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* self = Make(kPanzerIV, kGermanForce, 300.0f, 400.0f);
        self->active = 1;
        auto* watcher = MakeAs<BlindSpotWatcher>(kSherman, kUsForce, 600.0f, 400.0f, 180.0f);
        watcher->hiddenWestOf = c.hiddenWestOf;
        watcher->hiddenEastOf = c.hiddenEastOf;
        self->PlanEscape(watcher, c.urgent, 0.0f);
        ASSERT_EQ(self->waypointCount, c.count);
        float fromX = self->x, fromY = self->y;
        for (int i = 0; i < self->waypointCount; ++i) {
            const Waypoint& w = self->waypoints[i];
            EXPECT_EQ(w.orderType, c.order);
            EXPECT_NEAR(std::hypot(w.x - fromX, w.y - fromY), 15.0f, 1e-3f);
            EXPECT_EQ(watcher->IsPointInFireRange(w.x, w.y, 1), i + 1 < self->waypointCount) << i;
            fromX = w.x;
            fromY = w.y;
        }
    }
}

TEST_F(VehicleThreatsTest, AWaypointOutOfTheThreatsSightCounts)
{
    VehicleUnit* self = Make(kPanzerIV, kGermanForce, 300.0f, 400.0f);
    auto* watcher = MakeAs<BlindSpotWatcher>(kSherman, kUsForce, 600.0f, 400.0f, 180.0f);
    watcher->hiddenWestOf = 250.0f;
    EXPECT_FALSE(self->WaypointIsHidden(watcher));
    Order(*self, 240.0f, 400.0f, 10);
    EXPECT_TRUE(self->WaypointIsHidden(watcher));
    // The second waypoint decides while it is near.
    Order(*self, 280.0f, 400.0f, 10);
    EXPECT_FALSE(self->WaypointIsHidden(watcher));
    self->waypoints[1].x = 150.0f;
    EXPECT_TRUE(self->WaypointIsHidden(watcher));
    // Too far to count, or only turning.
    self->waypointCount = 1;
    self->waypoints[0].x = 150.0f;
    EXPECT_FALSE(self->WaypointIsHidden(watcher));
    self->waypoints[0].x = 240.0f;
    self->waypoints[0].orderType = 17;
    EXPECT_FALSE(self->WaypointIsHidden(watcher));
}

TEST_F(VehicleThreatsTest, ABurningCellUnderAStandingVehicleBailsTheCrewOut)
{
    Battlefield& map = *battle_->GetBattlefield();
    struct Case {
        const char* what;
        float speed;
        uint8_t fire;
        uint8_t bails;
    };
    const Case cases[] = {
        {"standing on a fire", 0.0f, 6, 1},
        {"driving through a fire", 0.3f, 6, 0},
        {"standing by a small fire", 0.0f, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoredVehicle* self = MakeThreatened(kPanzerIV);
        self->immobilised = 1;
        self->speed = c.speed;
        map.CellEffectLevel(static_cast<int>(self->x / 20.0f), static_cast<int>(self->y / 20.0f)) = c.fire;
        self->ReactToThreats();
        EXPECT_EQ(self->bailedOut, c.bails);
    }
}

TEST_F(VehicleThreatsTest, FireCalledDownNearAnOpenVehicleDrivesItOut)
{
    ScoredVehicle* truck = MakeAs<ScoredVehicle>(kOpelBlitz, kGermanForce, 400.0f, 400.0f, 0.0f);
    truck->active = 1;
    truck->spottedLevel = 5;
    ASSERT_NE(truck->GetArmorCoverage(0), 0);
    ASSERT_FALSE(truck->IsArmored(0, 0));
    auto* spotter = MakeAs<SpotterVehicle>(kSherman, kUsForce, 700.0f, 400.0f, 180.0f);
    spotter->active = 1;
    spotter->spottedLevel = 3;
    spotter->areaTarget = 1;
    spotter->areaX = 450.0f;
    spotter->areaY = 420.0f;
    spotter->aimTime = 0.0f;
    truck->ScanThreats(true);
    ASSERT_EQ(truck->threatScan.worst, spotter);
    EXPECT_TRUE(truck->threatScan.spotter);
    EXPECT_FLOAT_EQ(truck->threatScan.danger, 0.25f);

    truck->alerted = 1;
    truck->ReactToThreats();
    ASSERT_EQ(truck->waypointCount, 1);
    const Waypoint& w = truck->waypoints[0];
    const float d = std::hypot(w.x - truck->x, w.y - truck->y);
    EXPECT_GE(d, 60.0f - 1e-3f);
    EXPECT_LE(d, 120.0f + 1e-3f);
    EXPECT_LE(std::fabs(WrapHalfTurn(HeadingDegrees(w.x - truck->x, w.y - truck->y))), 30.0f + 1e-3f);

    // Fire called down farther off, or a spotter on the move, is no threat.
    truck->waypointCount = 0;
    spotter->areaX = 550.0f;
    truck->ScanThreats(true);
    EXPECT_EQ(truck->threatScan.worst, nullptr);
    spotter->areaX = 450.0f;
    Order(*spotter, 650.0f, 400.0f, 4);
    truck->ScanThreats(true);
    EXPECT_EQ(truck->threatScan.worst, nullptr);
}

TEST_F(VehicleThreatsTest, AFleeingVehicleFacesTheEnemyItHeldAtTheTurnsStart)
{
    // The enemy outguns the vehicle (danger 2.0, its own chance 0.0), so it flees; turned toward
    // the enemy the danger stays. Only when that enemy is the target it held when the turn began
    // does an armoured vehicle without orders turn to face it rather than back away.
    struct Case {
        const char* what;
        float px;
        bool heldAtTurnStart;
        bool ordered;
        bool faces;
    };
    const Case cases[] = {
        {"held since the turn began", 200.0f, true, false, true},
        {"only ordered as the target", 300.0f, false, true, false},
        {"not its target at all", 400.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoredVehicle* self = MakeThreatened(kPanzerIV, c.px);
        ASSERT_TRUE(self->IsArmored(0, 0));
        // Not aimed at: the vehicle is not also sent off out of the enemy's sights.
        enemy_->target = nullptr;
        self->dangers[enemy_] = 2.0f;
        self->turnStartTarget = c.heldAtTurnStart ? enemy_ : nullptr;
        self->orderedTarget = c.ordered ? enemy_ : nullptr;
        self->alerted = 1;
        self->ReactToThreats();
        ASSERT_GE(self->waypointCount, 1);
        const Waypoint& w = self->waypoints[0];
        if (c.faces) {
            // Turned toward the enemy where it stands.
            EXPECT_FLOAT_EQ(w.x, enemy_->x);
            EXPECT_FLOAT_EQ(w.y, enemy_->y);
        } else {
            // A route away to cover, forward or backing.
            EXPECT_TRUE(w.orderType == 10 || w.orderType == 4) << w.orderType;
            for (int i = 0; i < self->waypointCount; ++i)
                EXPECT_GT(std::hypot(self->waypoints[i].x - enemy_->x, self->waypoints[i].y - enemy_->y),
                          150.0f);
        }
    }
}

TEST_F(VehicleThreatsTest, EscapeSmokeIsTheBattlesPlainSmoke)
{
    // The battle's own smoke at a point, as a burning wreck lays it.
    ObjectList& events = battle_->EventList();
    const auto lastMark = [&events]() -> const BattleEvent* {
        for (int i = events.Count() - 1; i >= 0; --i) {
            const auto* event = static_cast<const BattleEvent*>(events.GetAt(i));
            if (event->kind == BattleEvent::EventMarkAdded)
                return event;
        }
        return nullptr;
    };
    battle_->PostMapMarks(100.0f, 100.0f, 0.0f);
    ASSERT_NE(lastMark(), nullptr);
    const float plainRadius = lastMark()->size;
    const float plainSpread = lastMark()->spread;
    const int32_t plainClass = lastMark()->markClass;

    // A device of no special kind smokes at the vehicle itself, four times in ten.
    TestType(kPanzerIV).smokeDevice = 1;
    ScoredVehicle* self = MakeThreatened(kTestType);
    int laid = 0;
    for (int i = 0; i < 40; ++i) {
        const int before = events.Count();
        self->waypointCount = 0;
        self->PlanEscape(enemy_, false, 0.0f);
        const BattleEvent* mark = events.Count() > before ? lastMark() : nullptr;
        if (!mark || mark->x != self->x)
            continue;
        ++laid;
        EXPECT_FLOAT_EQ(mark->y, self->y);
        EXPECT_FLOAT_EQ(mark->size, plainRadius);
        EXPECT_FLOAT_EQ(mark->spread, plainSpread);
        EXPECT_EQ(mark->markClass, plainClass);
    }
    EXPECT_GT(laid, 0);
}

// A long route of the vehicle's own (more than three waypoints) is laid out again to keep the front
// toward the worst threat when a waypoint within 100 m of the threat lies more than 7.5 m nearer
// to it than the vehicle's eyes are to the threat's eyes. A tank's eyes stand 0.5 m above its
// ground, an infantry team's on it: 7.6 m apart on flat ground, the eyes are 7.6164 m apart, so a
// first waypoint 0.11 m from the team is nearer by more than 7.5 m, one 0.13 m from it is not.
TEST_F(VehicleThreatsTest, ALongRouteClosingOnTheThreatIsMeasuredFromEyeToEye)
{
    struct Case {
        const char* what;
        float fromThreat;
        bool laidOutAgain;
    };
    const Case cases[] = {
        {"0.09 m from the threat", 0.09f, true},
        {"0.11 m from the threat", 0.11f, true},
        {"0.13 m from the threat", 0.13f, false},
    };
    MakeTeam(4, 1, 100.0f, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* self = MakeAs<RouteWatchingVehicle>(kPanzerIV, kGermanForce, 300.0f, 400.0f, 0.0f);
        self->active = 1;
        auto* team = new AllSeeingTeam;
        team->InitialiseFromType(kTestInfantry + 4, kUsForce, 3, 307.6f, 400.0f, 180.0f);
        battle_->AddUnit(team);
        Order(*self, 307.6f + c.fromThreat, 400.0f, 4);
        Order(*self, 400.0f, 400.0f, 4);
        Order(*self, 500.0f, 400.0f, 4);
        Order(*self, 600.0f, 400.0f, 4);
        self->PlanEscape(team, false, 0.0f);
        EXPECT_EQ(self->routeAgainst, c.laidOutAgain ? team : nullptr);
    }
}
