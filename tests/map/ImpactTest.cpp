#include <gtest/gtest.h>

#include "MapFixture.h"
#include "MapStreamFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/GroundMark.h"
#include "map/MapStructure.h"
#include "models/BattleEffect.h"
#include "shell/Game.h"
#include "shell/ShippedScenarioFiles.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

namespace {

std::unique_ptr<Battlefield> OpenGround(int width, int height, std::function<int(int, int)> code = nullptr)
{
    CellSource source;
    source.elevation = [](int, int) { return 12.0f; };
    if (code)
        source.code = std::move(code);
    SeedRandom(11);
    return BuildMap(width, height, source);
}

// A battle past its set-up phase that owns the map for the test's lifetime.
class BattleScope {
  public:
    explicit BattleScope(std::unique_ptr<Battlefield> map)
    {
        battle_ = new Battle;
        battle_->SetBattlefield(map.release());
        battle_->inSetup = 0;
        battle_->eventsAllowed = 1;
        battle_->stepClock = 100;
        gBattle = battle_;
    }
    ~BattleScope()
    {
        gBattle = nullptr;
        delete battle_;
    }
    Battle& battle() { return *battle_; }
    Battlefield& map() { return *battle_->GetBattlefield(); }
    int CountEvents(int kind) const
    {
        int n = 0;
        for (int k = 0; k < battle_->EventList().Count(); ++k)
            n += static_cast<const BattleEvent*>(battle_->EventList().GetAt(k))->kind == kind;
        return n;
    }

  private:
    Battle* battle_;
};

} // namespace

TEST(Impact, BlastSize40MakesAMarkAndSize10None)
{
    auto map = OpenGround(4, 4);
    GroundMark* mark = map->AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->radius * 2.0f, 0.85f, 0.01f);
    EXPECT_EQ(map->AddImpactEvents(50.0f, 50.0f, 10.0f, false, false, false, 0.0f, kAxisSide, true), nullptr);
    // Off the map and on water nothing is made.
    EXPECT_EQ(map->AddImpactEvents(80.0f, 10.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true), nullptr);
    auto wet = OpenGround(2, 2, [](int, int) { return 37; });
    EXPECT_EQ(wet->AddImpactEvents(10.0f, 10.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true), nullptr);
}

TEST(Impact, PositionDerivedMarksRepeatExactly)
{
    auto first = OpenGround(4, 4);
    auto second = OpenGround(4, 4);
    SeedRandom(1);
    GroundMark* a = first->AddImpactEvents(33.3f, 47.1f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    SeedRandom(999);
    GroundMark* b = second->AddImpactEvents(33.3f, 47.1f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->angle, b->angle);
    EXPECT_EQ(a->depth, b->depth);
    EXPECT_EQ(a->kind, 2);
}

TEST(Impact, LargeBlastReplacesASmallMarkAndPostsItsRemoval)
{
    BattleScope scope(OpenGround(4, 4));
    Battlefield& map = scope.map();
    GroundMark* small = map.AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->kind, 1);
    EXPECT_EQ(map.MapRecordKindAt(30.0f, 30.0f), 1);
    GroundMark* large = map.AddImpactEvents(30.0f, 30.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(map.SecondGroundMarks()->Count(), 0);
    EXPECT_EQ(map.GroundMarks()->Count(), 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventDebrisRemoved), 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventDebrisAdded), 2);
    // A small blast on the large crater does nothing.
    EXPECT_EQ(map.AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, kAxisSide, true), nullptr);
    // Events are due four steps after the clock.
    const auto* removal = static_cast<const BattleEvent*>(scope.battle().EventList().GetAt(1));
    EXPECT_EQ(removal->kind, BattleEvent::EventDebrisRemoved);
    EXPECT_EQ(removal->dueStep, 104);
}

