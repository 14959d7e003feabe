#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/MovePlanning.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// A unit whose exposure, fire positions and speed class a test sets by place.
class MoverUnit : public TestUnit {
  public:
    explicit MoverUnit(int32_t kind) : TestUnit(kind) {}
    bool CanFireFromPosition() override { return fireAt ? fireAt(x, y) : true; }
    float TraceSightTo(float, float, float, bool, bool, bool, int32_t, bool, float*) override
    {
        return exposureAt ? exposureAt(x, y) : 0.5f;
    }
    int32_t GetSpeedClass() override { return speedClass; }
    bool IsSquad() override { return squad; }
    std::function<bool(float, float)> fireAt;
    std::function<float(float, float)> exposureAt;
    int32_t speedClass = 4;
    bool squad = false;
};

class MovePlanningTest : public ::testing::Test {
  protected:
    MovePlanningTest()
    {
        SeedRandom(4242);
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
    }
    MoverUnit* Add(int32_t kind, float px, float py) { return fixture_.AddAs<MoverUnit>(kind, 0, px, py); }
    Battlefield& Map() { return *fixture_.battle->GetBattlefield(); }
    void SetFine(int i, int j, int type) { SetFineType(Map(), i, j, type); }
    void FillFine(int type) { FillFineType(Map(), type); }
    GameDataLoaded data_;
    BattleFixture fixture_{20, 20};
};

bool Near(float a, float b)
{
    return std::fabs(a - b) < 0.01f;
}

} // namespace

TEST(RingWeightTest, WeighsTheRingsOutward)
{
    const float expected[9] = {1.0f, 1.0f, 1.0f, 0.94f, 0.88f, 0.80f, 0.68f, 0.56f, 0.44f};
    for (int r = 0; r <= 8; ++r)
        EXPECT_FLOAT_EQ(RingWeight(r), expected[r]) << r;
}

// The segment tests trunc(length x 0.05 + 0.99) + 1 evenly spaced points, so ground between
// two tested points does not count.
TEST_F(MovePlanningTest, SegmentTestsOnePointEachTwentyMetresAndBothEnds)
{
    constexpr int kCover = 5;
    ASSERT_NE(Battlefield::TerrainClassOf(kCover, true), 0);
    ASSERT_EQ(Battlefield::TerrainClassOf(0, true), 0);
    struct Case {
        const char* name;
        float length;
        float openAtX;
        bool open;
    } cases[] = {
        {"40 m: points 0, 20, 40; open ground at 30 is stepped over", 40.0f, 30.0f, true},
        {"40 m: open ground at 20 is tested", 40.0f, 20.0f, false},
        {"41 m: four points, 13.7 apart; 20 is stepped over", 41.0f, 20.0f, true},
        {"41 m: the point at 27.3 is tested", 41.0f, 27.3f, false},
        {"0 m: the one point is the start", 0.0f, 50.0f, true},
    };
    for (const Case& c : cases) {
        FillFine(kCover);
        const float x0 = 100.0f;
        const int i = static_cast<int>((x0 + c.openAtX) * 0.5f);
        SetFine(i, 50, 0);
        EXPECT_EQ(IsSegmentOpen(x0, 101.0f, x0 + c.length, 101.0f), c.open) << c.name;
    }
}

