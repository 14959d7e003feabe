#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "tests/unitkinds/InfantryFixture.h"

namespace {

// Infantry whose move speed the test sets, so the order step's own rules can be watched.
class SteadyInfantry : public InfantryUnit {
  public:
    float fixedSpeed = 0.0f;
    float GetMoveSpeed(float* outHeight) override
    {
        if (outHeight)
            *outHeight = heightAboveGround;
        return fixedSpeed;
    }
};

} // namespace

class InfantryOrdersTest : public InfantryFixture {
  protected:
    void SetUp() override
    {
        InfantryFixture::SetUp();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    }
    Battlefield& Map() { return *battle_->GetBattlefield(); }
    void SetType(float px, float py, int type)
    {
        uint16_t& cell = Map().FineCell(static_cast<int>(px * 0.5f), static_cast<int>(py * 0.5f));
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
    void Order(Unit& unit, float px, float py, int orderType, bool upperFloor = false)
    {
        Waypoint& w = unit.waypoints[unit.waypointCount++];
        w = Waypoint{};
        w.x = px;
        w.y = py;
        w.orderType = orderType;
        w.upperFloor = upperFloor ? 1 : 0;
    }
    SteadyInfantry* MakeSteady(int type, float px = 100.0f, float py = 100.0f)
    {
        auto* unit = new SteadyInfantry();
        unit->InitialiseFromType(type, kUsForce, 3, px, py, 0.0f);
        unit->active = 1;
        battle_->AddUnit(unit);
        return unit;
    }
};

TEST_F(InfantryOrdersTest, AStayWaypointIsReachedInTheSameStep)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    unit->active = 1;
    Order(*unit, 180.0f, 150.0f, 17);
    unit->ExecuteOrder();
    EXPECT_EQ(unit->waypointCount, 0);
    EXPECT_FLOAT_EQ(unit->x, 100.0f);
    EXPECT_FLOAT_EQ(unit->y, 100.0f);
}

TEST_F(InfantryOrdersTest, SewerTripsGoDownThenLeaveAndSomeNeverReturn)
{
    MakeTeam(4);
    bool sawLost = false;
    bool sawTrip = false;
    for (uint32_t seed = 1; seed < 80 && !(sawLost && sawTrip); ++seed) {
        SeedRandom(seed);
        InfantryUnit* unit = Make(kTestType, kUsForce, 100.0f, 100.0f);
        unit->active = 1;
        Order(*unit, 300.0f, 300.0f, 15);
        int steps = 0;
        while (unit->removed != 3 && steps < 400) {
            unit->ExecuteOrder();
            ++steps;
            if (unit->removed != 3) {
                ASSERT_GE(unit->heightAboveGround, -0.4f - 0.0026f);
            }
        }
        ASSERT_EQ(unit->removed, 3u);
        // 160 steps down from the ground, and the next one leaves.
        EXPECT_EQ(steps, 161);
        EXPECT_GT(unit->x, 10000.0f);
        EXPECT_FLOAT_EQ(unit->heightAboveGround, 0.0f);
        EXPECT_LE(unit->sewerCounter, 127);
        EXPECT_EQ(unit->arrivalCountdown, unit->sewerCounter);
        if (unit->sewerCounter == -1) {
            sawLost = true;
            EXPECT_EQ(unit->waypointCount, 0);
            // The base step never brings it back; the next phase starts count it further down
            // and it leaves the battle for good.
            unit->commandDelay = 0.0f;
            for (int i = 0; i < 100; ++i)
                unit->UpdateTick();
            EXPECT_GT(unit->x, 10000.0f);
        } else {
            sawTrip = true;
            EXPECT_EQ(unit->waypointCount, 2);
        }
    }
    EXPECT_TRUE(sawLost);
    EXPECT_TRUE(sawTrip);
}

TEST_F(InfantryOrdersTest, UpstairsToAnotherBuildingComesDownFirst)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    unit->active = 1;
    unit->heightAboveGround = 1.0f;
    Order(*unit, 130.0f, 100.0f, 4, true);
    // 400 steps down, give or take the rounding of the sum.
    for (int i = 1; i <= 402; ++i) {
        unit->ExecuteOrder();
        if (unit->heightAboveGround > 0.0f) {
            EXPECT_NEAR(unit->heightAboveGround, 1.0f - 0.0025f * static_cast<float>(i), 1e-4f) << i;
            EXPECT_FLOAT_EQ(unit->x, 100.0f);
        }
    }
    EXPECT_FLOAT_EQ(unit->heightAboveGround, 0.0f);
}

TEST_F(InfantryOrdersTest, SkisIgnoreSmallChangesOfSpeed)
{
    MakeTeam(4);
    const struct {
        bool skis;
        float newSpeed;
        float expected;
    } cases[] = {
        {true, 0.103f, 0.1f}, {true, 0.0955f, 0.1f},   {true, 0.11f, 0.11f},
        {true, 0.09f, 0.09f}, {false, 0.103f, 0.103f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newSpeed);
        SteadyInfantry* unit = MakeSteady(kTestType);
        unit->onSkis = c.skis ? 1 : 0;
        unit->speed = 0.1f;
        unit->fixedSpeed = c.newSpeed;
        Order(*unit, 190.0f, 100.0f, 4);
        unit->ExecuteOrder();
        EXPECT_FLOAT_EQ(unit->speed, c.expected);
        EXPECT_EQ(unit->onSkis, c.skis ? 1 : 0);
    }
}