TEST(Impact, ImpactLevelsRiseOnlyUpwards)
{
    BattleScope scope(OpenGround(4, 4));
    Battlefield& map = scope.map();
    map.ImpactAt(30.0f, 30.0f, false, true);
    EXPECT_EQ(map.CellEffectLevel(1, 1), 3);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventImpact), 1);
    // The cell's sound comes with it.
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventSound), 1);
    map.ImpactAt(30.0f, 30.0f, false, false);
    EXPECT_EQ(map.CellEffectLevel(1, 1), 3);
    map.ImpactAt(30.0f, 30.0f, true, false);
    EXPECT_EQ(map.CellEffectLevel(1, 1), 7);
    map.ImpactAt(30.0f, 30.0f, true, true);
    EXPECT_EQ(map.CellEffectLevel(1, 1), 7);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventImpact), 1);
    map.ImpactAt(-1.0f, 30.0f, true, true);
    map.ImpactAt(80.0f, 30.0f, true, true);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventImpact), 1);

    EXPECT_EQ(Battlefield::LightImpactLevel(26), 1);
    EXPECT_EQ(Battlefield::LightImpactLevel(49), 2);
    EXPECT_EQ(Battlefield::LightImpactLevel(0), 3);
}

TEST(Impact, CellEffectTest)
{
    auto map = OpenGround(3, 3);
    uint8_t level = 99;
    map->CellEffectLevel(1, 1) = 4;
    EXPECT_FALSE(map->TestCellEffect(30.0f, 30.0f, &level));
    EXPECT_EQ(level, 4);
    map->CellEffectLevel(1, 1) = 5;
    EXPECT_TRUE(map->TestCellEffect(30.0f, 30.0f, &level));
    EXPECT_EQ(level, 5);
    EXPECT_TRUE(map->TestCellEffect(30.0f, 30.0f, nullptr));
    level = 99;
    EXPECT_FALSE(map->TestCellEffect(60.0f, 30.0f, &level));
    EXPECT_EQ(level, 0);
}

TEST(Impact, CellSoundBeforeTheFirstStepIsDueAtMinusOne)
{
    BattleScope scope(OpenGround(3, 3));
    scope.battle().stepClock = -1;
    for (int k = 0; k < 5; ++k)
        scope.map().SpawnCellEffect(1, 1);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(static_cast<const BattleEvent*>(scope.battle().EventList().GetAt(k))->dueStep, -1);
}

TEST(Impact, RollsOnlyOnGroundThatTakesThem)
{
    auto map = OpenGround(3, 3, [](int x, int) { return x == 0 ? 37 : 20; });
    const uint32_t before = gRandom.State();
    map->RollImpactAt(10.0f, 10.0f, 1.0f, true);
    EXPECT_EQ(gRandom.State(), before);
    // Woods roll, and a certain roll always marks the cell.
    map->RollImpactAt(50.0f, 50.0f, 100.0f, false);
    EXPECT_NE(gRandom.State(), before);
    EXPECT_EQ(map->CellEffectLevel(2, 2), 3);
}

TEST(GroundMark, NonNegativeMarkWritesReadsAndWritesAlike)
{
    GroundMark mark;
    mark.kind = 2;
    mark.discoverable = 1;
    mark.revealed = 0;
    mark.ownerSide = kAxisByte;
    mark.x = 123.456f;
    mark.y = 7.25f;
    mark.radius = 1.25f;
    mark.angle = 33.4f;
    mark.depth = 0.015f;
    const Bytes first = WrittenBytes(mark);
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first[0], 0x15);
    EXPECT_EQ(first[9], 0);
    EXPECT_EQ(first[10], 125);

    TempDir dir;
    WriteWholeFile(dir.File("m.bin"), first);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(dir.File("m.bin").c_str(), false, 0));
    GroundMark back;
    back.Read(in);
    EXPECT_FALSE(in.HasError());
    in.Close();
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.x, mark.x);
    EXPECT_EQ(WrittenBytes(back), first);
    std::unique_ptr<RootObject> copy(back.Clone());
    EXPECT_EQ(WrittenBytes(*copy), first);
}

TEST(GroundMark, MarksDugInSetupAreHiddenUntilRevealed)
{
    BattleScope scope(OpenGround(3, 3));
    scope.battle().inSetup = 1;
    GroundMark* mark =
        scope.map().AddImpactEvents(30.0f, 30.0f, 0.0f, true, false, true, 45.0f, kAxisSide, false);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->kind, 3);
    EXPECT_EQ(mark->discoverable, 1);
    EXPECT_EQ(mark->revealed, 0);
    EXPECT_FLOAT_EQ(mark->angle, 135.0f);
    // Nothing is recorded for a mark placed before the battle.
    EXPECT_EQ(scope.battle().EventList().Count(), 0);
    scope.map().ProcessStructureRemovals(false);
    EXPECT_EQ(mark->revealed, 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventStructureMarked), 1);
}

