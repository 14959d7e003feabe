// The units pass of the 3-D view: its tables, the renderer's state after every unit, picking
// through the real pick passes, the camouflage mark, order paths and target lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "UnitPassFixture.h"
#include "battle/Battle.h"
#include "map/GroundMark.h"
#include "models/MuzzleSmoke.h"
#include "units/Geometry.h"

namespace {

TEST(UnitDrawingTables, SizeGrowsWithDistanceOnlyBeyondFiftyMetres)
{
    struct Case {
        float factor, distance, exponent, expected;
    };
    const Case cases[] = {
        {1.0f, 500.0f, 0.0f, 1.0f},  // "Realistic": true size at any distance
        {1.0f, 3000.0f, 0.0f, 1.0f}, //
        {1.2f, 500.0f, 0.27f, 1.2f * std::pow(10.0f, 0.27f)},
        {2.0f, 10.0f, 0.5f, 2.0f}, // unchanged within 50 m
        {2.0f, 50.0f, 0.5f, 2.0f}, //
        {2.0f, 100.0f, 0.5f, 2.0f * std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UnitSizeForDistance(c.factor, c.distance, c.exponent), c.expected) << c.distance;
    // Scale 0 hands size 1 and exponents 0 at every level; Scale 4 at level 0 a vehicle's 0.27.
    for (int level = 0; level < 9; ++level) {
        EXPECT_EQ(gUnitSizeTables[0][0][level], 1.0f);
        EXPECT_EQ(gUnitSizeTables[1][0][level], 0.0f);
        EXPECT_EQ(gUnitSizeTables[2][0][level], 0.0f);
    }
    EXPECT_FLOAT_EQ(gUnitSizeTables[0][4][0], 1.2f);
    EXPECT_FLOAT_EQ(gUnitSizeTables[2][4][0], 0.27f);
}

TEST(UnitDrawingTables, TheExponentByKindAndState)
{
    struct Case {
        bool contact;
        int32_t kind;
        bool firing;
        int32_t level;
        float expected;
    };
    const float a = 0.4f, b = 0.2f;
    const Case cases[] = {
        {true, Unit::kVehicle, false, 0, a},     {false, Unit::kVehicle, true, 6, b},
        {false, Unit::kInfantry, true, 4, 0.3f}, {false, Unit::kInfantry, true, 3, 0.75f * a + 0.25f * b},
        {false, Unit::kInfantry, false, 7, a},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UnitSizeExponent(c.contact, c.kind, c.firing, c.level, a, b), c.expected);
}

TEST(UnitDrawingTables, ABandCatchesAUnitByAnEdgeOfItsRectangle)
{
    struct Case {
        int32_t band[4];
        bool caught;
    };
    // The unit's rectangle: 100..140 across, 200..260 down.
    const Case cases[] = {
        {{90, 190, 110, 210}, true},   // over its top left corner
        {{140, 260, 150, 270}, true},  // touching its bottom right corner: ends included
        {{105, 205, 135, 255}, false}, // wholly inside it
        {{141, 190, 160, 300}, false}, // beside it
        {{90, 230, 150, 240}, false},  // across its middle: no top or bottom inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandCatchesRect(100, 200, 140, 260, c.band[0], c.band[1], c.band[2], c.band[3]), c.caught)
            << c.band[0] << "," << c.band[1];
}

TEST(UnitDrawingTables, BaseColoursInSetUpAndInBattle)
{
    struct Case {
        bool started;
        uint8_t side;
        uint32_t code;
        float rgb[3];
    };
    const Case cases[] = {
        {false, 0, 4, {0.9f, 0.2f, 0.15f}},
        {false, 1, 1, {0.17f, 0.25f, 0.72f}},
        {true, 0, 1, {1, 0, 0}},
        {true, 0, 2, {1, 1, 1}},
        {true, 1, 3, {0, 0, 1}},
        {true, 1, 4, {0, 1, 0}},
        {true, 0, 5, {0, 0, 0}},
        {true, 0, 6, {1, 0.99f, 0.08f}},
        {true, 0, 7, {1, 0.45f, 0}},
        {true, 0, 0, {0.47f, 0.47f, 0.47f}},
        {true, 0, 9, {0.47f, 0.47f, 0.47f}},
    };
    for (const Case& c : cases) {
        float rgb[3];
        UnitBaseColour(c.started, SideByte(c.side), c.code, rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << c.started << " " << c.code;
    }
    const float halves[9] = {1.5f, 1.75f, 2.5f, 3.1f, 4.0f, 3.3f, 5.0f, 8.0f, 11.5f};
    const float widths[9] = {1.2f, 1.2f, 1.3f, 1.7f, 2.5f, 2.5f, 3.0f, 5.0f, 8.0f};
    const float markers[9] = {0.45f, 0.7f, 1.25f, 2.0f, 2.75f, 2.4f, 5.4f, 9.3f, 17.0f};
    for (int level = 0; level < 9; ++level) {
        EXPECT_FLOAT_EQ(UnitBaseHalfSize(level), halves[level]);
        EXPECT_FLOAT_EQ(CoveredArcBandWidth(level), widths[level]);
        EXPECT_FLOAT_EQ(WaypointMarkerSize(level), markers[level]);
    }
}

TEST(UnitDrawingTables, CoveredArcsRunOverTheSmallerAngle)
{
    struct Case {
        float headingA, lengthA, headingB, lengthB;
        float start, end;
        int32_t firstSteps, secondSteps;
    };
    const Case cases[] = {
        {350.0f, 30.0f, 10.0f, 30.0f, 350.0f, 370.0f, 5, 5}, // 20 degrees through 0, not 340
        {10.0f, 30.0f, 350.0f, 30.0f, 350.0f, 370.0f, 5, 5}, // either order
        {90.0f, 75.0f, 270.0f, 0.1f, 90.0f, 270.0f, 11, 1},  // a half circle through 180
        {270.0f, 20.0f, 90.0f, 20.0f, 270.0f, 450.0f, 3, 3}, // the other half, through 0
    };
    constexpr float kRad = 3.14159265358979f / 180.0f;
    for (const Case& c : cases) {
        const CoveredArcPlan plan =
            PlanCoveredArc(c.lengthA * std::cos(c.headingA * kRad), c.lengthA * std::sin(c.headingA * kRad),
                           c.lengthB * std::cos(c.headingB * kRad), c.lengthB * std::sin(c.headingB * kRad));
        EXPECT_NEAR(plan.startHeading, c.start, 0.01f) << c.headingA << " " << c.headingB;
        EXPECT_NEAR(plan.endHeading, c.end, 0.01f);
        EXPECT_EQ(plan.firstEdgeSteps, c.firstSteps);
        EXPECT_EQ(plan.secondEdgeSteps, c.secondSteps);
    }
}

class UnitPass : public UnitPassFixture {
  protected:
    // The renderer state that every unit must leave as it found it.
    struct State {
        int depth;
        bool culling, sense, near;
        uint32_t alpha;
    };
    State Now() const
    {
        const Renderer& r = *gRenderer;
        return {r.StackDepth(), r.backFaceCulling, r.cullingSense, r.nearTest, r.currentColor >> 24};
    }
    // Every unit drawn by the pass, the state checked after each one.
    void DrawEachChecked(bool picking)
    {
        const State before = Now();
        ObjectList& units = battle().UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            DrawUnitInView(static_cast<Unit*>(units.GetAt(i)), 1.3f, 0.27f, 0.14f);
            const State after = Now();
            SCOPED_TRACE(i);
            EXPECT_EQ(after.depth, before.depth);
            EXPECT_TRUE(after.culling);
            EXPECT_TRUE(after.sense);
            EXPECT_TRUE(after.near);
            if (!picking) {
                EXPECT_EQ(after.alpha, 0xFFu);
            }
        }
    }
    // A scene of every sort of unit the pass draws.
    void MixedScene()
    {
        InfantryUnit* selected = AddSquad(190.0f, 195.0f);
        selected->waypointCount = 2;
        selected->waypoints[0] = {200.0f, 210.0f, Ground(200.0f, 210.0f), 3, 0, 0, 0};
        selected->waypoints[1] = {215.0f, 212.0f, Ground(215.0f, 212.0f), 17, 1, 0, 1};
        selected->coverArcSet = 1;
        selected->arcX1 = 20.0f;
        selected->arcY2 = 25.0f;
        battle().SelectUnit(selected);
        BoxVehicle* tank = AddVehicle(205.0f, 190.0f);
        InfantryUnit* enemy = AddSquad(225.0f, 205.0f, false);
        selected->target = enemy;
        enemy->target = selected;
        InfantryUnit* contact = AddSquad(180.0f, 215.0f, false);
        contact->contactLost = 1;
        contact->lastKnownX = 182.0f;
        contact->lastKnownY = 214.0f;
        InfantryUnit* hiding = AddSquad(210.0f, 215.0f);
        hiding->hide = 1;
        (void)tank;
        game().SetOption(CoveredArcsOption, 2);
        game().SetOption(WarningLabelsOption, 1);
    }
};

TEST_F(UnitPass, EveryUnitLeavesTheRendererAsItFoundIt)
{
    MixedScene();
    Look(200.0f, 170.0f, 90.0f, 3);
    for (bool picking : {false, true}) {
        SCOPED_TRACE(picking);
        ASSERT_TRUE(renderer().BeginFrame());
        if (picking)
            view_->BeginPick(400, 300);
        map().SetUpSceneCamera();
        map().UpdateBlockVisibility();
        DrawEachChecked(picking);
        if (picking) {
            view_->ResolvePick();
            DrawEachChecked(picking);
            view_->EndPick();
        }
        device().Flush();
    }
}

TEST_F(UnitPass, AClickOnAUnitsPixelPicksThatUnit)
{
    InfantryUnit* squad = AddSquad(195.0f, 200.0f);
    BoxVehicle* tank = AddVehicle(210.0f, 200.0f);
    DrawView();
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(ScreenOf(tank->x, tank->y, Ground(tank->x, tank->y) + 1.0f, sx, sy));
    EXPECT_EQ(PickAt(sx, sy), tank);
    ASSERT_TRUE(ScreenOf(squad->x, squad->y, Ground(squad->x, squad->y), sx, sy));
    EXPECT_EQ(PickAt(sx, sy), squad);
    // Well away from both, the ground.
    ASSERT_TRUE(ScreenOf(200.0f, 225.0f, Ground(200.0f, 225.0f), sx, sy));
    EXPECT_EQ(PickAt(sx, sy), nullptr);
}

TEST_F(UnitPass, OwnUnitsTheEnemyHasNotFoundKeepTheirBasesAndCanBeClicked)
{
    // What the enemy has identified decides what the enemy sees, not whether the player's own
    // units are drawn and can be picked.
    InfantryUnit* squad = AddSquad(195.0f, 200.0f);
    BoxVehicle* tank = AddVehicle(210.0f, 200.0f);
    squad->spottedLevel = 0;
    tank->spottedLevel = 0;
    DrawView();
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(ScreenOf(tank->x, tank->y, Ground(tank->x, tank->y) + 1.0f, sx, sy));
    EXPECT_EQ(PickAt(sx, sy), tank);
    ASSERT_TRUE(ScreenOf(squad->x, squad->y, Ground(squad->x, squad->y), sx, sy));
    EXPECT_EQ(PickAt(sx, sy), squad);
}

TEST_F(UnitPass, WithBasesOffInSetUpTheBaseIsOnlyThereToBeClicked)
{
    battle().inSetup = 1;
    game().SetOption(ShowBasesOption, 0);
    BoxVehicle* tank = AddVehicle(200.0f, 200.0f);
    // Where the base lies beside the hull (1.7 m to its side).
    const float half = UnitBaseHalfSize(6) * tank->GetTypeRecord(2).size * 1.8f;
    ASSERT_GT(half, 2.2f);
    const float bx = 200.0f + 0.5f * (1.1f + half), by = 200.0f;
    int32_t sx = 0, sy = 0;
    DrawView();
    ASSERT_TRUE(ScreenOf(bx, by, Ground(bx, by), sx, sy));
    const uint16_t bare = PixelAt(sx, sy);
    game().SetOption(ShowBasesOption, 1);
    DrawView();
    const uint16_t based = PixelAt(sx, sy);
    EXPECT_NE(bare, based) << "the base shows with bases on";
    EXPECT_TRUE(NearPixel(based, app().MakePixel(43, 64, 184)))
        << "the set-up colour of side byte 1: " << based;
    game().SetOption(ShowBasesOption, 0);
    DrawView();
    EXPECT_EQ(PixelAt(sx, sy), bare);
    EXPECT_EQ(PickAt(sx, sy), tank);
}

TEST_F(UnitPass, AircraftAreNeverHit)
{
    auto* plane = new AirUnit();
    plane->x = 200.0f;
    plane->y = 200.0f;
    Settle(*plane);
    DrawView();
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(ScreenOf(200.0f, 200.0f, Ground(200.0f, 200.0f), sx, sy));
    EXPECT_EQ(PickAt(sx, sy), nullptr);
}

TEST_F(UnitPass, OnTheSelectedPathOnlyMarkersAreHitAndOtherPathsSelectTheirUnits)
{
    game().SetOption(ShowAllPathsTargetsOption, 1);
    InfantryUnit* selected = AddSquad(180.0f, 190.0f);
    selected->waypointCount = 2;
    selected->waypoints[0] = {180.0f, 215.0f, Ground(180.0f, 215.0f), 4, 0, 0, 0};
    selected->waypoints[1] = {195.0f, 215.0f, Ground(195.0f, 215.0f), 4, 1, 0, 0};
    InfantryUnit* other = AddSquad(215.0f, 185.0f);
    other->waypointCount = 1;
    other->waypoints[0] = {215.0f, 220.0f, Ground(215.0f, 220.0f), 4, 1, 0, 0};
    battle().SelectUnit(selected);
    DrawView();
    int32_t sx = 0, sy = 0;
    // The middle of the selected unit's first leg: its line is not picked.
    ASSERT_TRUE(ScreenOf(180.0f, 203.0f, Ground(180.0f, 203.0f) + 0.4f, sx, sy));
    EXPECT_EQ(PickAt(sx, sy), nullptr);
    EXPECT_EQ(battle().selectedIndex, -1);
    // Its second marker (a box 1.52 marker sizes tall at level 6).
    ASSERT_TRUE(ScreenOf(195.0f, 215.0f, Ground(195.0f, 215.0f) + 5.0f, sx, sy));
    PickAt(sx, sy);
    EXPECT_EQ(battle().selectedIndex, 1);
    // A leg of the other unit's path selects that unit.
    ASSERT_TRUE(ScreenOf(215.0f, 205.0f, Ground(215.0f, 205.0f) + 0.4f, sx, sy));
    EXPECT_EQ(PickAt(sx, sy), other);
}

TEST_F(UnitPass, HidingInfantryLeavesNoEventAndNoMarkBehind)
{
    InfantryUnit* hiding = AddSquad(200.0f, 200.0f);
    hiding->hide = 1;
    ASSERT_TRUE(hiding->IsHiding());
    // A mark of the map's own beside it stays as it is.
    GroundMark* before =
        map().AddImpactEvents(215.0f, 200.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(before, nullptr);
    const int marks = map().GroundMarks()->Count(), small = map().SecondGroundMarks()->Count();
    struct Phase {
        uint8_t setup;
        int32_t mode;
    };
    for (const Phase p : {Phase{1, 0}, Phase{0, 0}, Phase{0, 8}}) {
        battle().inSetup = p.setup;
        game().SetScreenMode(p.mode);
        const int events = battle().EventList().Count();
        DrawView();
        EXPECT_EQ(battle().EventList().Count(), events) << int(p.setup) << " " << p.mode;
        EXPECT_EQ(map().GroundMarks()->Count(), marks);
        EXPECT_EQ(map().SecondGroundMarks()->Count(), small);
        EXPECT_TRUE(map().GroundMarks()->Contains(before));
    }
    // The same mark as the map would make, made alone.
    GroundMark* alone =
        map().MakeImpactMark(200.0f, 200.0f, 700.0f, true, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->kind, 2);
    EXPECT_FLOAT_EQ(alone->radius, std::pow(700.0f, 0.6f) * 0.093f * 0.5f);
    delete alone;
}

TEST_F(UnitPass, TwoUnitsThatTargetEachOtherShowOneLine)
{
    InfantryUnit* a = AddSquad(190.0f, 200.0f);
    InfantryUnit* b = AddSquad(215.0f, 200.0f, false);
    a->target = b;
    b->target = a;
    b->turnStartTarget = a;
    battle().SelectUnit(a);
    map().noteTargetLines = 1;
    DrawView();
    // The selected unit's line (the pass and the view each draw it), and never b's own.
    ASSERT_FALSE(map().notedTargetLines.empty());
    for (const auto& line : map().notedTargetLines) {
        EXPECT_TRUE(line.wide) << "the mutual line";
        EXPECT_EQ(line.style, 16);
        EXPECT_FLOAT_EQ(line.from[0], 190.0f);
    }
}

TEST_F(UnitPass, TargetLabelsGiveTheNameAndTheDistance)
{
    InfantryUnit* a = AddSquad(190.0f, 200.0f);
    InfantryUnit* b = AddSquad(190.0f, 200.0f + 120.6f, false);
    a->target = b;
    battle().SelectUnit(a);
    DrawView();
    EXPECT_TRUE(HasText("121m"));
    a->target = nullptr;
    a->areaTarget = 1;
    a->areaX = 190.0f;
    a->areaY = 200.0f + 120.6f;
    DrawView();
    EXPECT_TRUE(HasText("120m"));
    EXPECT_TRUE(HasText("Area Target"));
    // A point near the top of the screen: the labels are held inside it.
    int32_t sx = 0, sy = 0;
    float far = 300.0f;
    while (far < 399.0f && !(ScreenOf(190.0f, far, Ground(190.0f, far), sx, sy) && sy < 30))
        far += 1.0f;
    ASSERT_LT(sy, 30);
    a->areaY = far;
    DrawView();
    bool name = false, metres = false;
    for (const DrawnText& t : texts) {
        if (t.text == "Area Target") {
            EXPECT_EQ(t.y, 24);
            name = true;
        } else if (t.text.back() == 'm' && t.rgb[0] == 255) {
            EXPECT_EQ(t.y, 12);
            metres = true;
        }
    }
    EXPECT_TRUE(name && metres);
}

TEST_F(UnitPass, EnemyTargetsShowOnlyAsTheRulesAllow)
{
    InfantryUnit* own = AddSquad(190.0f, 200.0f);
    InfantryUnit* enemy = AddSquad(215.0f, 200.0f, false);
    InfantryUnit* other = AddSquad(215.0f, 215.0f);
    enemy->target = own;
    enemy->turnStartTarget = other;
    // In the orders phase the enemy shows its second target reference.
    EXPECT_EQ(enemy->GetShownTarget(), other);
    EXPECT_EQ(own->GetShownTarget(), nullptr);
    own->target = enemy;
    EXPECT_EQ(own->GetShownTarget(), enemy);
    // An enemy spotter never shows a line, even in the replay.
    struct Spotter : InfantryUnit {
        bool IsArtillerySpotter() override { return true; }
    };
    auto* spotter = new Spotter();
    spotter->InitialiseFromType(kSquadType, kUsForce, 3, 220.0f, 190.0f, 0.0f);
    Settle(*spotter);
    spotter->areaTarget = 1;
    spotter->areaX = 200.0f;
    spotter->areaY = 190.0f;
    spotter->target = own;
    game().SetScreenMode(8);
    map().noteTargetLines = 1;
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    spotter->DrawTargetLineAndLabel(false);
    device().Flush();
    EXPECT_TRUE(map().notedTargetLines.empty());
    float ax = 0, ay = 0;
    uint8_t kind = 0;
    EXPECT_FALSE(spotter->GetShownAreaTarget(&ax, &ay, &kind));
}

TEST_F(UnitPass, AnUnlabelledTargetLineTakesItsSnowStyleOnSnowCoveredGround)
{
    InfantryUnit* own = AddSquad(190.0f, 200.0f);
    InfantryUnit* enemy = AddSquad(215.0f, 200.0f, false);
    own->target = enemy;
    map().noteTargetLines = 1;
    const struct {
        int32_t ground, cold, style;
    } cases[] = {{7, 4, 24}, {6, 5, 24}, {8, 4, 24}, {5, 4, 25}, {2, 1, 25}};
    for (const auto& c : cases) {
        battle().SetGroundCondition(c.ground);
        battle().settingB = c.cold;
        map().notedTargetLines.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        own->DrawTargetLineAndLabel(false);
        device().Flush();
        ASSERT_EQ(map().notedTargetLines.size(), 1u) << "ground " << c.ground;
        EXPECT_EQ(map().notedTargetLines[0].style, c.style)
            << "ground " << c.ground << ", setting B " << c.cold;
    }
}

TEST_F(UnitPass, TheSelectedUnitShowsTheLinesOfTheEnemiesThatTargetIt)
{
    InfantryUnit* own = AddSquad(200.0f, 200.0f);
    InfantryUnit* first = AddSquad(220.0f, 200.0f, false);
    InfantryUnit* second = AddSquad(180.0f, 210.0f, false);
    InfantryUnit* third = AddSquad(200.0f, 220.0f, false);
    own->target = first;
    first->turnStartTarget = second->turnStartTarget = third->turnStartTarget = own;
    first->target = second->target = third->target = own;
    third->spottedLevel = 1; // not seen: its line stays hidden
    battle().SelectUnit(own);
    map().noteTargetLines = 1;
    DrawView();
    int labelled = 0, plain = 0;
    for (const auto& line : map().notedTargetLines) {
        if (line.style == 16) {
            EXPECT_FLOAT_EQ(line.from[0], 200.0f) << "only the selected unit's own line has labels";
            ++labelled;
        } else {
            EXPECT_FLOAT_EQ(line.from[0], 180.0f)
                << "the mutual one is the selected unit's; the unseen one hides";
            ++plain;
        }
    }
    EXPECT_GE(labelled, 1);
    EXPECT_EQ(plain, 1);
}

TEST_F(UnitPass, OrderLabelsFollowTheirRules)
{
    InfantryUnit* unit = AddSquad(190.0f, 190.0f);
    battle().SelectUnit(unit);
    // One waypoint of type 17: a path line, the purple box and type 17's label.
    unit->waypointCount = 1;
    unit->waypoints[0] = {200.0f, 200.0f, Ground(200.0f, 200.0f), 17, 1, 0, 0};
    map().noteTargetLines = 1;
    DrawView();
    EXPECT_EQ(map().notedTargetLines.size(), 1u);
    PString63 stay;
    stay.LoadResource(gOrderTypeTable.Find(17)->labelString);
    EXPECT_TRUE(HasText(std::string(stay.CString(), static_cast<size_t>(stay.Length()))));

    // Legs are drawn from the end of the path back: the last is from waypoint 0 to waypoint 1; a
    // following type 14 adds ", Shoot"; the hide flag adds " & Hide".
    unit->waypointCount = 3;
    unit->waypoints[0] = {200.0f, 200.0f, Ground(200.0f, 200.0f), 4, 0, 0, 1};
    unit->waypoints[1] = {205.0f, 210.0f, Ground(205.0f, 210.0f), 14, 0, 0, 0};
    unit->waypoints[2] = {210.0f, 200.0f, Ground(210.0f, 200.0f), 4, 1, 0, 0};
    map().notedTargetLines.clear();
    DrawView();
    ASSERT_EQ(map().notedTargetLines.size(), 3u);
    EXPECT_FLOAT_EQ(map().notedTargetLines[2].to[0], 200.0f);
    EXPECT_FLOAT_EQ(map().notedTargetLines[2].from[0], 205.0f);
    EXPECT_TRUE(HasText("Move, Shoot & Hide"));

    // An empty label draws nothing, even with the hide flag.
    gOrderTypeTable.FindMutable(4)->labelString = 0;
    DrawView();
    for (const DrawnText& t : texts)
        EXPECT_NE(t.text, " & Hide");
    EXPECT_FALSE(HasText("Move, Shoot & Hide"));

    // One waypoint and a vehicle to board: the follow leg with no marker.
    unit->waypointCount = 1;
    BoxVehicle* ride = AddVehicle(220.0f, 190.0f);
    unit->boardingVehicle = ride;
    map().notedTargetLines.clear();
    DrawView();
    EXPECT_TRUE(HasText("Embark"));
    ride->side = SideByte(static_cast<uint8_t>(1 - ride->side.Raw()));
    DrawView();
    EXPECT_TRUE(HasText("Follow Vehicle"));
}

TEST_F(UnitPass, ACarriedUnitsFirstLabelSaysDisembarkAndNotShoot)
{
    InfantryUnit* unit = AddSquad(190.0f, 190.0f);
    BoxVehicle* carrier = AddVehicle(190.0f, 190.0f);
    unit->carrier = carrier;
    battle().SelectUnit(unit);
    // Waypoint 0 a plain move, waypoint 1 a shoot order: the first label takes " / Disembark"
    // and so not the ", Shoot" the following order would otherwise add.
    unit->waypointCount = 2;
    unit->waypoints[0] = {200.0f, 200.0f, Ground(200.0f, 200.0f), 4, 0, 0, 0};
    unit->waypoints[1] = {210.0f, 205.0f, Ground(210.0f, 205.0f), 14, 0, 0, 0};
    DrawView();
    EXPECT_TRUE(HasText("Move / Disembark"));
    EXPECT_FALSE(HasText("Move, Shoot"));
    EXPECT_FALSE(HasText("Move / Disembark, Shoot"));
    unit->carrier = nullptr;
}

TEST_F(UnitPass, UnitsOffTheMapOrHiddenAreNotDrawn)
{
    InfantryUnit* edge = AddSquad(map().WidthMetres(), 200.0f);
    InfantryUnit* hidden = AddSquad(200.0f, 200.0f, false);
    hidden->refound = 1;
    auto drawn = [&](Unit* u) {
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().UpdateBlockVisibility();
        calls.clear();
        DrawUnitInView(u, 1.0f, 0.0f, 0.0f);
        device().Flush();
    };
    drawn(edge);
    EXPECT_TRUE(calls.empty()) << "a unit on the far edge is off the map";
    drawn(hidden);
    EXPECT_TRUE(calls.empty());
    battle().sideState[kAxisSide] = 2;
    ASSERT_TRUE(battle().IsOver());
    drawn(hidden);
    EXPECT_FALSE(calls.empty()) << "shown once the battle is over";
}

TEST_F(UnitPass, TheSelectionFrameTurnsGreenOnSnow)
{
    InfantryUnit* unit = AddSquad(200.0f, 200.0f);
    battle().SelectUnit(unit);
    // Snow on the ground (condition 7) in the cold (setting B 4), as in the shipped snow battle.
    for (int32_t season : {0, 7}) {
        battle().SetGroundCondition(season);
        battle().settingB = season == 7 ? 4 : 1;
        DrawView();
        // Find the frame's colour along a line through the unit.
        int32_t sx = 0, sy = 0;
        ASSERT_TRUE(ScreenOf(200.0f, 200.0f, Ground(200.0f, 200.0f), sx, sy));
        const uint16_t wanted = season == 7 ? app().MakePixel(0, 255, 90) : app().MakePixel(255, 255, 50);
        bool found = false;
        for (int32_t x = sx; x < 800 && !found; ++x)
            found = PixelAt(x, sy) == wanted;
        EXPECT_TRUE(found) << season;
    }
}

TEST_F(UnitPass, ALabelPointLandsOnThePixelOfAMarkerThere)
{
    Look(200.0f, 170.0f, 90.0f, 3);
    DrawView();
    ClearFrame(0);
    const float g = Ground(200.0f, 200.0f);
    const float points[3][3] = {
        {200.0f, 200.0f, g + 1.5f}, {185.0f, 205.0f, g + 1.0f}, {212.0f, 190.0f, g + 2.0f}};
    for (const auto& p : points) {
        renderer().SetColor(1.0f, 0.0f, 0.0f);
        renderer().backFaceCulling = false;
        const float s = 0.3f;
        renderer().DrawQuad(p[0] - s, p[1], p[2] - s, p[0] + s, p[1], p[2] - s, p[0] + s, p[1], p[2] + s,
                            p[0] - s, p[1], p[2] + s);
        renderer().backFaceCulling = true;
    }
    device().Flush();
    for (const auto& p : points) {
        float sx = p[0], sy = p[1];
        ASSERT_TRUE(renderer().ProjectPoint(&sx, &sy, p[2], true));
        EXPECT_EQ(PixelAt(static_cast<int>(sx), static_cast<int>(sy)), app().MakePixel(255, 0, 0)) << p[0];
    }
}

// The base's half-size as the overlay draws it: the first corner of its fan lies at (-r, +r) from
// the unit's point.
struct BaseFan {
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<BaseFan*>(context);
        if (call.kind == Renderer::ModelPrimitive::Fan && call.vertices == 6)
            self->half = call.positions[0] - call.positions[3];
    }
    float half = 0.0f;
};

TEST_F(UnitPass, AnEmplacementsBaseIsSizedByItsOwnClassAndAVehiclesByTheTypeBelieved)
{
    // A vehicle's base is 1.9 times the level's size when its own type record's class is 6 (a
    // fixed emplacement), else the level's size times the believed type's size times 1.8.
    constexpr int kPillbox = 428;
    ASSERT_EQ(gVehicleTypeTable.Row(kPillbox).vehicleClass, 6u);
    ASSERT_NE(gVehicleTypeTable.Row(kSherman).vehicleClass, 6u);
    const struct {
        const char* what;
        int type, believed;
        float factor;
    } rows[] = {
        {"a pillbox taken for a tank", kPillbox, kSherman, 1.9f},
        {"a tank taken for a pillbox", kSherman, kPillbox, gVehicleTypeTable.Row(kPillbox).size * 1.8f},
        {"a tank seen for what it is", kSherman, kSherman, gVehicleTypeTable.Row(kSherman).size * 1.8f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto* vehicle = new BoxVehicle();
        vehicle->InitialiseFromType(row.type, kUsForce, 3, 200.0f, 200.0f, 90.0f);
        Settle(*vehicle);
        vehicle->spottedLevel = 4;
        for (uint32_t& t : vehicle->believedType)
            t = static_cast<uint32_t>(row.believed);
        ASSERT_EQ(vehicle->GetVisibleStatus(false), 4);
        BaseFan fan;
        renderer().SetModelCallListener(BaseFan::Listen, &fan);
        renderer().PushMatrix();
        renderer().LoadIdentity();
        vehicle->DrawOverlay(4, true, vehicle->x, vehicle->y);
        renderer().PopMatrix();
        renderer().SetModelCallListener(nullptr, nullptr);
        EXPECT_NEAR(fan.half, UnitBaseHalfSize(6) * row.factor, 1e-3f);
        battle().UnitList().Remove(vehicle, true);
    }
}

} // namespace

TEST_F(UnitPass, AUnitKeepsItsMuzzleSmokeBetweenShots)
{
    // The fire timer has run out: the set of puffs the last shot made stays for the next one.
    InfantryUnit* squad = AddSquad(200.0f, 200.0f);
    auto* smoke = new MuzzleSmoke;
    squad->ownedObject = smoke;
    squad->secondCountdown = 0.0f;
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    map().UpdateBlockVisibility();
    DrawUnitInView(squad, 1.0f, 0.0f, 0.0f);
    device().Flush();
    EXPECT_EQ(squad->ownedObject, smoke);
}

TEST_F(UnitPass, AnOutOfActionTargetIsLabelledAsTheUnitPanelNamesIt)
{
    // "Abandoned" only for a unit the panel calls so (waiting off the map: a vehicle put out of
    // action whose crew did not bail out); "Eliminated" for every other one, a squad among them.
    InfantryUnit* a = AddSquad(190.0f, 200.0f);
    a->keepTarget = 1;
    battle().SelectUnit(a);
    auto label = [&](Unit* target) {
        a->target = target;
        DrawView();
        for (const DrawnText& t : texts) {
            if (t.text.rfind("Abandoned ", 0) == 0)
                return std::string("Abandoned");
            if (t.text.rfind("Eliminated ", 0) == 0)
                return std::string("Eliminated");
        }
        return std::string("<none>");
    };
    InfantryUnit* squad = AddSquad(190.0f, 260.0f, false);
    squad->active = 0;
    ASSERT_FALSE(squad->IsWaitingOffMap());
    EXPECT_EQ(label(squad), "Eliminated");
    BoxVehicle* tank = AddVehicle(220.0f, 260.0f, false);
    tank->active = 0;
    ASSERT_TRUE(tank->IsWaitingOffMap());
    EXPECT_EQ(label(tank), "Abandoned");
    tank->bailedOut = 1;
    EXPECT_EQ(label(tank), "Eliminated");
}

namespace {

// The screen box of every corner the renderer is handed while a unit is drawn.
struct ScreenBox {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* box = static_cast<ScreenBox*>(context);
        for (int i = 0; i < call.vertices; ++i) {
            float sx = call.positions[3 * i], sy = call.positions[3 * i + 1];
            if (!gRenderer->ProjectPoint(&sx, &sy, call.positions[3 * i + 2], false))
                continue;
            box->left = std::min(box->left, sx);
            box->right = std::max(box->right, sx);
            box->top = std::min(box->top, sy);
            box->bottom = std::max(box->bottom, sy);
        }
    }
};

} // namespace

TEST_F(UnitPass, MarkersAndTargetPointsAreDrawnOverTheirOwnPoints)
{
    // The markers of victory flags and reinforcements stand on their point, a target reference
    // point lies flat round it: what the pass draws for each covers the point's pixel and keeps
    // close to it.
    const int32_t subtypes[] = {FortificationUnit::kTargetPoint, FortificationUnit::kLargeFlag,
                                FortificationUnit::kSmallFlag, FortificationUnit::kReinforcementMarker};
    Look(200.0f, 150.0f, 90.0f, 3);
    for (const int32_t subtype : subtypes) {
        SCOPED_TRACE(subtype);
        battle().UnitList().RemoveAll(true);
        auto* marker = new FortificationUnit();
        marker->InitialiseFromType(subtype, kGermanForce, 205.0f, 215.0f, 0.0f);
        marker->InitialiseForType();
        Settle(*marker);
        ScreenBox box;
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().UpdateBlockVisibility();
        int32_t sx = 0, sy = 0;
        ASSERT_TRUE(ScreenOf(marker->x, marker->y, Ground(marker->x, marker->y), sx, sy));
        renderer().SetModelCallListener(ScreenBox::Listen, &box);
        DrawUnitInView(marker, 1.0f, 0.0f, 0.0f);
        renderer().SetModelCallListener(nullptr, nullptr);
        device().Flush();
        std::printf("subtype %d: its point at (%d, %d), drawn over %.0f..%.0f by %.0f..%.0f\n", subtype, sx,
                    sy, box.left, box.right, box.top, box.bottom);
        // Over the point, and nothing drawn far from it (the base the pass draws after the unit
        // lies on the point too; the large flag's cloth reaches about 75 pixels off).
        EXPECT_LE(box.left, static_cast<float>(sx) + 2.0f);
        EXPECT_GE(box.right, static_cast<float>(sx) - 2.0f);
        EXPECT_LE(box.top, static_cast<float>(sy) + 2.0f);
        EXPECT_GE(box.bottom, static_cast<float>(sy) - 2.0f);
        EXPECT_GE(box.left, static_cast<float>(sx - 100));
        EXPECT_LE(box.right, static_cast<float>(sx + 100));
        EXPECT_GE(box.top, static_cast<float>(sy - 100));
        EXPECT_LE(box.bottom, static_cast<float>(sy + 100));
    }
}