// With no enemies a unit compares places by exposure alone: 2 (1 - e) here, and the present
// place (e 0.5, 1.0) must be beaten by 40 per cent, after a random factor of 0.9 to 1.1. An
// infantry unit's exposure is weighed over three points 3 m around each place, so the present
// place's ground reaches 4 m.
TEST_F(MovePlanningTest, PresentPlaceMustBeBeatenByFortyPerCent)
{
    struct Case {
        const char* name;
        float elsewhere;
        bool noBar;
        bool moves;
    } cases[] = {
        {"1.2 elsewhere, at most 1.32 < 1.4", 0.4f, false, false},
        {"1.6 elsewhere, at least 1.44 > 1.4", 0.2f, false, true},
        {"exposed elsewhere (0.24): no move with the bar", 0.7f, false, false},
        {"exposed elsewhere (0.24): without the bar the best cell above 0 is taken", 0.7f, true, true},
    };
    for (const Case& c : cases) {
        MoverUnit* u = Add(Unit::kInfantry, 190.0f, 190.0f);
        u->exposureAt = [&](float px, float py) {
            return std::hypot(px - 190.0f, py - 190.0f) < 4.0f ? 0.5f : c.elsewhere;
        };
        EXPECT_EQ(u->PlanMovement(false, c.noBar), c.moves ? 1 : 0) << c.name;
        EXPECT_EQ(u->waypointCount > 0, c.moves) << c.name;
        EXPECT_FLOAT_EQ(u->x, 190.0f) << c.name;
        EXPECT_FLOAT_EQ(u->y, 190.0f) << c.name;
        fixture_.battle->UnitList().Remove(u, true);
    }
}

// A cell none of whose sample points can be entered scores -1 and is never taken; when no cell
// scores above 0 the unit gets no move and keeps its target.
TEST_F(MovePlanningTest, UnusableCellsAndNothingAboveZeroGiveNoMove)
{
    MoverUnit* enemy = Add(Unit::kInfantry, 20.0f, 20.0f);
    enemy->side = SideByte(1);
    // Out of sight of the search: only the unit's own target link.
    enemy->active = 0;
    MoverUnit* u = Add(Unit::kInfantry, 190.0f, 190.0f);
    u->target = enemy;
    u->canEnter = [](float px, float py) { return std::hypot(px - 190.0f, py - 190.0f) < 1.0f; };
    MoveContext context;
    CollectMoveEnemies(*u, context);
    EXPECT_FLOAT_EQ(RateMovePosition(*u, 10, 10, context, -1.0f, nullptr, nullptr, nullptr), -1.0f);
    EXPECT_EQ(u->PlanMovement(true, true), 0);
    EXPECT_EQ(u->waypointCount, 0);
    EXPECT_EQ(u->target, enemy);

    u->canEnter = nullptr;
    u->exposureAt = [](float, float) { return 1.0f; };
    EXPECT_EQ(u->PlanMovement(true, true), 0);
    EXPECT_EQ(u->waypointCount, 0);
    EXPECT_EQ(u->target, enemy);
}

// The inner ring is scanned by dx from -2 to 2 and, inside, dy from -2 to 2; the present cell is
// left out. The first sample of each cell lies within 3 m of its centre.
TEST_F(MovePlanningTest, InnerRingIsScannedColumnByColumn)
{
    MoverUnit* u = Add(Unit::kVehicle, 190.0f, 190.0f);
    std::vector<std::pair<int, int>> asked;
    u->canEnter = [&](float px, float py) {
        const int cx = static_cast<int>(std::floor(px / 20.0f));
        const int cy = static_cast<int>(std::floor(py / 20.0f));
        if (asked.empty() || asked.back() != std::make_pair(cx, cy))
            asked.emplace_back(cx, cy);
        return true;
    };
    u->PlanMovement(false, true);
    std::vector<std::pair<int, int>> firstSamples;
    // Every cell asks three samples; the first is always inside the cell.
    ASSERT_GE(asked.size(), 24u);
    std::vector<std::pair<int, int>> expected;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            if (dx || dy)
                expected.emplace_back(9 + dx, 9 + dy);
    size_t k = 0;
    for (const auto& cell : asked) {
        if (k < expected.size() && cell == expected[k])
            ++k;
    }
    EXPECT_EQ(k, expected.size());
    EXPECT_FLOAT_EQ(u->x, 190.0f);
}