// When the operation moves on, every hidden mark simply becomes marked: no removal is tried and
// nothing is posted, and a mark already marked stays so.
TEST(GroundMark, MarkingAllMarksEveryHiddenMarkWithoutAnEvent)
{
    BattleScope scope(OpenGround(3, 3));
    scope.battle().inSetup = 1;
    GroundMark* hidden =
        scope.map().AddImpactEvents(30.0f, 30.0f, 0.0f, true, false, true, 45.0f, kAxisSide, false);
    GroundMark* shown =
        scope.map().AddImpactEvents(10.0f, 50.0f, 0.0f, true, false, true, 45.0f, kAxisSide, false);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, shown);
    shown->revealed = 1;
    ASSERT_EQ(hidden->revealed, 0);
    scope.map().ProcessStructureRemovals(true);
    EXPECT_EQ(hidden->revealed, 1);
    EXPECT_EQ(shown->revealed, 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventStructureMarked), 0);
    EXPECT_EQ(scope.battle().EventList().Count(), 0);
}

TEST(TurnStart, RewindingTwiceEqualsRewindingOnce)
{
    BattleScope scope(OpenGround(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 121 : 0; }));
    Battlefield& map = scope.map();
    map.AddImpactEvents(70.0f, 70.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    map.SaveTurnStartState();
    const Bytes start = WrittenBytes(map);
    std::vector<uint16_t> startFine;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            startFine.push_back(map.FineCell(i, j));

    map.ImpactAt(10.0f, 10.0f, true, true);
    map.AddImpactEvents(30.0f, 70.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
    MapStructure* house = map.FindStructureAtCell(2, 2);
    ASSERT_NE(house, nullptr);
    house->TakeDamage(5000.0f);
    ASSERT_TRUE(house->destroyed);
    BattleEvent* hit = scope.battle().AddEvent(0);
    hit->kind = BattleEvent::EventStructureHit;
    hit->x = 50.0f;
    hit->y = 50.0f;
    EXPECT_NE(WrittenBytes(map), start);
    EXPECT_EQ(map.TerrainAt(50.0f, 50.0f), 26);

    map.RestoreTurnStartState(&scope.battle().EventList());
    const Bytes once = WrittenBytes(map);
    EXPECT_EQ(once, start);
    EXPECT_EQ(map.TerrainAt(50.0f, 50.0f), 49);
    map.RestoreTurnStartState(&scope.battle().EventList());
    EXPECT_EQ(WrittenBytes(map), once);
    std::vector<uint16_t> fine;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            fine.push_back(map.FineCell(i, j));
    EXPECT_EQ(fine, startFine);
}

// A house brought down by a heavy blast in the action phase falls again when the minute is
// watched: at the step its hit is due, one cloud of a fallen structure rises from the house's
// centre, large, and the rest of the minute adds no other.
TEST(StructureBlast, AHouseThatFallsInTheReplayThrowsOneCloudAtItsHitsStep)
{
    BattleScope scope(OpenGround(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 121 : 0; }));
    Battlefield& map = scope.map();
    MapStructure* house = map.FindStructureAtCell(2, 2);
    ASSERT_NE(house, nullptr);
    map.SaveTurnStartState();
    map.ForEachMapObjectAt(20000.0f, house->CentreX(), house->CentreY());
    ASSERT_TRUE(house->destroyed);
    int32_t due = -1;
    ObjectList& events = scope.battle().EventList();
    for (int k = 0; k < events.Count(); ++k) {
        const auto* e = static_cast<const BattleEvent*>(events.GetAt(k));
        if (e->kind == BattleEvent::EventStructureHit)
            due = e->dueStep;
    }
    ASSERT_GE(due, 0);

    // The turn start puts the map's structures back as they stood.
    map.RestoreTurnStartState(&events);
    house = map.FindStructureAtCell(2, 2);
    ASSERT_NE(house, nullptr);
    ASSERT_FALSE(house->destroyed);
    auto clouds = [&] {
        std::vector<const BlastEffect*> out;
        ObjectList& list = scope.battle().EffectList();
        for (int k = 0; k < list.Count(); ++k)
            if (const auto* blast = dynamic_cast<const BlastEffect*>(list.GetAt(k)))
                out.push_back(blast);
        return out;
    };
    gReplayPrevStep = -1;
    for (gReplayStep = 0; gReplayStep <= due + 80; ++gReplayStep) {
        for (int k = 0; k < events.Count(); ++k)
            scope.battle().ExecuteEvent(static_cast<BattleEvent*>(events.GetAt(k)));
        gReplayPrevStep = gReplayStep;
        if (gReplayStep == due - 1)
            EXPECT_TRUE(clouds().empty());
    }
    gReplayStep = -1;
    gReplayPrevStep = -1;
    EXPECT_TRUE(house->destroyed);
    const auto found = clouds();
    ASSERT_EQ(found.size(), 1u);
    const BlastEffect& cloud = *found[0];
    EXPECT_EQ(cloud.structureBlast, 1);
    EXPECT_EQ(cloud.startStep, due);
    EXPECT_FLOAT_EQ(cloud.x, house->CentreX());
    EXPECT_FLOAT_EQ(cloud.y, house->CentreY());
    EXPECT_FLOAT_EQ(cloud.size, 90.0f);
}

