/*
 * Checks how a unit's set-up position is rated and how the searches choose one. RateSetupPosition
 * is tested as a product: the view plus 10, times a cover quality, times factors for terrain,
 * crowding and objectives. Other tests run PlaceUnitInSetupZone and PlaceUnitAtObjective, then
 * look at where the unit ended and which points it was asked to enter. PlacedUnit answers the
 * sight, fire and entry questions from values the test holds, so expected ratings can be worked
 * out by hand. The fixture's constructor sets the planning globals, so a test changes them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "battle/Operation.h"
#include "framework/Array2D.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SetupPlacement.h"
#include "tests/battle/BattleFixture.h"
#include "tests/opponent/SightMapCells.h"
#include "tests/support/TestRow.h"

namespace {

// A unit whose exposure, fire positions and weapon a test sets.
class PlacedUnit : public TestUnit {
  public:
    explicit PlacedUnit(int32_t kind) : TestUnit(kind) {}
    // Asks about the unit's own x and y, not a point passed in, so a rating must move the unit
    // before it calls this.
    bool CanFireFromPosition() override { return fireAt ? fireAt(x, y) : true; }
    // One fixed answer for every line of sight keeps the cover term the same at all points;
    // ratings of one unit then differ only by view, terrain, crowding, objectives or depth.
    float TraceSightTo(float, float, float, bool, bool, bool, int32_t, bool, float*) override
    {
        return exposure;
    }
    // The base class still fills in the weapon and shot kind; only the return value is replaced by
    // the test's.
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t variant) override
    {
        TestUnit::GetWeapon(weaponOut, shotKind, variant);
        return armed;
    }
    // Left empty, it lets the unit fire from anywhere.
    std::function<bool(float, float)> fireAt;
    float exposure = 0.5f;
    // Matters to the reach around an objective: infantry gets 100 m with 0 here and 200 m with 2.
    int32_t armed = 0;
};

// A separate copy of the rating's cover curve, so a change of coefficients there must be made here
// too. It falls as exposure rises from 0 to 1: 9.189 at 0, about 3.106 at 0.5 and 0.808 at 1.
float CoverQuality(float e)
{
    return 7.569f * e * e - 15.95f * e + 9.189f;
}

class SetupPlacementTest : public ::testing::Test {
  protected:
    SetupPlacementTest()
    {
        // A fixed seed makes any random draws in the searches the same on every run.
        SeedRandom(777);
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        Battle& battle = *fixture_.battle;
        battle.planGroups[kAlliedSide] = new ObjectList;
        battle.planGroups[kAlliedSide]->Initialize();
        // The group whose members count as friends. Add() does not put a unit in it, so units
        // crowd each other only after a test appends them here.
        friends_ = new PlanGroup;
        battle.planGroups[kAlliedSide]->Append(friends_);
        // Long enough to leave a depth preference at full strength: the depth test sees it weaken
        // at 250 m but not at 500 or 600 m.
        battle.visibilityRange = 1000.0f;
        // Nobody's edges: no depth preference unless a test gives one.
        for (int32_t& owner : battle.edgeOwner)
            owner = 2;
        // Two values for each map cell, the near and the far view in percent. Cleared to 0, a cell
        // gives no view until SetSightCell lights it.
        sightMap_.Allocate(2, static_cast<uint32_t>(Map().Width()), static_cast<uint32_t>(Map().Height()));
        sightMap_.Clear();
        // Terrain type 0 leaves a rating unscaled, and one zone code everywhere lets a search use
        // the whole map.
        FillFine(0);
        SetZones([](int, int) { return 1; });
    }
    PlacedUnit* Add(int32_t kind, float px, float py)
    {
        auto* unit = new PlacedUnit(kind);
        unit->side = SideByte(0);
        unit->x = px;
        unit->y = py;
        unit->active = 1;
        // The answer is looked up in enterable_ at the time of the call, so a test may set or
        // change the rule after adding the unit. Each point is recorded before the answer, so
        // refused points are in asked_ too.
        unit->canEnter = [this](float ex, float ey) {
            asked_.emplace_back(ex, ey);
            return enterable_ ? enterable_(ex, ey) : true;
        };
        fixture_.battle->AddUnit(unit);
        return unit;
    }
    Battlefield& Map() { return *fixture_.battle->GetBattlefield(); }
    void SetFine(int i, int j, int type) { SetFineType(Map(), i, j, type); }
    void FillFine(int type) { FillFineType(Map(), type); }
    void SetZones(const std::function<int(int, int)>& zoneOf) { SetZoneCodes(Map(), zoneOf); }
    // Turns metres into 20 m cells and takes the zone code from the upper bits of the cell's
    // flags: x = 150 falls in cell 7.
    int ZoneAt(float px, float py)
    {
        return Map().Cell(static_cast<int>(px / 20.0f), static_cast<int>(py / 20.0f)).flags >> kCellZoneShift;
    }

    // Members are built in the order they are declared, so the game data is there before fixture_
    // builds a battle.
    GameDataLoaded data_;
    BattleFixture fixture_{30, 30};
    PlanGroup* friends_ = nullptr;
    Array2D sightMap_;
    // Grows over the whole test, so clear it before a search whose points are to be checked.
    std::vector<std::pair<float, float>> asked_;
    std::function<bool(float, float)> enterable_;
};

} // namespace

TEST_F(SetupPlacementTest, RatesByModeCoverAndView)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool opponent;
        bool supportWeapon;
        bool spotter;
        int32_t weaponKind; // -1: no weapon
        float range;
        float view;
    };
    // Near 40 %, far 80 %: the view of mode 1 is 0.667 x 80 + 0.333 x 40.
    const float mixed = 0.667f * 80.0f + 0.333f * 40.0f;
    // With near 40 and far 80 the outcomes stay apart: 0 for no view, 40 for near, 66.68 for
    // mixed, 13.36 for near less a third of far, and 33.32 for wanting to stay unseen.
    const Case cases[] = {
        {"attacking plain infantry sees nothing", Unit::kInfantry, false, false, false, -1, 0.0f, 0.0f},
        {"defending plain infantry looks near", Unit::kInfantry, true, false, false, -1, 0.0f, 40.0f},
        {"a spotter looks far", Unit::kInfantry, true, false, true, -1, 0.0f, mixed},
        {"an attacking support weapon looks far", Unit::kInfantry, false, true, false, -1, 0.0f, mixed},
        {"an unarmed support team keeps to the near ground", Unit::kInfantry, true, true, false, -1, 0.0f,
         40.0f - 0.333f * 80.0f},
        {"a long gun looks far", Unit::kInfantry, true, true, false, 1, 700.0f, mixed},
        {"a short gun keeps near", Unit::kInfantry, true, true, false, 1, 600.0f, 40.0f - 0.333f * 80.0f},
        {"a flame team wants to stay unseen", Unit::kInfantry, true, true, false, 6, 50.0f, 100.0f - mixed},
    };
    for (const Case& c : cases) {
        gSideCodeIsOpponent = c.opponent;
        PlacedUnit* unit = Add(c.kind, 10.0f, 10.0f);
        if (c.weaponKind >= 0) {
            // Each armed case rewrites the same table row, which works because a unit is rated
            // before the next case changes it.
            WeaponRecord& w = TestRow(gWeaponTable, 10);
            w.kind = static_cast<uint32_t>(c.weaponKind);
            w.maxRange = c.range;
            unit->weapon = 10;
        }
        SetSightCell(sightMap_, 5, 5, 40, 80);
        const float s = RateSetupPosition(unit, sightMap_, 110.0f, 110.0f, c.supportWeapon, c.spotter, false);
        // The 10 added to the view keeps a point with no view from rating 0, so cover still counts
        // there. For the spotter: (66.68 + 10) x 3.106 is about 238.2.
        EXPECT_NEAR(s, (c.view + 10.0f) * CoverQuality(0.5f), 0.01f) << c.name;
        // The rating leaves the unit on the rated point, so a caller that only wants to compare
        // points must put it back itself.
        EXPECT_FLOAT_EQ(unit->x, 110.0f) << c.name;
        EXPECT_FLOAT_EQ(unit->y, 110.0f) << c.name;
    }
}

// A vehicle's exposure is raised to the power 0.3 before it enters the cover curve: 0.5 becomes
// about 0.81, and the quality drops from 3.106 to about 1.23. Its view term is 100 less the mixed
// view.
TEST_F(SetupPlacementTest, AVehicleCountsOnlyGoodCoverAndPrefersHiddenGround)
{
    PlacedUnit* vehicle = Add(Unit::kVehicle, 10.0f, 10.0f);
    SetSightCell(sightMap_, 5, 5, 40, 80);
    const float mixed = 0.667f * 80.0f + 0.333f * 40.0f;
    const float e = std::pow(0.5f, 0.3f);
    EXPECT_NEAR(RateSetupPosition(vehicle, sightMap_, 110.0f, 110.0f, false, false, false),
                (100.0f - mixed + 10.0f) * CoverQuality(e), 0.01f);
    // Exposure below 0.25 is taken as 0.25, so 0.1 gives 0.25^0.3, about 0.66, and better cover
    // than that earns a vehicle nothing more.
    vehicle->exposure = 0.1f;
    const float hidden = std::pow(0.25f, 0.3f);
    EXPECT_NEAR(RateSetupPosition(vehicle, sightMap_, 110.0f, 110.0f, false, false, false),
                (100.0f - mixed + 10.0f) * CoverQuality(hidden), 0.01f);
}

TEST_F(SetupPlacementTest, UnusablePointsAndTerrainScaleTheRating)
{
    PlacedUnit* unit = Add(Unit::kInfantry, 10.0f, 10.0f);
    const float plain = 10.0f * CoverQuality(0.5f);
    EXPECT_FLOAT_EQ(RateSetupPosition(unit, sightMap_, -1.0f, 50.0f, false, false, false), -999.0f);
    // The map's height itself is already outside: the upper bound is exclusive.
    EXPECT_FLOAT_EQ(RateSetupPosition(unit, sightMap_, 50.0f, Map().HeightMetres(), false, false, false),
                    -999.0f);
    // Stays in force for the rest of the test, where every further point has x below 100.
    enterable_ = [](float px, float) { return px < 100.0f; };
    EXPECT_FLOAT_EQ(RateSetupPosition(unit, sightMap_, 150.0f, 50.0f, false, false, false), -999.0f);
    EXPECT_FLOAT_EQ(unit->x, 10.0f) << "an unusable point does not move the unit";
    unit->fireAt = [](float px, float) { return px > 30.0f; };
    // -1 marks a point the unit can enter but not fire from, which still ranks above the -999 of
    // an unusable one. The rule sees x = 20 only because the unit has been moved there.
    EXPECT_FLOAT_EQ(RateSetupPosition(unit, sightMap_, 20.0f, 50.0f, false, false, false), -1.0f);
    EXPECT_NEAR(RateSetupPosition(unit, sightMap_, 50.0f, 50.0f, false, false, false), plain, 0.001f);

    struct Case {
        int type;
        int32_t kind;
        float factor;
    };
    // The factor depends on both terrain type and unit kind: type 4 leaves infantry alone but cuts
    // a vehicle to 0.3.
    const Case cases[] = {{19, Unit::kInfantry, 0.1f},
                          {38, Unit::kInfantry, 0.1f},
                          {39, Unit::kVehicle, 0.1f},
                          {4, Unit::kInfantry, 1.0f},
                          {4, Unit::kVehicle, 0.3f}};
    for (const Case& c : cases) {
        PlacedUnit* u = Add(c.kind, 10.0f, 10.0f);
        SetFine(25, 25, c.type);
        // Both points lie in sight cell (2, 2), so the view is equal. With fine cells of 2 m, 45 m
        // falls in fine cell 22 and 51 m in the changed cell 25, which leaves terrain as the only
        // difference.
        const float base = RateSetupPosition(u, sightMap_, 45.0f, 45.0f, false, false, false);
        const float on = RateSetupPosition(u, sightMap_, 51.0f, 51.0f, false, false, false);
        EXPECT_NEAR(on, base * c.factor, 0.001f) << "type " << c.type << " kind " << c.kind;
        SetFine(25, 25, 0);
    }
}

// The factor is 1 less the sum over 16,000 and stops at 0: a friend on the very spot gives 27,000,
// which would otherwise make it negative. The friend at (25, 25) is 35.4 m off and counts for
// nothing, so distance is straight-line and not taken per axis.
TEST_F(SetupPlacementTest, FriendsWithin30MetresCrowdThePoint)
{
    struct Case {
        float dx;
        float dy;
        float factor;
    };
    // (30 - d)^3 of 16,000 taken off: 10 m gives 8,000, 20 m 1,000; from 30 m nothing.
    const Case cases[] = {{0.0f, 0.0f, 0.0f},  {10.0f, 0.0f, 0.5f},  {0.0f, -20.0f, 15.0f / 16.0f},
                          {30.0f, 0.0f, 1.0f}, {25.0f, 25.0f, 1.0f}, {31.0f, 0.0f, 1.0f}};
    PlacedUnit* unit = Add(Unit::kInfantry, 100.0f, 100.0f);
    // Puts the unit in its own friends' list on purpose. If it counted itself at distance 0, the
    // plain rating would be 0.
    friends_->Append(unit);
    const float plain = RateSetupPosition(unit, sightMap_, 100.0f, 100.0f, false, false, false);
    EXPECT_NEAR(plain, 10.0f * CoverQuality(0.5f), 0.001f) << "the unit never crowds itself";
    for (const Case& c : cases) {
        PlacedUnit* other = Add(Unit::kInfantry, 100.0f + c.dx, 100.0f + c.dy);
        friends_->Append(other);
        EXPECT_NEAR(RateSetupPosition(unit, sightMap_, 100.0f, 100.0f, false, false, false), plain * c.factor,
                    0.001f)
            << c.dx << ", " << c.dy;
        // Taken out again so that each case has a single friend.
        friends_->Remove(other, false);
    }
    // Two friends at 10 m reach the full crowding together.
    for (int k = 0; k < 2; ++k)
        friends_->Append(Add(Unit::kInfantry, 90.0f + 20.0f * static_cast<float>(k), 100.0f));
    EXPECT_FLOAT_EQ(RateSetupPosition(unit, sightMap_, 100.0f, 100.0f, false, false, false), 0.0f);
}

TEST_F(SetupPlacementTest, CrowdingCallbacksSumEveryGroupButTheUnit)
{
    PlacedUnit* unit = Add(Unit::kInfantry, 0.0f, 0.0f);
    auto* second = new PlanGroup;
    fixture_.battle->planGroups[kAlliedSide]->Append(second);
    friends_->Append(Add(Unit::kInfantry, 110.0f, 100.0f));
    second->Append(Add(Unit::kInfantry, 100.0f, 80.0f));
    // On the very spot the unit would add 27,000, so the expected 9,000 also proves that it is
    // skipped.
    second->Append(unit);
    CrowdingRecord record;
    record.x = 100.0f;
    record.y = 100.0f;
    record.unit = unit;
    unit->x = 100.0f;
    unit->y = 100.0f;
    // The callback gets one group at a time and adds its members to the same record, so the sum
    // carries over from group to group.
    fixture_.battle->planGroups[kAlliedSide]->ForEach(SumCrowding, &record);
    EXPECT_FLOAT_EQ(record.sum, 8000.0f + 1000.0f);
}

TEST_F(SetupPlacementTest, APointInAnotherZoneIsNeverRated)
{
    // Zone 1 on the left half, the other side's zone 4 on the right.
    SetZones([](int i, int) { return i < 5 ? 1 : 4; });
    for (bool opponent : {false, true}) {
        gSideCodeIsOpponent = opponent;
        // Starts in cell 7, which is zone 4, so ending in zone 1 takes a real move.
        PlacedUnit* unit = Add(Unit::kInfantry, 150.0f, 150.0f);
        asked_.clear();
        PlaceUnitInSetupZone(unit, sightMap_, false);
        // With no points asked, the loop below would pass without checking anything.
        ASSERT_FALSE(asked_.empty());
        for (const auto& p : asked_)
            EXPECT_EQ(ZoneAt(p.first, p.second), 1) << p.first << ", " << p.second;
        EXPECT_EQ(ZoneAt(unit->x, unit->y), 1);

        // A unit with its own zone code takes only cells of that code.
        PlacedUnit* own = Add(Unit::kInfantry, 50.0f, 50.0f);
        own->setupZone = 4;
        asked_.clear();
        PlaceUnitInSetupZone(own, sightMap_, true);
        ASSERT_FALSE(asked_.empty());
        for (const auto& p : asked_)
            EXPECT_EQ(ZoneAt(p.first, p.second), 4);
        EXPECT_EQ(ZoneAt(own->x, own->y), 4);
    }
}

TEST_F(SetupPlacementTest, TakesTheCellWithTheBestView)
{
    // The one lit cell: at equal cover a spotter rates it at 110 against 10 for the others.
    SetSightCell(sightMap_, 3, 7, 100, 100);
    for (bool opponent : {false, true}) {
        gSideCodeIsOpponent = opponent;
        PlacedUnit* spotter = Add(Unit::kInfantry, 15.0f, 15.0f);
        spotter->artillerySpotter = true;
        PlaceUnitInSetupZone(spotter, sightMap_, true);
        EXPECT_EQ(static_cast<int>(spotter->x / 20.0f), 3);
        EXPECT_EQ(static_cast<int>(spotter->y / 20.0f), 7);
    }
}

TEST_F(SetupPlacementTest, AUnitWithNoUsablePointStaysAndAParkedOneComesBack)
{
    enterable_ = [](float, float) { return false; };
    for (bool opponent : {false, true}) {
        gSideCodeIsOpponent = opponent;
        PlacedUnit* unit = Add(Unit::kInfantry, 50.0f, 60.0f);
        PlaceUnitInSetupZone(unit, sightMap_, false);
        EXPECT_FLOAT_EQ(unit->x, 50.0f);
        EXPECT_FLOAT_EQ(unit->y, 60.0f);

        // A parked unit is one whose x has 99,999 added. Even when no point is found, the search
        // takes the offset off again and leaves y as it was.
        PlacedUnit* parked = Add(Unit::kVehicle, 50.0f + 99999.0f, 60.0f);
        PlaceUnitInSetupZone(parked, sightMap_, false);
        EXPECT_FLOAT_EQ(parked->x, 50.0f);
        EXPECT_FLOAT_EQ(parked->y, 60.0f);

        ObjectiveGroup group;
        group.centreX = 100.0f;
        group.centreY = 100.0f;
        // 0 reports that no point was found; the unit then stays where it was.
        EXPECT_EQ(PlaceUnitAtObjective(unit, sightMap_, &group), 0);
        EXPECT_FLOAT_EQ(unit->x, 50.0f);
        EXPECT_FLOAT_EQ(unit->y, 60.0f);
    }
}

TEST_F(SetupPlacementTest, AnObjectiveIsGarrisonedOnlyWithinReach)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t armed;
        float reach;
    };
    const Case cases[] = {
        {"plain infantry", Unit::kInfantry, 0, 100.0f},
        {"fighting infantry", Unit::kInfantry, 2, 200.0f},
        {"a vehicle", Unit::kVehicle, 0, 200.0f},
    };
    ObjectiveGroup group;
    group.centreX = 300.0f;
    group.centreY = 300.0f;
    for (const Case& c : cases) {
        auto* unit = new PlacedUnit(c.kind);
        unit->armed = c.armed;
        unit->x = 10.0f;
        unit->y = 10.0f;
        std::vector<std::pair<float, float>> asked;
        unit->canEnter = [&asked](float px, float py) {
            asked.emplace_back(px, py);
            return true;
        };
        fixture_.battle->AddUnit(unit);
        EXPECT_FLOAT_EQ(ObjectiveReachRadius(unit), c.reach) << c.name;
        EXPECT_EQ(PlaceUnitAtObjective(unit, sightMap_, &group), 1) << c.name;
        ASSERT_FALSE(asked.empty()) << c.name;
        float farthest = 0.0f;
        for (const auto& p : asked) {
            // Reach is measured from the centre of the 20 m cell that holds a point, not from the
            // point: x = 213 lies in cell 10, whose centre is 210.
            const float cx = (std::floor(p.first / 20.0f) + 0.5f) * 20.0f;
            const float cy = (std::floor(p.second / 20.0f) + 0.5f) * 20.0f;
            const float d = std::hypot(cx - 300.0f, cy - 300.0f);
            EXPECT_LE(d, c.reach) << c.name;
            farthest = std::max(farthest, d);
        }
        EXPECT_GT(farthest, c.reach - 20.0f) << c.name << ": the whole reach is searched";
        // A point may lie farther out than its cell's centre, hence the allowance; the corner of a
        // cell is 14.1 m from its centre.
        EXPECT_LE(std::hypot(unit->x - 300.0f, unit->y - 300.0f), c.reach + 13.0f) << c.name;
    }
}

TEST_F(SetupPlacementTest, AShortSightPullsTheDepthProductTowardOne)
{
    Battle& battle = *fixture_.battle;
    // The planned side (1) holds edge 3 (y = 0), the enemy edge 1; nobody holds edges 0 and 2.
    battle.edgeOwner[3] = 1;
    battle.edgeOwner[1] = 0;
    const float h = Map().HeightMetres();
    // Where (1 - y / H)^0.76 is 0.5.
    const float y = h * (1.0f - std::pow(0.5f, 1.0f / 0.76f));
    struct Case {
        float sight;
        float product;
    };
    // The product is 1 - (1 - p) x min(sight / 500, 1), with p = 0.5 here. At 250 m that is 1 -
    // 0.5 x 0.5 = 0.75; from 500 m on it is p itself, and at 0 there is no preference left.
    const Case cases[] = {{250.0f, 0.75f}, {600.0f, 0.5f}, {500.0f, 0.5f}, {0.0f, 1.0f}};
    for (const Case& c : cases) {
        battle.visibilityRange = c.sight;
        EXPECT_NEAR(SetupDepthProduct(kAlliedSide, 77.0f, y), c.product, 1e-4f) << c.sight;
    }
    // With nobody beyond, the own edge's pull is halved.
    battle.edgeOwner[1] = 2;
    battle.visibilityRange = 600.0f;
    // Again 0.75, but by another route: the sight is long enough, and the missing enemy edge
    // halves the pull from 0.5 to 0.25.
    EXPECT_NEAR(SetupDepthProduct(kAlliedSide, 77.0f, y), 0.75f, 1e-4f);
    // The other side's preference runs the other way along the same axis.
    battle.edgeOwner[1] = 0;
    EXPECT_NEAR(SetupDepthProduct(kAxisSide, 77.0f, h - y), 0.5f, 1e-4f);
    // Seen from edge 1 the distance is H - y, so 1 - (H - y) / H leaves y / H, about 0.6 here, and
    // a product of about 0.68.
    EXPECT_NEAR(SetupDepthProduct(kAxisSide, 77.0f, y), std::pow(y / h, 0.76f), 1e-4f);
}

TEST_F(SetupPlacementTest, InAnOperationScoredByObjectivesTheNearestObjectiveInViewDrawsTheUnit)
{
    // The factor for an objective group D metres off whose centre can be seen from the point.
    auto inView = [](float d) {
        // Falls with distance: about 0.82 at 200 m and 0.46 at 400 m.
        return -6.94e-12f * d * d * d * d + 1.48e-8f * d * d * d - 9.152e-6f * d * d + 0.0003875f * d + 1.0f;
    };
    PlacedUnit* unit = Add(Unit::kInfantry, 10.0f, 10.0f);
    // Rated before any objective group exists, as the base for the factors below.
    const float plain = RateSetupPosition(unit, sightMap_, 100.0f, 100.0f, false, false, false);
    auto* groups = new ObjectList;
    groups->Initialize();
    fixture_.battle->objectiveGroups = groups;
    auto addGroup = [&](float cx, float cy) {
        auto* g = new ObjectiveGroup;
        g->centreX = cx;
        g->centreY = cy;
        groups->Append(g);
        return g;
    };
    // Appended first and 500 m from the rated point, so the nearer group must be found by distance
    // and not by its place in the list.
    ObjectiveGroup* farther = addGroup(600.0f, 100.0f);
    ObjectiveGroup* nearer = addGroup(100.0f, 300.0f);
    Operation operation;
    gOperation = &operation;
    struct Case {
        const char* name;
        int32_t scoring;
        float nearerX;
        float nearerY;
        float factor;
    } cases[] = {
        {"scored by the front line: no objective view", 1, 100.0f, 300.0f, 1.0f},
        {"the nearest group 200 m off in view", 2, 100.0f, 300.0f, inView(200.0f)},
        {"the nearest group 400 m off in view", 2, 100.0f, 500.0f, inView(400.0f)},
        {"every group 1,000 m off or more", 2, 100.0f, 1100.0f, 0.1f},
    };
    for (const Case& c : cases) {
        operation.scoringKind = c.scoring;
        nearer->centreX = c.nearerX;
        nearer->centreY = c.nearerY;
        // Only the last case has the factor 0.1; there both groups must be 1,000 m off, or this
        // one would still draw the unit from 500 m.
        farther->centreX = c.factor == 0.1f ? 1100.0f : 600.0f;
        EXPECT_NEAR(RateSetupPosition(unit, sightMap_, 100.0f, 100.0f, false, false, false), plain * c.factor,
                    0.001f * plain)
            << c.name;
    }
    // The global points at a local of this test, so it must be cleared before that goes out of
    // scope.
    gOperation = nullptr;
}

TEST_F(SetupPlacementTest, AMobileArmouredGunWantsAViewFromTheCellsAroundIt)
{
    // Two zone cells: A at (5, 5), half seen, and B at (20, 20), unseen, which a vehicle prefers.
    // A bright cell (all seen) near A lends it its view when the gun could stand and fire there.
    SetZones([](int i, int j) { return (i == 5 && j == 5) || (i == 20 && j == 20) ? 1 : 0; });
    // Without lent view, A gives a vehicle 100 - 50 + 10 = 60 and B gives 110, so B wins.
    SetSightCell(sightMap_, 5, 5, 50, 50);
    struct Case {
        const char* name;
        bool armoured;
        bool opponent;
        int brightOffset;
        bool brightEnterable;
        int cellX;
    } cases[] = {
        {"any other vehicle keeps to the unseen cell", false, false, 1, true, 20},
        {"a gun takes the view two cells off", true, false, 2, true, 5},
        {"three cells off is too far for the side the computer does not plan", true, false, 3, true, 20},
        {"three cells off counts for the side it plans", true, true, 3, true, 5},
        {"a cell it cannot enter lends nothing", true, false, 1, false, 20},
    };
    for (const Case& c : cases) {
        gSideCodeIsOpponent = c.opponent;
        const int bright = 5 + c.brightOffset;
        // The bright cell has zone code 0, so the gun cannot be placed there; it can only lend its
        // view to A.
        SetSightCell(sightMap_, bright, 5, 100, 100);
        enterable_ = [&](float px, float) {
            return c.brightEnterable || static_cast<int>(px / 20.0f) != bright;
        };
        PlacedUnit* gun = Add(Unit::kVehicle, 300.0f, 300.0f);
        gun->armoured = c.armoured;
        gun->firingWeapon = true;
        PlaceUnitInSetupZone(gun, sightMap_, true);
        EXPECT_EQ(static_cast<int>(gun->x / 20.0f), c.cellX) << c.name;
        // Darkened again, or the next case would find two bright cells near A.
        SetSightCell(sightMap_, bright, 5, 0, 0);
    }
    // The rule refers to variables of the loop that has just ended, so it must not be asked again.
    enterable_ = nullptr;
}

TEST_F(SetupPlacementTest, TheSidesDepthDecidesBetweenAForwardAndARearCell)
{
    // The planned side (1) holds edge 3 (y = 0), the enemy edge 1 (y = H). Two zone cells: one by
    // each edge, alike but for the view a spotter gets from the one by edge 3.
    Battle& battle = *fixture_.battle;
    battle.edgeOwner[3] = 1;
    battle.edgeOwner[1] = 0;
    const int last = Map().Height() - 2;
    SetZones([last](int i, int j) { return i == 10 && (j == 1 || j == last) ? 1 : 0; });
    // The view favours the cell by edge 3, so when a unit takes the far cell, depth has outweighed
    // any pull of the view.
    SetSightCell(sightMap_, 10, 1, 20, 20);
    struct Case {
        const char* name;
        bool opponent;
        bool depthMinded;
        bool spotter;
        int cellY;
    } cases[] = {
        {"the planned side's support weapon keeps to its own edge", true, true, false, 1},
        {"otherwise a support weapon leans toward the enemy's edge", false, true, false, last},
        {"and so does plain infantry", false, false, false, last},
        {"a spotter has no depth preference and takes the view", false, false, true, 1},
    };
    for (const Case& c : cases) {
        gSideCodeIsOpponent = c.opponent;
        PlacedUnit* unit = Add(Unit::kInfantry, 300.0f, 300.0f);
        unit->firingWeapon = c.depthMinded;
        unit->artillerySpotter = c.spotter;
        PlaceUnitInSetupZone(unit, sightMap_, true);
        EXPECT_EQ(static_cast<int>(unit->x / 20.0f), 10) << c.name;
        EXPECT_EQ(static_cast<int>(unit->y / 20.0f), c.cellY) << c.name;
    }
}
