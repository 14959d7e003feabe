#include "InfantryFixture.h"
#include "framework/Random.h"
#include "map/MapFixture.h"

namespace {

constexpr int kMoveOrder = 3;

// Records the cover searches instead of running them.
class CoverWatch : public InfantryUnit {
  public:
    void SeekCover(int32_t mode, int32_t, float, float, Unit*) override
    {
        ++searches;
        lastMode = mode;
    }
    int searches = 0;
    int32_t lastMode = -1;
};

class InfantryReactionsTest : public InfantryFixture {
  protected:
    // A flat open map of 10 x 10 cells (200 m a side).
    void AddMap() { battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release()); }
    // Gives the fine cells of the 20-m cell at the point a terrain type.
    void SetCellType(float px, float py, int type)
    {
        Battlefield& map = *battle_->GetBattlefield();
        const int ci = static_cast<int>(px / 20.0f) * 10, cj = static_cast<int>(py / 20.0f) * 10;
        for (int i = ci; i < ci + 10; ++i)
            for (int j = cj; j < cj + 10; ++j) {
                uint16_t& cell = map.FineCell(i, j);
                cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
            }
    }
    CoverWatch* MakeWatched(float px = 100.0f, float py = 100.0f)
    {
        auto* unit = new CoverWatch();
        unit->InitialiseFromType(kTestType, kUsForce, 3, px, py, 0.0f);
        battle_->AddUnit(unit);
        return unit;
    }
    static void GiveMoveOrder(Unit& unit)
    {
        unit.waypointCount = 2;
        for (int i = 0; i < 2; ++i) {
            unit.waypoints[i] = Waypoint();
            unit.waypoints[i].x = unit.x + 30.0f * static_cast<float>(i + 1);
            unit.waypoints[i].y = unit.y;
            unit.waypoints[i].orderType = kMoveOrder;
        }
    }
};

TEST_F(InfantryReactionsTest, ABrokenGunCrewAbandonsItsGunWhenHalfAreLost)
{
    struct Case {
        float stress;
        int casualties;
        bool abandons;
    };
    const Case cases[] = {{600.0f, 2, true}, {600.0f, 1, false}, {900.0f, 0, true}, {350.0f, 3, false}};
    uint16_t name = 100;
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4);
        MakeWeapon(2);
        row.weapon = kTestWeapon;
        row.speedClass = 1;
        InfantryUnit* gun = Make(kTestType);
        // Each gun is a crew of its own, not one already out.
        gun->nameCode = name++;
        ASSERT_TRUE(gun->HasFiringWeapon(true, false));
        gun->stress = c.stress;
        gun->casualties = c.casualties;
        const int before = battle_->UnitList().Count();
        gun->ReactToFire(false, true, 300.0f, 100.0f, false);
        EXPECT_EQ(battle_->UnitList().Count() > before, c.abandons) << c.stress << " " << c.casualties;
        EXPECT_EQ(gun->GetRemainingMen() == 0, c.abandons);
        EXPECT_EQ(gun->waypointCount, 0);
    }
}

TEST_F(InfantryReactionsTest, OnlyUnitsThatCanMoveRetreat)
{
    AddMap();
    for (uint32_t speedClass : {0u, 1u, 3u}) {
        MakeTeam(6).speedClass = speedClass;
        InfantryUnit* unit = Make(kTestType);
        unit->stress = 950.0f;
        unit->ReactToFire(false, true, 0.0f, 100.0f, false);
        EXPECT_EQ(unit->waypointCount > 0, speedClass >= 2) << speedClass;
        EXPECT_EQ(unit->Retreat(true, false), speedClass >= 2);
    }
}

TEST_F(InfantryReactionsTest, ARetreatHeadsForTheOwnEdge)
{
    AddMap();
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 100.0f, 100.0f);
    // The Allies hold the edge at x = width; falling back in good order needs cover to go to.
    ASSERT_EQ(battle_->edgeOwner[2], unit->side.IsAxis() ? 0 : 1);
    EXPECT_FALSE(unit->Retreat(false, false));
    SetCellType(150.0f, 110.0f, 5);
    ASSERT_TRUE(unit->Retreat(false, false));
    ASSERT_GE(unit->waypointCount, 1);
    EXPECT_GT(unit->waypoints[unit->waypointCount - 1].x, 100.0f);
}