TEST(GroundMark, HiddenMarkIsFoundByAUnitStandingOnIt)
{
    Game game;
    game.SetRevealBySight(true);
    gGame = &game;
    gGameContext = &game;
    {
        BattleScope scope(OpenGround(3, 3));
        scope.battle().inSetup = 1;
        gSpecialMarkSide = kAxisByte;
        GroundMark* mark =
            scope.map().AddImpactEvents(30.0f, 30.0f, 0.0f, true, false, true, 0.0f, kAxisSide, false);
        ASSERT_NE(mark, nullptr);
        scope.battle().inSetup = 0;
        scope.map().ProcessStructureRemovals(false);
        EXPECT_EQ(mark->revealed, 0);

        // A unit of the owner's side is no enemy to see it, but standing on it finds it.
        auto* unit = new TestUnit(Unit::kInfantry);
        unit->side = SideByte(1);
        unit->spottedLevel = 2;
        unit->x = 30.5f;
        unit->y = 29.5f;
        scope.battle().AddUnit(unit);
        scope.map().ProcessStructureRemovals(false);
        EXPECT_EQ(mark->revealed, 1);
        EXPECT_EQ(scope.CountEvents(BattleEvent::EventStructureMarked), 1);
    }
    gGame = nullptr;
    gGameContext = nullptr;
    gSpecialMarkSide = kAlliedByte;
}

// A roll's chance is scaled by the ground the point lies on, by the scenario's season code (the
// state of the ground, very dry 0 to deep snow 8) and its temperature (setting B, hot 0 to extreme
// cold 5), and by rain (weather 2 and 3); the scaled chance is what the draw is compared with.
// Each case puts one fine type under the point and offers a chance just above and just below the
// draw that comes, divided by the expected factor.
TEST(Impact, RollChanceScalesBySeasonGroundWeatherAndTerrain)
{
    struct Case {
        int type;
        int seasonCode;  // the scenario's, 0 to 8
        int temperature; // the scenario's setting B, 0 to 5
        int weather;     // the battle's; 2 rain, 3 fog and rain
        int season;      // the battle's, 0 to 3
        float factor;
    };
    const Case cases[] = {
        {20, 0, 2, 0, 0, 2.5f * 0.3f},
        {21, 1, 0, 0, 0, 1.3f * 0.3f * 2.0f},
        {22, 2, 2, 3, 0, 0.6f * 0.3f},
        {30, 3, 2, 0, 0, 0.8f * 0.3f},
        {31, 4, 2, 0, 0, 0.8f * 0.3f},
        {32, 5, 1, 0, 0, 0.6f * 0.3f * 1.5f},
        {23, 5, 4, 0, 1, 0.6f * 2.0f * 0.75f},
        {33, 3, 3, 2, 2, 0.8f * 0.6f * 0.75f * 0.9f},
        {24, 8, 5, 3, 0, 0.6f * 0.6f * 2.0f * 0.6f},
        {34, 7, 2, 0, 0, 0.8f * 2.0f},
        {26, 6, 1, 0, 0, 0.8f * 3.0f * 1.5f},
        // From type 45 on, season and weather leave the chance alone.
        {45, 0, 2, 2, 0, 6.0f},
        {46, 0, 5, 3, 0, 0.4f * 0.6f},
        {47, 8, 2, 0, 0, 1.5f},
        {48, 0, 0, 0, 0, 4.0f * 2.0f},
        {49, 1, 3, 0, 0, 1.5f * 0.9f},
        {50, 2, 2, 0, 0, 1.5f},
    };
    for (const Case& c : cases) {
        for (const bool above : {true, false}) {
            BattleScope scope(OpenGround(3, 3));
            Battle& battle = scope.battle();
            Battlefield& map = scope.map();
            battle.SetGroundCondition(c.seasonCode);
            battle.settingB = c.temperature;
            battle.weatherCode = c.weather;
            battle.season = c.season;
            map.FillCoarseCell(1, 1, c.type, 0.0f);
            ASSERT_EQ(map.TerrainAt(30.0f, 30.0f), c.type);
            SeedRandom(77);
            const float draw = RandomUnit();
            SeedRandom(77);
            const float chance = draw / c.factor * (above ? 1.001f : 0.999f);
            map.RollImpactAt(30.0f, 30.0f, chance, false);
            EXPECT_EQ(map.CellEffectLevel(1, 1) != 0, above) << "type " << c.type << " above " << above;
        }
    }
}