TEST_F(InfantryOrdersTest, OrderTenFacesAwayWhileItMoves)
{
    MakeTeam(4);
    SteadyInfantry* unit = MakeSteady(kTestType);
    unit->speed = -0.05f;
    unit->fixedSpeed = -0.05f;
    Order(*unit, 100.0f, 150.0f, 10);
    unit->ExecuteOrder();
    EXPECT_NEAR(unit->facing, 270.0f, 0.01f);
    EXPECT_NEAR(unit->y, 100.05f, 1e-4f);
}

TEST_F(InfantryOrdersTest, ACrewThatLostMenCarriesLess)
{
    InfantryTypeRecord& type = MakeTeam(3);
    MakeWeapon(4);
    type.weapon = kTestWeapon;
    type.load = 30;
    InfantryUnit* crew = Make(kTestType);
    crew->casualties = 1;
    const struct {
        uint16_t counters[6];
        uint16_t expected[6];
    } cases[] = {
        {{30, 0, 0, 0, 0, 0}, {17, 0, 0, 0, 0, 0}},
        {{10, 10, 10, 0, 0, 0}, {6, 6, 6, 0, 0, 0}},
        {{10, 5, 0, 0, 0, 0}, {10, 5, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 6; ++i)
            crew->ammunition[i] = c.counters[i];
        crew->ShedCarriedLoad();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(crew->ammunition[i], c.expected[i]) << i;
    }
    // A large crew down to its last men carries nothing rather than wrapping round.
    type.men = 8;
    crew->casualties = 7;
    crew->ammunition[0] = 30;
    crew->ShedCarriedLoad();
    EXPECT_EQ(crew->ammunition[0], 0);
}

TEST_F(InfantryOrdersTest, AnAdvanceBecomesTwoLegs)
{
    MakeTeam(4);
    const struct {
        float distance;
        float firstAt;
    } cases[] = {{200.0f, 120.0f}, {60.0f, 10.0f}};
    for (const auto& c : cases) {
        InfantryUnit* unit = Make(kTestType, kUsForce, 50.0f, 50.0f);
        unit->active = 1;
        Order(*unit, 50.0f + c.distance, 50.0f, 6);
        unit->BeginActionPhase();
        ASSERT_EQ(unit->waypointCount, 2);
        EXPECT_NEAR(unit->waypoints[0].x, 50.0f + c.firstAt, 1e-3f);
        EXPECT_EQ(unit->waypoints[0].orderType, 6);
        EXPECT_NEAR(unit->waypoints[1].x, 50.0f + c.distance, 1e-3f);
        EXPECT_EQ(unit->waypoints[1].orderType, 8);
    }
}

TEST_F(InfantryOrdersTest, StoreysElevationAndSpacing)
{
    InfantryTypeRecord& type = MakeTeam(10);
    InfantryUnit* unit = Make(kTestType);
    for (auto [from, to] : {std::pair{0.6f, 1.0f}, std::pair{0.5f, 0.0f}}) {
        unit->heightAboveGround = from;
        unit->StopMotion(true);
        EXPECT_FLOAT_EQ(unit->heightAboveGround, to);
    }
    unit->heightAboveGround = 1.0f;
    EXPECT_NEAR(unit->GetElevation(), static_cast<float>(Map().GroundHeight(unit->x, unit->y)) + 6.0f, 1e-4f);

    type.category = 1;
    unit->heightAboveGround = 0.0f;
    EXPECT_NEAR(unit->GetSpacing(), 8.0f * 0.6667f, 1e-4f);
    SetType(unit->x, unit->y, 47);
    EXPECT_FLOAT_EQ(unit->GetSpacing(), 8.0f);
    unit->casualties = 6;
    EXPECT_FLOAT_EQ(unit->GetSpacing(), 4.0f);
    type.category = 0;
    EXPECT_FLOAT_EQ(unit->GetSpacing(), 4.0f);
}

TEST_F(InfantryOrdersTest, IdleFriendsTooCloseStepApart)
{
    MakeTeam(6);
    InfantryUnit* a = Make(kTestType, kUsForce, 100.0f, 100.0f);
    InfantryUnit* b = Make(kTestType, kUsForce, 101.0f, 100.0f);
    a->active = b->active = 1;
    InfantryUnit* crowding = a->FindCrowdingUnit(a->x, a->y, 0.0f);
    ASSERT_EQ(crowding, b);
    ASSERT_TRUE(a->SpreadOutFrom(true, b));
    const Unit* moving = a->waypointCount > 0 ? a : b;
    const Unit* other = moving == a ? b : a;
    ASSERT_EQ(moving->waypointCount, 1);
    const Waypoint& w = moving->waypoints[0];
    EXPECT_GT(std::hypot(w.x - other->x, w.y - other->y), 6.0f * 0.6667f * 0.5f);
    // An enemy or a unit on the move is no crowd.
    b->side = SideByte(a->side.IsAxis() ? 0 : 1);
    EXPECT_EQ(a->FindCrowdingUnit(a->x, a->y, 0.0f), nullptr);
}

// Once down in the sewers the trip is settled by one draw r of 100. From (100, 100) to
// (300, 300) the way is 282.8 m: the counter is trunc(28.28 + 2) = 30 and the limit 45 - 30 = 15.
// Below 10 the men never come out; below q + 10 they come back where they went in, the counter
// times 0.5 + RandomFloat(1.0); below 15 + 35 they come out at the waypoint, the counter times
// 0.75 + RandomFloat(0.5); else at a street or building cell near the way (here the one building
// cell within 160 m of (230, 230)), the counter times 0.8 to 2.0.
TEST_F(InfantryOrdersTest, TheSewerExitAndTheTripsLengthFollowOneDraw)
{
    MakeTeam(4);
    SetType(250.0f, 250.0f, 46);
    bool seen[4] = {};
    for (uint32_t seed = 1; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        InfantryUnit* unit = Make(kTestType, kUsForce, 100.0f, 100.0f);
        unit->active = 1;
        Order(*unit, 300.0f, 300.0f, 15);
        unit->heightAboveGround = -0.4f;
        const int32_t q = std::max(10, 34 - 3 * unit->GetLevelFor(2));

        SeedRandom(seed);
        const int32_t r = RandomInt(100);
        SeedRandom(seed);
        unit->ExecuteOrder();
        ASSERT_EQ(unit->removed, 3u);
        if (r < 10) {
            seen[0] = true;
            EXPECT_EQ(unit->sewerCounter, -1);
            EXPECT_EQ(unit->waypointCount, 0);
            continue;
        }
        ASSERT_EQ(unit->waypointCount, 2);
        const Waypoint& exit = unit->waypoints[1];
        if (r < q + 10) {
            seen[1] = true;
            SeedRandom(seed);
            RandomInt(100);
            EXPECT_EQ(unit->sewerCounter, static_cast<int>(30.0f * (0.5f + RandomFloat(1.0f))));
            EXPECT_FLOAT_EQ(exit.x, 100.0f);
            EXPECT_FLOAT_EQ(exit.y, 100.0f);
        } else if (r < 50) {
            seen[2] = true;
            SeedRandom(seed);
            RandomInt(100);
            EXPECT_EQ(unit->sewerCounter, static_cast<int>(30.0f * (0.75f + RandomFloat(0.5f))));
            EXPECT_FLOAT_EQ(exit.x, 300.0f);
            EXPECT_FLOAT_EQ(exit.y, 300.0f);
        } else {
            seen[3] = true;
            EXPECT_GE(unit->sewerCounter, 24);
            EXPECT_LE(unit->sewerCounter, 60);
            EXPECT_FLOAT_EQ(exit.x, 250.0f);
            EXPECT_FLOAT_EQ(exit.y, 250.0f);
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(seen[i]) << i;
}

// A unit that cannot go on (speed 0) toward a waypoint whose cell burns heavily takes the
// waypoint as reached where it stands, and does not climb for it; a unit still moving goes on.
TEST_F(InfantryOrdersTest, AWaypointInAHeavyFireIsTakenAsReachedByAUnitThatCannotGoOn)
{
    MakeTeam(4);
    Map().CellEffectLevel(9, 5) = 5;
    const struct {
        float speed;
        int waypointsLeft;
        float x;
    } cases[] = {{0.0f, 0, 100.0f}, {0.1f, 1, 100.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        SteadyInfantry* unit = MakeSteady(kTestType);
        unit->fixedSpeed = c.speed;
        Order(*unit, 190.0f, 100.0f, 4, true);
        unit->facing = 0.0f;
        unit->ExecuteOrder();
        EXPECT_EQ(unit->waypointCount, c.waypointsLeft);
        EXPECT_NEAR(unit->x, c.x, 1e-3f);
        EXPECT_FLOAT_EQ(unit->y, 100.0f);
        EXPECT_FLOAT_EQ(unit->heightAboveGround, 0.0f);
        unit->active = 0;
    }
}

// Every order step a unit carries out adds one to its own side's activity for the minute, the
// sum the end of the phase reads to tell a quiet minute; standing on a stay order adds nothing.
TEST_F(InfantryOrdersTest, EachOrderStepCountsInItsOwnSidesActivity)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    unit->active = 1;
    const SideNumber own = SideNumberOf(unit->side);
    const SideNumber other = SideNumberOf(unit->side.Other());
    battle_->fireCounter = {};
    Order(*unit, 180.0f, 150.0f, 4);
    for (int step = 0; step < 3; ++step)
        unit->ExecuteOrder();
    EXPECT_EQ(battle_->fireCounter[own], 3);
    EXPECT_EQ(battle_->fireCounter[other], 0);

    InfantryUnit* standing = Make(kTestType);
    standing->active = 1;
    Order(*standing, 180.0f, 150.0f, 17);
    standing->ExecuteOrder();
    EXPECT_EQ(battle_->fireCounter[own], 3);
}
