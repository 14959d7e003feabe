/*
 * Checks the upkeep of the planner's objective groups: turn flags and priority, the garrison test,
 * the marking of nearby zone codes and the distance searches. The fixture hangs an empty group
 * list on the battle, and Group() fills it with groups whose holders, weight and centre the test
 * picks. The methods under test read that battle and the global planned side, so the constructor
 * sets both before a test body runs. Groups stay in the list for the rest of their test, so their
 * index and order of creation count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/ObjectiveFlag.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/Distance.h"
#include "opponent/ObjectiveGroup.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanLists.h"
#include "opponent/PlanningGlobals.h"
#include "tests/battle/BattleFixture.h"

namespace {

// Holders: -1 neutral, 0 or 1 the side that holds the point.
class ObjectiveUpkeepTest : public ::testing::Test {
  protected:
    ObjectiveUpkeepTest()
    {
        // These globals outlive a test, and the last test below leaves the Axis as the planned
        // side, so they are set afresh for each test.
        gPlannedSide = kAlliedSide;
        gSideCodeIsOpponent = false;
        groups_ = new ObjectList;
        groups_->Initialize();
        fixture_.battle->objectiveGroups = groups_;
    }
    ~ObjectiveUpkeepTest() override
    {
        // The points belong to the fixture, so a group must not delete its items. This body runs
        // before fixture_ is destroyed: a group still alive then holds pointers to freed points
        // and must not follow them.
        for (ObjectiveFlag* f : flags_)
            delete f;
    }
    ObjectiveGroup* Group(std::vector<int> holders, float weight = 1.0f, float cx = 100.0f, float cy = 100.0f)
    {
        auto* g = new ObjectiveGroup;
        for (int h : holders) {
            auto* f = new ObjectiveFlag(cx, cy, 0);
            // Only contested tells a neutral point from one held by side 0, as holder is 0 for
            // both. So -1 gives contested 1 and holder 0, 0 gives 0 and 0, and 1 gives 0 and 7.
            f->contested = h < 0 ? 1 : 0;
            f->holder = h == 1 ? 7 : 0;
            flags_.push_back(f);
            g->Append(f);
        }
        g->weight = weight;
        g->centreX = cx;
        g->centreY = cy;
        groups_->Append(g);
        return g;
    }
    BattleFixture fixture_{40, 40};
    ObjectList* groups_ = nullptr;
    std::vector<ObjectiveFlag*> flags_;
};

} // namespace

// One point held by the other side outweighs a neutral one: {1, -1, 0} gives 2 x 1.33 = 2.66, not
// 1.34. A fixed group with all its points held still gets 2 x 0.67 = 1.34, where a group that is
// not fixed drops to 0.
TEST_F(ObjectiveUpkeepTest, TurnFlagsAndPriority)
{
    struct Case {
        const char* name;
        std::vector<int> holders;
        bool fixed;
        bool claimed;
        float priority;
    } cases[] = {
        {"all held by the planned side: claimed, priority 0", {1, 1}, false, true, 0.0f},
        {"a neutral point: not claimed, weight x 0.67", {1, -1}, false, false, 2.0f * 0.67f},
        {"a point held by the other side: weight x 1.33", {1, -1, 0}, false, false, 2.0f * 1.33f},
        {"fixed: never claimed", {1, 1}, true, false, 2.0f * 0.67f},
    };
    for (const Case& c : cases) {
        ObjectiveGroup* g = Group(c.holders, 2.0f);
        g->fixed = c.fixed ? 1 : 0;
        // Set beforehand, so that the check below shows the reset clearing it.
        g->targeted = 1;
        g->ResetTurnFlags();
        EXPECT_EQ(g->targeted, 0) << c.name;
        EXPECT_EQ(g->claimed != 0, c.claimed) << c.name;
        g->ComputePriority();
        EXPECT_FLOAT_EQ(g->priority, c.priority) << c.name;
    }
}

TEST_F(ObjectiveUpkeepTest, GarrisonNeedsHalfTheWeightedShare)
{
    ObjectiveGroup* g = Group({-1}, 0.5f);
    // Both out values start wrong on purpose: the early return must still write null and false.
    // The address 1 is only a marker and must not be dereferenced.
    PlanGroup* found = reinterpret_cast<PlanGroup*>(1);
    bool half = true;
    // Without the side's plan list there is no garrison.
    EXPECT_FALSE(g->IsGarrisoned(10, &found, &half));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(half);

    auto* plan = new ObjectList;
    plan->Initialize();
    fixture_.battle->planGroups[kAlliedSide] = plan;
    EXPECT_FALSE(g->IsGarrisoned(10, &found, &half));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(half);

    auto* garrison = new PlanGroup;
    // The group under test is the only one in the battle's list, at index 0, hence the 0 added to
    // the kind.
    garrison->kind = kPlanHolding + 0;
    plan->Append(garrison);
    // needed = trunc(10 x 0.5 x 0.5 + 0.99) = 3; half-full from (3 + 1) / 2 = 2.
    struct Case {
        int units;
        bool full;
        bool half;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, true}, {4, true, true}};
    for (const Case& c : cases) {
        // Units pile up from case to case and the loop can only add, so the cases must stay in
        // rising order of units.
        while (garrison->Count() < c.units)
            garrison->Append(fixture_.Add(Unit::kInfantry, 0, 10.0f, 10.0f));
        EXPECT_EQ(g->IsGarrisoned(10, &found, &half), c.full) << c.units;
        EXPECT_EQ(found, garrison);
        EXPECT_EQ(half, c.half) << c.units;
        // Both out parameters may be null when the caller wants just the answer.
        EXPECT_EQ(g->IsGarrisoned(10, nullptr, nullptr), c.full);
    }
}

// A cell is 20 m, so the centre 210 lies in cell 10: cell 19 is within reach and cell 20 is not.
// For the Allies zone[k] stands for code k + 1, so code 2 sets zone[1].
TEST_F(ObjectiveUpkeepTest, NearZonesLookTenCellsAroundButNeverAtTheLastRowAndColumn)
{
    Battlefield& map = *fixture_.battle->GetBattlefield();
    auto setZone = [&](int cx, int cy, int code) {
        // The three low bits hold other flags and are kept; the code replaces what lies above
        // them, and code 0 clears the zone.
        uint8_t& f = map.Cell(cx, cy).flags;
        f = static_cast<uint8_t>((f & 7) | (code << kCellZoneShift));
    };
    struct Case {
        const char* name;
        int cellX;
        int cellY;
        int code;
        float centreX;
        float centreY;
        uint8_t near;
        uint8_t zone[3];
    } cases[] = {
        {"own code 2 nine cells away", 19, 10, 2, 210.0f, 210.0f, 1, {0, 1, 0}},
        {"ten cells away is outside", 20, 10, 2, 210.0f, 210.0f, 0, {0, 0, 0}},
        {"the other side's code counts for nothing", 15, 10, 5, 210.0f, 210.0f, 0, {0, 0, 0}},
        {"the last column is never looked at", 39, 35, 3, 790.0f, 710.0f, 0, {0, 0, 0}},
        {"the column before it is", 38, 35, 3, 790.0f, 710.0f, 1, {0, 0, 1}},
    };
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j)
            setZone(i, j, 0);
    for (const Case& c : cases) {
        setZone(c.cellX, c.cellY, c.code);
        ObjectiveGroup* g = Group({-1}, 1.0f, c.centreX, c.centreY);
        g->MarkNearZones();
        EXPECT_EQ(g->nearZone, c.near) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g->zoneNear[k], c.zone[k]) << c.name << " " << k;
        // The first three cases share a centre, so a code left behind would show up in the next
        // one.
        setZone(c.cellX, c.cellY, 0);
    }
}

TEST_F(ObjectiveUpkeepTest, PairSearchSkipsFixedAndFarGroupsAndMeasuresAgainAfterAMerge)
{
    // Measured from this group, the fixed one is 10 m away, b 100 m and far 126 m. The search
    // starts at index 1, just past this group, and must pass over the nearer fixed one to reach b.
    ObjectiveGroup* a = Group({-1}, 1.0f, 100.0f, 100.0f);
    ObjectiveGroup* fixedNear = Group({-1}, 1.0f, 110.0f, 100.0f);
    fixedNear->fixed = 1;
    ObjectiveGroup* far = Group({-1}, 1.0f, 226.0f, 100.0f);
    ObjectiveGroup* b = Group({-1}, 1.0f, 200.0f, 100.0f);
    // The search takes the distance to beat from here and writes the new best back, so it has to
    // be set high again before each call.
    float best = 9e20f;
    ObjectiveGroup* first = nullptr;
    ObjectiveGroup* second = nullptr;
    FindNearestPair(*a, 1, *groups_, best, &first, &second);
    EXPECT_EQ(first, a);
    EXPECT_EQ(second, b);
    EXPECT_FLOAT_EQ(best, 100.0f);
    (void)far;
    // The cache keeps the measured distance while b's point count stays.
    b->centreX = 150.0f;
    best = 9e20f;
    FindNearestPair(*a, 1, *groups_, best, &first, &second);
    // A new measurement would give 150 - 100 = 50; the 100 shows that the cached value was used.
    EXPECT_FLOAT_EQ(best, 100.0f);
    // A merged group has another point count: measured again.
    auto* extra = new ObjectiveFlag(150.0f, 100.0f, 0);
    // Listed here too, so that the fixture's destructor frees it.
    flags_.push_back(extra);
    b->Append(extra);
    best = 9e20f;
    FindNearestPair(*a, 1, *groups_, best, &first, &second);
    EXPECT_FLOAT_EQ(best, 50.0f);
    EXPECT_FLOAT_EQ(Distance2D(0.0f, 0.0f, 3.0f, 4.0f), 5.0f);
}

TEST_F(ObjectiveUpkeepTest, NearestObjectiveGroupTakesTheFirstOfEquals)
{
    float d = 0.0f;
    // With no groups in the list the answer is null.
    EXPECT_EQ(fixture_.battle->NearestObjectiveGroup(0.0f, 0.0f, &d), nullptr);
    // Both groups lie exactly 100 m from the origin, so a later group at an equal distance must
    // not replace the first.
    ObjectiveGroup* a = Group({-1}, 1.0f, 100.0f, 0.0f);
    Group({-1}, 1.0f, 0.0f, 100.0f);
    EXPECT_EQ(fixture_.battle->NearestObjectiveGroup(0.0f, 0.0f, &d), a);
    EXPECT_FLOAT_EQ(d, 100.0f);
}

TEST_F(ObjectiveUpkeepTest, TheAxisPlansAroundCodesFourToSixAndTheAlliesOneToThree)
{
    Battlefield& map = *fixture_.battle->GetBattlefield();
    auto setZone = [&](int cx, int cy, int code) {
        uint8_t& f = map.Cell(cx, cy).flags;
        f = static_cast<uint8_t>((f & 7) | (code << kCellZoneShift));
    };
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j)
            setZone(i, j, 0);
    // Codes 2 and 6 lie near the centre (cell 10, 10); 7 (left where it is) counts for no side.
    setZone(12, 10, 2);
    setZone(8, 10, 6);
    setZone(10, 12, 7);
    struct Case {
        int side;
        uint8_t zone[3];
    } cases[] = {{0, {0, 0, 1}}, {1, {0, 1, 0}}};
    for (const Case& c : cases) {
        // The planned side picks which codes count and where they land: for side 0 code 6 sets
        // zone[6 - 4], for side 1 code 2 sets zone[2 - 1].
        gPlannedSide = SideNumber(c.side);
        ObjectiveGroup* g = Group({-1}, 1.0f, 210.0f, 210.0f);
        g->MarkNearZones();
        EXPECT_EQ(g->nearZone, 1) << c.side;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g->zoneNear[k], c.zone[k]) << c.side << " " << k;
    }
    setZone(8, 10, 0);
    setZone(12, 10, 0);
    // Only code 7 is left near the centre now, and it must not mark the group for the Axis, whose
    // codes end at 6.
    gPlannedSide = kAxisSide;
    ObjectiveGroup* lone = Group({-1}, 1.0f, 210.0f, 210.0f);
    lone->MarkNearZones();
    EXPECT_EQ(lone->nearZone, 0);
}