// Rating a place leaves every unit where it stood, a vehicle's carried units included.
TEST_F(MovePlanningTest, RatingLeavesEveryUnitInPlace)
{
    MoverUnit* carrier = Add(Unit::kVehicle, 150.0f, 160.0f);
    MoverUnit* rider = Add(Unit::kInfantry, 151.0f, 161.0f);
    carrier->passengers[0] = rider;
    MoveContext context;
    CollectMoveEnemies(*carrier, context);
    float px = 0.0f;
    float py = 0.0f;
    const float s = RateMovePosition(*carrier, 5, 5, context, -1.0f, &px, &py, nullptr);
    EXPECT_GT(s, 0.0f);
    EXPECT_LT(std::fabs(px - 110.0f), 9.01f);
    EXPECT_LT(std::fabs(py - 110.0f), 9.01f);
    EXPECT_FLOAT_EQ(carrier->x, 150.0f);
    EXPECT_FLOAT_EQ(carrier->y, 160.0f);
    EXPECT_FLOAT_EQ(rider->x, 151.0f);
    EXPECT_FLOAT_EQ(rider->y, 161.0f);
    EXPECT_TRUE(Near(RateMovePosition(*carrier, -1, 5, context, -1.0f, nullptr, nullptr, nullptr), -1.0f));
}

// A careful route of a slow unit keeps every waypoint; a faster unit's waypoints beyond 200 m of
// route, and its last, keep their places, the others move a little within their ground.
TEST_F(MovePlanningTest, CarefulRouteSpreadsOnlyTheFirstTwoHundredMetres)
{
    for (int32_t speedClass : {2, 4}) {
        MoverUnit* u = Add(Unit::kInfantry, 10.0f, 10.0f);
        u->speedClass = speedClass;
        u->waypointCount = 12;
        for (int i = 0; i < 12; ++i) {
            u->waypoints[i].x = 10.0f + 30.0f * static_cast<float>(i + 1);
            u->waypoints[i].y = 10.0f;
        }
        SpreadCarefulRoute(*u, Map());
        int moved = 0;
        for (int i = 0; i < 12; ++i) {
            const bool same =
                u->waypoints[i].x == 10.0f + 30.0f * static_cast<float>(i + 1) && u->waypoints[i].y == 10.0f;
            const float walked = 30.0f * static_cast<float>(i + 1);
            if (speedClass <= 2 || walked > 200.0f || i == 11) {
                EXPECT_TRUE(same) << speedClass << " waypoint " << i;
            } else if (!same) {
                ++moved;
            }
        }
        if (speedClass > 2) {
            EXPECT_GE(moved, 5);
        }
        fixture_.battle->UnitList().Remove(u, true);
    }
}