TEST_F(InfantryReactionsTest, AMovingUnitKeepsOnOnlyWhileShaken)
{
    MakeTeam(6);
    gOrderTypeTable.FindMutable(kMoveOrder)->keepsMoving = 0;
    struct Case {
        float stress;
        int searches;
        int32_t mode;
    };
    const Case cases[] = {{60.0f, 0, -1}, {100.0f, 1, 1}};
    for (const Case& c : cases) {
        CoverWatch* unit = MakeWatched();
        GiveMoveOrder(*unit);
        unit->orderType = kMoveOrder;
        unit->speed = 0.05f;
        unit->stress = c.stress;
        unit->ReactToFire(false, true, 300.0f, 100.0f, false);
        EXPECT_EQ(unit->searches, c.searches) << c.stress;
        EXPECT_EQ(unit->lastMode, c.mode) << c.stress;
    }
    // An order that stops under fire sends even a shaken unit to cover.
    gOrderTypeTable.FindMutable(kMoveOrder)->keepsMoving = 1;
    CoverWatch* unit = MakeWatched();
    GiveMoveOrder(*unit);
    unit->orderType = kMoveOrder;
    unit->speed = 0.05f;
    unit->stress = 60.0f;
    unit->ReactToFire(false, true, 300.0f, 100.0f, false);
    EXPECT_EQ(unit->searches, 1);
}

TEST_F(InfantryReactionsTest, CalmMovingMenHurryOnAndStillOnesLookForCover)
{
    MakeTeam(6);
    CoverWatch* moving = MakeWatched();
    GiveMoveOrder(*moving);
    moving->commandDelay = 40.0f;
    moving->stress = 20.0f;
    moving->ReactToFire(false, false, 0.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(moving->commandDelay, 30.0f);
    EXPECT_EQ(moving->searches, 0);

    CoverWatch* still = MakeWatched();
    still->stress = 20.0f;
    still->ReactToFire(false, false, 0.0f, 0.0f, false);
    EXPECT_EQ(still->searches, 1);
    EXPECT_EQ(still->lastMode, 0);
    still->ReactToFire(false, false, 0.0f, 0.0f, true);
    EXPECT_EQ(still->searches, 1);
}

TEST_F(InfantryReactionsTest, EnemyInDirectionCountsAnActiveEnemyWithin45Degrees)
{
    MakeTeam(3);
    InfantryUnit* self = Make(kTestType, kUsForce, 100.0f, 100.0f);
    const bool ownSideIsZero = self->side.IsAxis();
    struct Case {
        int force;
        float x, y;
        bool present;
        bool found;
    };
    const Case cases[] = {
        {kGermanForce, 110.0f, 110.0f, true, true},   {kGermanForce, 110.0f, 111.0f, true, false},
        {kGermanForce, 110.0f, 110.0f, false, false}, {kUsForce, 110.0f, 110.0f, true, false},
        {kGermanForce, 150.0f, 100.0f, true, true},   {kGermanForce, 190.0f, 100.0f, true, false},
    };
    for (const Case& c : cases) {
        InfantryUnit* other = Make(kTestType, c.force, c.x, c.y);
        other->active = c.present ? 1 : 0;
        EXPECT_EQ(InfantryUnit::EnemyInDirection(ownSideIsZero, 80.0f, 100.0f, 100.0f, 200.0f, 100.0f),
                  c.found)
            << c.x << "," << c.y;
        other->active = 0;
    }
}

TEST_F(InfantryReactionsTest, UrgentCoverSearchFindsTheWoodNearby)
{
    AddMap();
    SetCellType(130.0f, 130.0f, 5);
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 110.0f, 110.0f);
    ASSERT_FALSE(unit->IsHiddenFrom(1, false, 0.0f, 0.0f));
    unit->SeekCover(1, 0, 10.0f, 10.0f, nullptr);
    ASSERT_GE(unit->waypointCount, 1);
    const Waypoint& w = unit->waypoints[0];
    EXPECT_GE(w.x, 120.0f);
    EXPECT_LT(w.x, 140.0f);
    EXPECT_GE(w.y, 120.0f);
    EXPECT_LT(w.y, 140.0f);
}