TEST(Impact, GroundThatNeverRollsDrawsNothing)
{
    for (const int type : {0, 9, 19, 25, 27, 28, 29, 35, 40, 44, 51}) {
        BattleScope scope(OpenGround(3, 3));
        Battlefield& map = scope.map();
        map.FillCoarseCell(1, 1, type, 0.0f);
        ASSERT_EQ(map.TerrainAt(30.0f, 30.0f), type);
        const uint32_t before = gRandom.State();
        map.RollImpactAt(30.0f, 30.0f, 100.0f, true);
        EXPECT_EQ(gRandom.State(), before) << type;
        EXPECT_EQ(map.CellEffectLevel(1, 1), 0) << type;
    }
}

// How far an enemy notices a hidden mark: by the ground the mark makes at its point (a
// fortification's mark 200 m, a crater in one kind of field 40 m, in another 17 m, elsewhere
// 100 m), a third of that at night and two thirds in the reduced light of dusk and dawn. Only an
// effective enemy infantry or vehicle unit finds it.
TEST(GroundMark, RevealReachByGroundAndLight)
{
    Game game;
    game.SetRevealBySight(true);
    gGame = &game;
    gGameContext = &game;
    struct Case {
        int ground; // coarse code of the open field under the mark
        bool special;
        int light;   // the battle's light condition: 1 day, 0 and 2 reduced, 3 night
        float reach; // metres
    };
    const Case cases[] = {
        {0, true, 1, 200.0f},    {0, false, 1, 100.0f},   {20, false, 1, 40.0f},   {21, false, 1, 17.0f},
        {0, false, 3, 33.3333f}, {0, false, 0, 66.6667f}, {0, false, 2, 66.6667f}, {0, true, 3, 66.6666f},
    };
    for (const Case& c : cases) {
        for (const float offset : {-0.5f, 0.5f}) {
            const int ground = c.ground;
            BattleScope scope(OpenGround(25, 5, [ground](int, int) { return ground; }));
            Battle& battle = scope.battle();
            battle.lightCondition = c.light;
            battle.inSetup = 1;
            gSpecialMarkSide = kAxisByte;
            // An Axis mark: a fortification's names its side, a crater of value 0 the Axis.
            GroundMark* mark = scope.map().AddImpactEvents(30.0f, 50.0f, 400.0f, true, false, c.special, 0.0f,
                                                           kAxisSide, true);
            ASSERT_NE(mark, nullptr);
            battle.inSetup = 0;
            ASSERT_EQ(mark->discoverable, 1);
            ASSERT_EQ(mark->ownerSide, kAxisByte);

            auto* unit = new TestUnit(Unit::kInfantry);
            unit->side = kAlliedByte;
            unit->active = 1;
            unit->x = 30.0f + c.reach + offset;
            unit->y = 50.0f;
            battle.AddUnit(unit);
            mark->TryReveal(scope.map());
            EXPECT_EQ(mark->revealed, offset < 0.0f ? 1 : 0)
                << "ground " << c.ground << " special " << c.special << " light " << c.light << " at "
                << c.reach + offset;
        }
    }
    // A unit of the mark's own side, an ineffective one or a fortification never finds it.
    {
        BattleScope scope(OpenGround(25, 5));
        Battle& battle = scope.battle();
        battle.inSetup = 1;
        GroundMark* mark =
            scope.map().AddImpactEvents(30.0f, 50.0f, 400.0f, true, false, false, 0.0f, kAxisSide, true);
        ASSERT_NE(mark, nullptr);
        battle.inSetup = 0;
        auto* own = new TestUnit(Unit::kInfantry);
        own->side = kAxisByte;
        own->active = 1;
        auto* spent = new TestUnit(Unit::kVehicle);
        spent->side = kAlliedByte;
        spent->active = 0;
        auto* fort = new TestUnit(Unit::kFortification);
        fort->side = kAlliedByte;
        fort->active = 1;
        for (Unit* u : {static_cast<Unit*>(own), static_cast<Unit*>(spent), static_cast<Unit*>(fort)}) {
            u->x = 40.0f;
            u->y = 50.0f;
            battle.AddUnit(u);
        }
        mark->TryReveal(scope.map());
        EXPECT_EQ(mark->revealed, 0);
    }
    gGame = nullptr;
    gGameContext = nullptr;
    gSpecialMarkSide = kAlliedByte;
}

