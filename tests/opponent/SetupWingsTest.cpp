#include <gtest/gtest.h>

#include <vector>

#include "battle/BattleFixture.h"
#include "framework/Array2D.h"
#include "map/CellRecord.h"
#include "opponent/Deployment.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SetupSightMap.h"

namespace {

// A test unit that can be a squad.
class WingUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    bool IsSquad() override { return squad; }
    bool squad = false;
};

class NamedUnits : public ObjectList {
  public:
    NamedUnits()
    {
        Initialize();
        DisownItems();
    }
};

class SetupWingsTest : public ::testing::Test {
  protected:
    SetupWingsTest() : fixture_(20, 20)
    {
        // Side 1 plans and holds edge 2 (x = width): its front runs along y, 400 m long.
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        gThinkingWindow = nullptr;
    }
    WingUnit* Add(float x, float y)
    {
        auto* unit = new WingUnit(Unit::kInfantry);
        unit->side = SideByte(0);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        fixture_.battle->AddUnit(unit);
        return unit;
    }
    std::vector<float> Ys(PlanGroup& wing)
    {
        std::vector<float> ys;
        for (int i = 0; i < wing.Count(); ++i)
            ys.push_back(static_cast<Unit*>(wing.GetAt(i))->y);
        std::sort(ys.begin(), ys.end());
        return ys;
    }

    BattleFixture fixture_;
};

TEST_F(SetupWingsTest, ThreeWingsGiveTheCentreTheInnerUnitsOfBothFlanks)
{
    NamedUnits source;
    for (int i = 0; i < 9; ++i)
        source.Append(Add(200.0f, 20.0f + 40.0f * static_cast<float>(i)));
    PlanGroup high;
    PlanGroup low;
    PlanGroup centre;
    PlanGroup* wings[3] = {&high, &low, &centre};
    DeploymentRoutines routines(*fixture_.battle);
    for (int32_t category = 0; category < 13; ++category)
        routines.DistributeToWings(source, wings, 3, category);

    // Of nine units the low flank takes the five at y 20..180 (the 4th and 5th stand below
    // two thirds of the front), the high flank the four from 220 up. The centre then takes the
    // (4 + 1) / 3 = 1 lowest of the high flank and the (5 + 1) / 3 = 2 highest of the low one.
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(Ys(high), (std::vector<float>{260.0f, 300.0f, 340.0f}));
    EXPECT_EQ(Ys(low), (std::vector<float>{20.0f, 60.0f, 100.0f}));
    EXPECT_EQ(Ys(centre), (std::vector<float>{140.0f, 180.0f, 220.0f}));
}

TEST_F(SetupWingsTest, SquadsFollowTheirSuperiorAndEmptyCategoriesChangeNothing)
{
    WingUnit* headquarters = Add(100.0f, 100.0f);
    headquarters->headquartersLevel = 1;
    WingUnit* ownSquad = Add(120.0f, 300.0f);
    ownSquad->squad = true;
    ownSquad->linkedUnit = headquarters;
    WingUnit* strayLeader = Add(10.0f, 10.0f);
    strayLeader->headquartersLevel = 2;
    WingUnit* straySquad = Add(140.0f, 300.0f);
    straySquad->squad = true;
    straySquad->linkedUnit = strayLeader;

    PlanGroup first;
    PlanGroup second;
    PlanGroup* wings[2] = {&first, &second};
    second.Append(headquarters);
    NamedUnits source;
    source.Append(ownSquad);
    source.Append(straySquad);
    DeploymentRoutines routines(*fixture_.battle);

    // No unit of category 2 (armed armour): nothing moves.
    routines.DistributeToWings(source, wings, 2, 2);
    EXPECT_EQ(source.Count(), 2);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.Count(), 1);

    // Category 1: a squad joins the wing of its superior, or leaves the source for none.
    routines.DistributeToWings(source, wings, 2, 1);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(first.Count(), 0);
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.GetAt(1), ownSquad);
}

TEST_F(SetupWingsTest, WithOneWingEveryOtherCategoryLandsInIt)
{
    WingUnit* leader = Add(50.0f, 50.0f);
    leader->headquartersLevel = 1;
    WingUnit* follower = Add(60.0f, 60.0f);
    follower->linkedUnit = leader;
    WingUnit* armour = Add(70.0f, 350.0f);
    armour->armoured = true;
    armour->hasWeapon = true;
    WingUnit* plain = Add(80.0f, 200.0f);
    NamedUnits source;
    for (Unit* unit : std::vector<Unit*>{leader, follower, armour, plain})
        source.Append(unit);
    PlanGroup only;
    PlanGroup* wings[1] = {&only};
    DeploymentRoutines routines(*fixture_.battle);
    for (int32_t category = 0; category < 13; ++category)
        routines.DistributeToWings(source, wings, 1, category);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(only.Count(), 4);
    // The headquarters with a subordinate is category 0 and goes first.
    EXPECT_EQ(only.GetAt(0), leader);
}