// A point's cost blends in how well the target's men see the unit where it stands, one value for
// every point: a ridge far off that shades some points from the target, and no point's own view of
// the ground about it, leaves the chosen point as it was, seed for seed.
TEST_F(InfantryReactionsTest, TheCoverSearchWeighsTheTargetsViewOfTheUnitWhereItStands)
{
    for (uint32_t seed : {3u, 17u, 101u, 2024u, 31337u, 65521u}) {
        float chosen[2][2] = {};
        for (int shaded = 0; shaded < 2; ++shaded) {
            // The ridge lies beyond the reach of every candidate's own sight score, between the
            // target and the northern copse, not on the line to the unit itself.
            CellSource source;
            if (shaded)
                source.elevation = [](int cx, int cy) {
                    return cx >= 15 && cx <= 16 && cy >= 8 ? 30.0f : 0.0f;
                };
            battle_->SetBattlefield(BuildMap(30, 15, source).release());
            // Two copses to choose from, one north and one south of the unit.
            SetCellType(110.0f, 200.0f, 5);
            SetCellType(110.0f, 110.0f, 5);
            MakeTeam(6);
            InfantryUnit* unit = Make(kTestType, kUsForce, 150.0f, 150.0f);
            unit->target = Make(kTestType, kGermanForce, 500.0f, 100.0f);
            SeedRandom(seed);
            unit->SeekCover(1, 0, 500.0f, 100.0f, nullptr);
            ASSERT_GE(unit->waypointCount, 1);
            chosen[shaded][0] = unit->waypoints[0].x;
            chosen[shaded][1] = unit->waypoints[0].y;
        }
        EXPECT_EQ(chosen[1][0], chosen[0][0]) << "seed " << seed;
        EXPECT_EQ(chosen[1][1], chosen[0][1]) << "seed " << seed;
    }
}

TEST_F(InfantryReactionsTest, AMineTakesOneManAndSlowsThePath)
{
    AddMap();
    MakeTeam(6);
    InfantryUnit* unit = Make(kTestType, kUsForce, 50.0f, 100.0f);
    GiveMoveOrder(*unit);
    unit->speed = 0.05f;
    unit->TakeMineHit(false);
    EXPECT_EQ(unit->casualties, 1);
    EXPECT_GE(unit->stress, 40.0f * (1.0f - 0.1f * static_cast<float>(unit->GetLevelFor(0))) - 1e-3f);
}

TEST_F(InfantryReactionsTest, AFiringBlastInsideABuildingShakesTheMenAndMaySetItAlight)
{
    AddMap();
    MakeTeam(4);
    SetCellType(110.0f, 110.0f, 45);
    SetCellType(30.0f, 30.0f, 45);
    uint8_t level = 0;
    int lit = 0;
    constexpr int kShots = 400;
    for (int shot = 0; shot < kShots; ++shot) {
        battle_->GetBattlefield()->CellEffectLevel(5, 5) = 0;
        InfantryUnit* unit = Make(kTestType, kUsForce, 110.0f, 110.0f);
        unit->stress = 20.0f;
        unit->aimCounter = 7;
        unit->ApplyFiringBlast();
        EXPECT_FLOAT_EQ(unit->stress, 150.0f);
        EXPECT_EQ(unit->aimCounter, 0);
        battle_->GetBattlefield()->TestCellEffect(110.0f, 110.0f, &level);
        lit += level != 0 ? 1 : 0;
        battle_->UnitList().Remove(unit, true);
    }
    // A chance of 0.013 x 6 for the building, doubled by the scenario's driest ground.
    EXPECT_GT(lit, kShots / 20);
    EXPECT_LT(lit, kShots / 2);

    // Out in the open nothing happens, and another cell never burns.
    InfantryUnit* outside = Make(kTestType, kUsForce, 150.0f, 150.0f);
    outside->stress = 20.0f;
    outside->ApplyFiringBlast();
    EXPECT_FLOAT_EQ(outside->stress, 20.0f);
    battle_->GetBattlefield()->TestCellEffect(30.0f, 30.0f, &level);
    EXPECT_EQ(level, 0);
}

} // namespace