// A headquarters rates a place by the friends it would command from there: within the command
// radius (50 m x 0.8 at quality 0), halved for a friend it cannot see, so a friend at 20 to 40 m
// counts only in sight; its own subordinates count ten thousand times.
TEST_F(MovePlanningTest, AHeadquartersCountsTheFriendsNearIt)
{
    // A 20-m ridge along column 10 hides the ground beyond it from the headquarters.
    CellSource ridge;
    ridge.elevation = [](int x, int) { return x == 10 ? 20.0f : 0.0f; };
    fixture_.battle->SetBattlefield(BuildMap(20, 20, ridge).release());
    struct Friend {
        float dx;
        float dy;
        uint8_t side;
        bool subordinate;
    };
    // The command radius is (command class x 25 + 50) x (quality x 0.1 + 0.8), the command class
    // being the low two bits of the leadership byte; the running number in the platoon (the low
    // end of the formation word) plays no part.
    struct Case {
        const char* name;
        std::vector<Friend> friends;
        float factor;
        uint8_t leadership;
        uint32_t runningNumber;
    };
    const Case cases[] = {
        {"alone, it counts only itself", {}, 1.1f, 0, 2},
        {"a friend at 10 m", {{10.0f, 0.0f, 0, false}}, 1.6f, 0, 2},
        {"a friend at 32 m behind the ridge", {{32.0f, 0.0f, 0, false}}, 1.1f, 0, 2},
        {"a friend at 32 m in sight", {{-32.0f, 0.0f, 0, false}}, 1.6f, 0, 2},
        {"a friend at 100 m", {{0.0f, 100.0f, 0, false}}, 1.1f, 0, 2},
        {"a subordinate at 10 m", {{0.0f, 10.0f, 0, true}}, 2.0f + 0.333f, 0, 2},
        {"a subordinate at 100 m", {{0.0f, 100.0f, 0, true}}, 2.0f / 10001.0f + 0.333f, 0, 2},
        {"leadership 3, number 0: a friend at 70 m in sight", {{-70.0f, 0.0f, 0, false}}, 1.6f, 3, 0},
        {"leadership 0, number 3: a friend at 70 m in sight", {{-70.0f, 0.0f, 0, false}}, 1.1f, 0, 3},
    };
    for (const Case& c : cases) {
        MoverUnit* hq = Add(Unit::kInfantry, 190.0f, 190.0f);
        hq->headquartersLevel = 1;
        hq->leadership = c.leadership;
        hq->formationWord = c.runningNumber;
        hq->exposureAt = [](float, float) { return 0.5f; };
        std::vector<MoverUnit*> added;
        for (const Friend& f : c.friends) {
            MoverUnit* other = Add(Unit::kInfantry, 190.0f + f.dx, 190.0f + f.dy);
            other->side = SideByte(f.side);
            if (f.subordinate)
                other->linkedUnit = hq;
            added.push_back(other);
        }
        if (std::string(c.name).find("ridge") != std::string::npos) {
            ASSERT_FALSE(hq->CanSeePoint(222.0f, 190.0f));
        }
        MoveContext context;
        CollectMoveEnemies(*hq, context);
        // With no enemy near, the present place scores 2 (1 - 0.5) times the command factor.
        EXPECT_NEAR(RateMovePosition(*hq, kPresentCell, 0, context, -1.0f, nullptr, nullptr, nullptr),
                    c.factor, 1e-4f)
            << c.name;
        for (MoverUnit* other : added)
            fixture_.battle->UnitList().Remove(other, true);
        fixture_.battle->UnitList().Remove(hq, true);
    }
}

namespace {

// An enemy team whose true weapon is of one kind and whose weapon, as the other side has made it
// out, is of another.
class ShownWeaponUnit : public MoverUnit {
  public:
    explicit ShownWeaponUnit(int32_t kind) : MoverUnit(kind) {}
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t variant) override
    {
        const bool shown = variant == 1;
        if (weaponOut)
            *weaponOut = shown ? shownWeapon : trueWeapon;
        if (shotKind)
            *shotKind = static_cast<int32_t>(gWeaponTable.Row(shown ? shownWeapon : trueWeapon).kind);
        return 1;
    }
    int32_t trueWeapon = Unit::kNoWeapon;
    int32_t shownWeapon = Unit::kNoWeapon;
};

int32_t FirstWeaponOfKind(uint32_t kind)
{
    for (int32_t i = 0; i < gWeaponTable.Count(); ++i)
        if (i != Unit::kNoWeapon && gWeaponTable.Row(i).kind == kind)
            return i;
    return Unit::kNoWeapon;
}

} // namespace