// A roll in a shipped battle, on its own map, as its scenario sets the ground, the temperature
// and the weather: the chance is scaled by the factors those settings name and by the ground
// type under the point, no more. Each battle is read as the list's start reads it.
TEST(Impact, RollChanceInShippedBattlesFollowsTheirScenario)
{
    struct Case {
        const char* file;
        int groundCondition; // as the battle's description names it
        int temperature;     // the scenario tool's: cool (2), or frozen (4) on snow
        int weather;
        float conditionsFactor; // ground x rain x temperature, below type 45
    };
    const Case cases[] = {
        // Dry ground (x 1.3), clear, cool (x 1.0).
        {"Brennet Crossroads", 1, 2, 0, 1.3f},
        // Snow (x 0.8), clear, frozen (x 0.75).
        {"Hollin Forest", 7, 4, 0, 0.8f * 0.75f},
        // Wet ground (x 0.8), fog without rain, cool.
        {"Merrow Wood by Night", 3, 2, 4, 0.8f},
    };
    // The ground types' own factors, for the types that roll and do not hang on the season.
    const auto typeFactor = [](int type) {
        switch (type) {
        case 20:
        case 21:
        case 22:
        case 30:
        case 31:
        case 32:
            return 0.3f;
        case 24:
        case 34:
            return 2.0f;
        case 26:
            return 3.0f;
        default:
            return 0.0f;
        }
    };
    ASSERT_TRUE(LoadGameDataTables());
    RegisterUnitKinds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The Game that read the battle deletes it when it goes.
        Game game;
        gGame = &game;
        gGameContext = &game;
        const std::string path = std::string(KESTRIN_PROGRAM_DIR) + "/Scenarios/" + c.file + ".qve";
        ASSERT_TRUE(LoadAsFromTheList(game, path));
        ASSERT_NE(gBattle, nullptr);
        Battle& battle = *gBattle;
        Battlefield& map = *battle.GetBattlefield();
        EXPECT_EQ(battle.GroundCondition(), c.groundCondition);
        EXPECT_EQ(battle.settingB, c.temperature);
        EXPECT_EQ(battle.weatherCode, c.weather);
        // The first 20-m cell, not burning, whose centre lies on a type that rolls.
        int cx = -1, cy = -1, type = -1;
        for (int i = 0; i < map.Width() && cx < 0; ++i)
            for (int j = 0; j < map.Height() && cx < 0; ++j) {
                const int t = map.TerrainAt((i + 0.5f) * 20.0f, (j + 0.5f) * 20.0f);
                if (typeFactor(t) > 0.0f && map.CellEffectLevel(i, j) == 0)
                    cx = i, cy = j, type = t;
            }
        ASSERT_GE(cx, 0);
        const float factor = c.conditionsFactor * typeFactor(type);
        // Just below the draw first: the cell stays as it was for the roll just above it.
        for (const bool above : {false, true}) {
            SeedRandom(77);
            const float draw = RandomUnit();
            SeedRandom(77);
            const float chance = draw / factor * (above ? 1.001f : 0.999f);
            map.RollImpactAt((cx + 0.5f) * 20.0f, (cy + 0.5f) * 20.0f, chance, false);
            EXPECT_EQ(map.CellEffectLevel(cx, cy) != 0, above) << "type " << type << " above " << above;
        }
        gGameContext = nullptr;
    }
    gGame = nullptr;
    UnregisterUnitKinds();
    FreeGameDataTables();
}