class SetupSightTest : public ::testing::Test {
  protected:
    explicit SetupSightTest(int w = 20, int h = 3) : fixture_(w, h)
    {
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        fixture_.battle->visibilityRange = 1000.0f;
    }
    Battle& TheBattle() { return *fixture_.battle; }
    BattleFixture fixture_;
};

TEST_F(SetupSightTest, DirectionsFaceTheEnemysEdges)
{
    struct Case {
        int32_t owners[4];
        uint16_t mask;
    };
    const Case cases[] = {
        {{2, 0, 2, 2}, static_cast<uint16_t>((1u << 14) | (1u << 15) | 1u | (1u << 1) | (1u << 2))},
        {{2, 2, 0, 2}, static_cast<uint16_t>(0x7Cu)},
        {{2, 2, 2, 0}, static_cast<uint16_t>(0x7C0u)},
        {{0, 2, 2, 2}, static_cast<uint16_t>(0x7C00u)},
        {{0, 1, 0, 2}, static_cast<uint16_t>(0x7C7Cu)},
        // The enemy owns no edge: nothing is looked at.
        {{1, 2, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        for (int e = 0; e < 4; ++e)
            TheBattle().edgeOwner[e] = c.owners[e];
        EXPECT_EQ(SetupSightDirections(TheBattle()), c.mask)
            << c.owners[0] << c.owners[1] << c.owners[2] << c.owners[3];
    }
}

TEST_F(SetupSightTest, FarRangesShrinkToTheSightDistance)
{
    // Looking along +x from the first column (x = 10) of a 400-m map: on open ground every sample
    // inside the map is seen, one past the edge counts half.
    const uint16_t alongX = 1u << 4;
    struct Case {
        float sightDistance;
        int32_t far;
        int32_t nearValue;
    };
    const Case cases[] = {
        // 500 and 1000 m both past the edge: 0.5 of 1.0.
        {1000.0f, 50, 100},
        // 300 and 400 m: the first inside, the second past the edge: 1.25 of 1.5.
        {400.0f, 83, 100},
        // 225 and 300 m: both inside; 75 m stays and 250 m becomes 187.5 m.
        {300.0f, 100, 100},
    };
    for (const Case& c : cases) {
        TheBattle().visibilityRange = c.sightDistance;
        const uint16_t value = RateCellSight(TheBattle(), 0, 1, alongX);
        EXPECT_EQ(value >> 8, c.far) << c.sightDistance;
        EXPECT_EQ(value & 0xFF, c.nearValue) << c.sightDistance;
    }
}

class SmallMapSightTest : public SetupSightTest {
  protected:
    SmallMapSightTest() : SetupSightTest(3, 3) {}
};

TEST_F(SmallMapSightTest, SamplesAllOffTheMapRateFiftyInBothBands)
{
    TheBattle().edgeOwner[0] = 0;
    const uint16_t value = RateCellSight(TheBattle(), 1, 1, SetupSightDirections(TheBattle()));
    EXPECT_EQ(value, 50 * 256 + 50);
}

TEST_F(SetupSightTest, OnlyTheSidesZoneCellsAreRated)
{
    Battlefield& map = *TheBattle().GetBattlefield();
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j)
            map.Cell(i, j).flags = 0;
    // Side 1 sets up in codes 1 to 3; code 4 is the other side's.
    map.Cell(0, 0).flags = static_cast<uint8_t>(2 << kCellZoneShift);
    map.Cell(1, 0).flags = static_cast<uint8_t>(4 << kCellZoneShift);
    map.Cell(19, 2).flags = static_cast<uint8_t>(1 << kCellZoneShift);
    Array2D sightMap;
    ASSERT_TRUE(sightMap.Allocate(2, 20, 3));
    sightMap.At<uint16_t>(5, 1) = 777;

    TheBattle().edgeOwner[0] = 0;
    BuildSetupSightMap(TheBattle(), sightMap);
    for (uint32_t i = 0; i < 20; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            const bool zone = (i == 0 && j == 0) || (i == 19 && j == 2);
            EXPECT_EQ(sightMap.At<uint16_t>(i, j) != 0, zone) << i << "," << j;
        }
    }

    // With the enemy owning no edge nothing is looked at: every cell rates 0.
    TheBattle().edgeOwner[0] = 1;
    DeploymentRoutines routines(TheBattle());
    routines.BuildSetupSightMap(sightMap);
    for (uint32_t i = 0; i < 20; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(sightMap.At<uint16_t>(i, j), 0) << i << "," << j;
}

} // namespace
