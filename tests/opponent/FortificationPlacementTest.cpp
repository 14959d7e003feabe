/*
 * Checks how fortifications are rated against the ground and moved to their cells on a map of 30
 * by 30 coarse cells, each 20 m wide. RateFortificationCell scores one cell from terrain, view,
 * entry and the held map edges; PlaceFortificationBatch uses such scores to place a list of units
 * within their setup zones; DeploymentRoutines picks the types it handles out of a mixed list.
 * Tests paint zones and terrain first, then add units and place them. The planned side and the
 * free setup flag are globals, which the fixture sets before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "framework/Array2D.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/Deployment.h"
#include "opponent/FortificationPlacement.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"
#include "tests/opponent/SightMapCells.h"

namespace {

class FortificationPlacementTest : public ::testing::Test {
  protected:
    FortificationPlacementTest()
    {
        // A fixed seed makes the random draws in placement repeat from run to run.
        SeedRandom(31337);
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = true;
        gFreeSetup = true;
        Battle& battle = *fixture_.battle;
        // An edge owner of 1 stands for the planned side and 0 for the enemy in the tests below.
        // With 2 on every edge, neither side holds one and the front factor leaves the scores
        // alone, so terrain can be tested by itself.
        for (int32_t& owner : battle.edgeOwner)
            owner = 2;
        sightMap_.Allocate(2, static_cast<uint32_t>(Map().Width()), static_cast<uint32_t>(Map().Height()));
        sightMap_.Clear();
        SetZones([](int, int) { return 0; });
        for (int ci = 0; ci < Map().Width(); ++ci)
            for (int cj = 0; cj < Map().Height(); ++cj)
                SetCellType(ci, cj, 0);
    }
    // The flag is global and would otherwise stay on for tests outside this fixture.
    ~FortificationPlacementTest() override { gFreeSetup = false; }
    TestUnit* AddFortification(int32_t type, float px = 5.0f, float py = 5.0f)
    {
        TestUnit* unit = Add(Unit::kFortification, px, py);
        unit->typeIndex = type;
        return unit;
    }
    TestUnit* Add(int32_t kind, float px, float py)
    {
        TestUnit* unit = fixture_.Add(kind, 0, px, py);
        // Looks enterable_ up at the time of the call, so a test can close the ground after its
        // units are made. The check for an empty function is needed because calling one throws;
        // with none set, each place can be entered.
        unit->canEnter = [this](float ex, float ey) { return enterable_ ? enterable_(ex, ey) : true; };
        return unit;
    }
    Battlefield& Map() { return *fixture_.battle->GetBattlefield(); }
    // Every fine cell of the coarse cell takes the type.
    void SetCellType(int ci, int cj, int type)
    {
        for (int i = ci * 10; i < ci * 10 + 10; ++i)
            for (int j = cj * 10; j < cj * 10 + 10; ++j)
                SetFineType(Map(), i, j, type);
    }
    void SetZones(const std::function<int(int, int)>& zoneOf) { SetZoneCodes(Map(), zoneOf); }
    static std::pair<int, int> CellOf(const Unit& unit)
    {
        // Dividing by the 20 m cell width and cutting off the fraction gives the coarse cell: 210
        // m falls in cell 10.
        return {static_cast<int>(unit.x / 20.0f), static_cast<int>(unit.y / 20.0f)};
    }

    BattleFixture fixture_{30, 30};
    Array2D sightMap_;
    std::function<bool(float, float)> enterable_;
};

class FortificationBatch : public ObjectList {
  public:
    FortificationBatch()
    {
        // The batch borrows units that the battle fixture made, so it disowns them before the
        // first one is appended.
        Initialize();
        DisownItems();
    }
};

// A unit that counts the runs of its set-up operation.
class SetUpCountingUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    void InitialiseForType() override
    {
        ++setUps;
        // Comparing the generator's state before and after shows whether the set-up drew a number.
        // Once drewNothing has turned false, later runs cannot set it back.
        const uint32_t before = gRandom.State();
        TestUnit::InitialiseForType();
        drewNothing = drewNothing && gRandom.State() == before;
    }
    int setUps = 0;
    bool drewNothing = true;
};

} // namespace

TEST(FortificationSpoilTest, RadiusByType)
{
    const int32_t expected[7] = {1, 0, 1, 2, 3, 3, 2};
    for (int32_t type = 0; type < 7; ++type)
        EXPECT_EQ(FortificationSpoilRadius(type), expected[type]) << type;
}

TEST_F(FortificationPlacementTest, EachTypeRatesItsGround)
{
    struct Case {
        const char* name;
        int32_t type;
        int terrain;
        int neighbours; // terrain of the cells left and right; -1 leaves them open
        bool withSight;
        int32_t score;
    };
    const Case cases[] = {
        {"a block on a road with passage on both sides", 0, 13, 19, false, 2000},
        {"a block on a road", 0, 13, -1, false, 1000},
        {"a block off the road", 0, 7, -1, false, 200},
        {"a block on a passage", 0, 25, -1, false, 1},
        {"a type-5 block on a track is off the road", 5, 14, 19, false, 200},
        {"a type-5 block on a road with passage", 5, 51, 19, false, 2000},
        {"a trench on a road without a sight map", 1, 13, -1, false, 1000},
        {"a trench in the open without a sight map", 1, 0, -1, false, 2000},
        {"a trench on bad ground", 1, 40, -1, true, 200},
        {"wire on its best ground", 2, 20, -1, false, 2000},
        {"wire on type 4", 4, 4, -1, false, 1700},
        {"wire on ordinary ground", 2, 10, -1, false, 1000},
        {"wire on type 36", 2, 36, -1, false, 200},
        {"wire on high types", 4, 46, -1, false, 200},
        {"mines on their best ground", 3, 9, -1, false, 2000},
        {"mines on type 37", 3, 37, -1, false, 200},
        {"mines elsewhere", 3, 40, -1, false, 1000},
    };
    for (const Case& c : cases) {
        TestUnit* unit = AddFortification(c.type);
        SetCellType(10, 10, c.terrain);
        // Both neighbours are written on every pass, with 0 for open ground, so that a passage
        // from an earlier case does not raise a later block's score from 1000 to 2000.
        SetCellType(9, 10, c.neighbours >= 0 ? c.neighbours : 0);
        SetCellType(11, 10, c.neighbours >= 0 ? c.neighbours : 0);
        EXPECT_EQ(RateFortificationCell(10, 10, unit, c.withSight ? &sightMap_ : nullptr), c.score) << c.name;
    }
    // Type 20 ground is not needed here: the entry test overrides the terrain, and the worst score
    // is 1 rather than 0.
    TestUnit* blocked = AddFortification(2);
    enterable_ = [](float, float) { return false; };
    EXPECT_EQ(RateFortificationCell(10, 10, blocked, nullptr), 1) << "a cell it cannot enter is the worst";
}

TEST_F(FortificationPlacementTest, ATrenchRatesTheViewBeyondSixteenBits)
{
    TestUnit* trench = AddFortification(1);
    SetSightCell(sightMap_, 4, 4, 50, 100);
    // The second sight value weighs two thirds and the first one third: (66.7 + 16.65) x 2000 =
    // 166,700, far more than a signed 16-bit score could hold.
    const auto expected = static_cast<int32_t>((100.0f * 0.667f + 50.0f * 0.333f) * 2000.0f);
    EXPECT_GT(expected, 32767);
    EXPECT_EQ(RateFortificationCell(4, 4, trench, &sightMap_), expected);
    SetCellType(4, 4, 14);
    EXPECT_EQ(RateFortificationCell(4, 4, trench, &sightMap_), expected / 2) << "halved on a road";
}

TEST_F(FortificationPlacementTest, TheFrontFactorFavoursCellsAwayFromTheOwnEdge)
{
    Battle& battle = *fixture_.battle;
    TestUnit* wire = AddFortification(2);
    SetCellType(3, 5, 20);
    SetCellType(3, 25, 20);
    // The planned side holds y = 0, the enemy y = H (600 m).
    battle.edgeOwner[3] = 1;
    battle.edgeOwner[1] = 0;
    // The centre of row 5 lies at 110 m, and the factor climbs from 0 at the own edge to 1 at 0.6
    // x 600 = 360 m. That gives 110 / 360 = 0.306 and a score of 611 instead of 2000.
    const float near = 110.0f * 1.66667f / 600.0f;
    EXPECT_EQ(RateFortificationCell(3, 5, wire, nullptr), static_cast<int32_t>(2000.0f * near));
    EXPECT_EQ(RateFortificationCell(3, 25, wire, nullptr), 2000) << "beyond 0.6 H nothing changes";
    battle.edgeOwner[1] = 2;
    // With no enemy on the opposite edge the loss is halved: (0.306 + 1) / 2 = 0.653, so the score
    // is 1305.
    EXPECT_EQ(RateFortificationCell(3, 5, wire, nullptr),
              static_cast<int32_t>(2000.0f * ((near + 1.0f) * 0.5f)));
    // Held at the far end: cells past 0.4 H lose.
    battle.edgeOwner[3] = 0;
    battle.edgeOwner[1] = 1;
    // The centre of row 25 lies at 510 m, 270 m past the 240 m mark, which leaves a factor of 0.25
    // and a score of about 500.
    const float far = (0.4f * 600.0f - 510.0f) / 600.0f * 1.66667f + 1.0f;
    EXPECT_EQ(RateFortificationCell(3, 25, wire, nullptr), static_cast<int32_t>(2000.0f * far));
    EXPECT_EQ(RateFortificationCell(3, 5, wire, nullptr), 2000);
}

TEST_F(FortificationPlacementTest, ATrenchScoreAbove32767KeepsItsOrder)
{
    // Three cells of the zone: views worth 200,000, 66,700 and about 22,700.
    SetZones([](int i, int j) { return (j == 20 && (i == 5 || i == 10 || i == 15)) ? 1 : 0; });
    // Cut down to 16 bits, the three scores would be about 3,392, 1,164 and 22,678, and the
    // poorest view, in column 15, would win. The batch is expected to hand out cells from the best
    // score downwards, one to each trench in list order.
    SetSightCell(sightMap_, 10, 20, 100, 100);
    SetSightCell(sightMap_, 5, 20, 0, 50);
    SetSightCell(sightMap_, 15, 20, 0, 17);
    // The planned side holds y = 0 only: trenches run across y.
    fixture_.battle->edgeOwner[3] = 1;
    fixture_.battle->edgeOwner[1] = 0;
    FortificationBatch batch;
    for (int k = 0; k < 3; ++k)
        batch.Append(AddFortification(1));
    PlaceFortificationBatch(batch, &sightMap_);
    const std::pair<int, int> expected[3] = {{10, 20}, {5, 20}, {15, 20}};
    for (int k = 0; k < 3; ++k) {
        auto* unit = static_cast<Unit*>(batch.GetAt(k));
        EXPECT_EQ(CellOf(*unit), expected[k]) << k;
        EXPECT_FLOAT_EQ(unit->facing, 90.0f);
        const float cx = (static_cast<float>(expected[k].first) + 0.5f) * 20.0f;
        EXPECT_LE(std::fabs(unit->x - cx), 2.0f);
    }
}

TEST_F(FortificationPlacementTest, OnlyTypesWithARadiusKeepAwayFromTheSide)
{
    // A row of zone cells; the best one holds a friendly squad.
    SetZones([](int i, int j) { return (j == 10 && i >= 5 && i <= 15) ? 2 : 0; });
    // For wire, type 20 scores 2000 and type 46 only 200, so column 10 would win if the squad
    // there did not spoil it. Wire of type 2 has a radius of 1, which rules out columns 9 to 11. A
    // type 1 trench has radius 0 and ignores the squad.
    for (int i = 5; i <= 15; ++i)
        SetCellType(i, 10, i == 10 ? 20 : 46);
    Add(Unit::kInfantry, 210.0f, 210.0f);
    // Another side's unit spoils nothing.
    fixture_.Add(Unit::kInfantry, 1, 250.0f, 210.0f);

    FortificationBatch wire;
    wire.Append(AddFortification(2));
    PlaceFortificationBatch(wire, nullptr);
    const int wireColumn = CellOf(*static_cast<Unit*>(wire.GetAt(0))).first;
    EXPECT_TRUE(wireColumn < 9 || wireColumn > 11) << wireColumn;

    // The squad's cell becomes the trench's best ground: the trench takes it all the same.
    SetCellType(10, 10, 0);
    FortificationBatch trench;
    trench.Append(AddFortification(1));
    PlaceFortificationBatch(trench, nullptr);
    EXPECT_EQ(CellOf(*static_cast<Unit*>(trench.GetAt(0))), std::make_pair(10, 10));
}

TEST_F(FortificationPlacementTest, AUsedCellDropsToTheWorstScore)
{
    // Two zone cells for three units force a repeat: the first two must take different cells, and
    // the third has to share one of them instead of leaving the zone or staying where it was.
    SetZones([](int i, int j) { return (j == 7 && (i == 7 || i == 8)) ? 1 : 0; });
    FortificationBatch batch;
    for (int k = 0; k < 3; ++k)
        batch.Append(AddFortification(4, 590.0f, 590.0f));
    PlaceFortificationBatch(batch, nullptr);
    std::set<std::pair<int, int>> firstTwo;
    for (int k = 0; k < 2; ++k)
        firstTwo.insert(CellOf(*static_cast<Unit*>(batch.GetAt(k))));
    EXPECT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo.count(CellOf(*static_cast<Unit*>(batch.GetAt(2)))), 1u)
        << "with nothing better left a used cell is taken again";
}

TEST_F(FortificationPlacementTest, TheDeploymentStateNamesTheZone)
{
    SetZones([](int i, int) { return i < 10 ? 1 : 3; });
    struct Case {
        const char* name;
        int32_t type;
        int32_t state;
        bool placed;
    };
    // No cell carries zone 2, so wire that names it stays at x = 590, while mines ignore the state
    // and are still moved. State 0 accepts any nonzero zone, and state 3 confines the wire to
    // columns 10 and up.
    const Case cases[] = {
        {"a zone with no cell", 2, 2, false},
        {"its own zone", 2, 3, true},
        {"any zone of the side", 2, 0, true},
        {"mines go anywhere", 3, 2, true},
    };
    for (const Case& c : cases) {
        FortificationBatch batch;
        TestUnit* unit = AddFortification(c.type, 590.0f, 5.0f);
        unit->setupZone = c.state;
        batch.Append(unit);
        PlaceFortificationBatch(batch, nullptr);
        EXPECT_EQ(unit->x != 590.0f, c.placed) << c.name;
        if (c.placed && c.state > 0 && c.type != 3) {
            EXPECT_GE(CellOf(*unit).first, 10) << c.name;
        }
    }
}

TEST_F(FortificationPlacementTest, WithoutFreeSetupNothingMoves)
{
    SetZones([](int, int) { return 1; });
    // Each cell is in a zone, so the flag alone keeps the unit in place.
    gFreeSetup = false;
    FortificationBatch batch;
    TestUnit* unit = AddFortification(2, 33.0f, 44.0f);
    batch.Append(unit);
    PlaceFortificationBatch(batch, nullptr);
    EXPECT_FLOAT_EQ(unit->x, 33.0f);
    EXPECT_FLOAT_EQ(unit->y, 44.0f);
}

TEST_F(FortificationPlacementTest, ARoadBlockFacesAcrossItsRoad)
{
    // A road along y through column 10; only its middle cell is in the zone.
    for (int j = 0; j < 30; ++j)
        SetCellType(10, j, 13);
    SetZones([](int i, int j) { return (i == 10 && j == 15) ? 1 : 0; });
    FortificationBatch batch;
    TestUnit* block = AddFortification(0);
    // An odd starting angle shows that placement sets the facing itself. The single zone cell
    // makes the position certain, leaving the run of the road to decide the angle.
    block->facing = 33.0f;
    batch.Append(block);
    PlaceFortificationBatch(batch, nullptr);
    EXPECT_EQ(CellOf(*block), std::make_pair(10, 15));
    EXPECT_FLOAT_EQ(block->facing, 90.0f);
}

TEST_F(FortificationPlacementTest, TheRoutinesTakeTheirTypesOutOfTheList)
{
    SetZones([](int, int) { return 1; });
    FortificationBatch all;
    // The first routine takes the two units of type 1, leaving seven of the nine. The second takes
    // types 0 and 2 to 6, so the unknown type 7 must remain. The mixed order checks that removing
    // an entry does not make a routine skip the next one.
    for (int32_t type : {1, 0, 6, 2, 1, 7, 3, 4, 5})
        all.Append(AddFortification(type));
    DeploymentRoutines routines(*fixture_.battle);
    routines.PlaceFortificationsOfType1(all, sightMap_);
    ASSERT_EQ(all.Count(), 7);
    for (int i = 0; i < all.Count(); ++i)
        EXPECT_NE(static_cast<Unit*>(all.GetAt(i))->typeIndex, 1);
    routines.PlaceFortifications(all);
    ASSERT_EQ(all.Count(), 1);
    EXPECT_EQ(static_cast<Unit*>(all.GetAt(0))->typeIndex, 7);
}

TEST_F(FortificationPlacementTest, ATrenchRunsItsSetUpOnceAfterPlacementPlacedOrNot)
{
    SetZones([](int i, int) { return i < 10 ? 1 : 0; });
    struct Case {
        const char* name;
        int32_t type;
        int32_t state;
        bool placed;
        int setUps;
    };
    const Case cases[] = {
        {"a placed trench", 1, 1, true, 1},
        {"a trench whose zone has no cell", 1, 2, false, 1},
        {"wire", 2, 1, true, 0},
    };
    for (const Case& c : cases) {
        auto* unit = fixture_.AddAs<SetUpCountingUnit>(Unit::kFortification, 0, 590.0f, 5.0f);
        // This unit comes straight from the battle fixture and not through Add, so it needs its
        // own entry rule.
        unit->canEnter = [](float, float) { return true; };
        unit->typeIndex = c.type;
        unit->setupZone = c.state;
        FortificationBatch batch;
        batch.Append(unit);
        PlaceFortificationBatch(batch, nullptr);
        EXPECT_EQ(unit->x != 590.0f, c.placed) << c.name;
        // A trench whose zone has no cell still runs its set-up once, so the count does not depend
        // on a successful move; wire does not run it at all.
        EXPECT_EQ(unit->setUps, c.setUps) << c.name;
        EXPECT_TRUE(unit->drewNothing) << c.name;
    }
}