// An armoured unit keeps its distance from enemy infantry: within 120 m of a team whose weapon,
// as it has been made out, is of kind 1, and within 60 m of any other team. The kind is the one
// the weapon question reports for the team as seen, so an anti-tank gun that has not been made
// out keeps the near band.
TEST_F(MovePlanningTest, AnArmouredUnitKeepsTheFarBandOnlyFromTeamsItHasMadeOutAsAntiTank)
{
    // A 20-m ridge along column 7 keeps the enemy out of sight, so only the closeness counts.
    CellSource ridge;
    ridge.elevation = [](int x, int) { return x == 7 ? 20.0f : 0.0f; };
    fixture_.battle->SetBattlefield(BuildMap(20, 20, ridge).release());
    const int32_t antiTank = FirstWeaponOfKind(1);
    const int32_t other = FirstWeaponOfKind(0);
    ASSERT_NE(antiTank, Unit::kNoWeapon);
    ASSERT_NE(other, Unit::kNoWeapon);
    struct Case {
        const char* name;
        int32_t trueWeapon;
        int32_t shownWeapon;
        bool farBand;
    } cases[] = {
        {"an anti-tank gun made out as one", antiTank, antiTank, true},
        {"an anti-tank gun not yet made out", antiTank, other, false},
        {"another weapon believed to be an anti-tank gun", other, antiTank, true},
        {"another weapon", other, other, false},
    };
    for (const Case& c : cases) {
        MoverUnit* tank = Add(Unit::kVehicle, 50.0f, 210.0f);
        tank->armoured = true;
        auto* enemy = fixture_.AddAs<ShownWeaponUnit>(Unit::kInfantry, 1, 200.0f, 210.0f);
        enemy->trueWeapon = c.trueWeapon;
        enemy->shownWeapon = c.shownWeapon;
        MoveContext context;
        context.unit = tank;
        context.selected.AddToEnd(enemy);
        // The cell round (110, 210): about 90 m from the enemy, 150 m from where the tank stands.
        SeedRandom(77);
        float px = 0.0f;
        float py = 0.0f;
        const float score = RateMovePosition(*tank, 5, 10, context, -1.0f, &px, &py, nullptr);
        const float d = std::hypot(enemy->x - px, enemy->y - py);
        ASSERT_GT(d, 80.0f) << c.name;
        ASSERT_LT(d, 100.0f) << c.name;
        tank->SetPosition(px, py);
        ASSERT_FALSE(tank->CanSeePoint(enemy->x, enemy->y)) << c.name;
        tank->SetPosition(50.0f, 210.0f);
        // A vehicle's usable point has exposure 0.6: 2 x (1 - 0.6), times (d / 120) cubed.
        const float q = d / 120.0f;
        EXPECT_NEAR(score, c.farBand ? 0.8f * q * q * q : 0.8f, 1e-3f) << c.name;
        fixture_.battle->UnitList().Remove(enemy, true);
        fixture_.battle->UnitList().Remove(tank, true);
    }
}

// An armoured unit with a target ends its orders with a halt facing that target, whether or not
// the route needs a waypoint: sent to a point on its own 2-m cell it gets that halt alone.
TEST_F(MovePlanningTest, AnArmouredUnitTurnsTowardItsTargetEvenWhenItNeedsNoRoute)
{
    struct Case {
        const char* name;
        float px, py;
        int32_t routeWaypoints;
    } cases[] = {
        {"a point on its own cell", 101.9f, 101.4f, 0},
        {"a point four cells off", 109.0f, 101.0f, 1},
    };
    for (const Case& c : cases) {
        MoverUnit* tank = Add(Unit::kVehicle, 101.0f, 101.0f);
        tank->armoured = true;
        TestUnit* enemy = fixture_.Add(Unit::kInfantry, 1, 101.0f, 300.0f);
        tank->target = enemy;
        EXPECT_TRUE(RouteUnitToPoint(*tank, c.px, c.py, true, false, nullptr)) << c.name;
        ASSERT_EQ(tank->waypointCount, c.routeWaypoints + 1) << c.name;
        const Waypoint& turn = tank->waypoints[c.routeWaypoints];
        EXPECT_EQ(turn.orderType, Unit::kHaltOrderType) << c.name;
        EXPECT_EQ(turn.x, enemy->x) << c.name;
        EXPECT_EQ(turn.y, enemy->y) << c.name;
        fixture_.battle->UnitList().Remove(enemy, true);
        fixture_.battle->UnitList().Remove(tank, true);
    }
}
