#include <gtest/gtest.h>

#include "MapFixture.h"
#include "MapStreamFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/GroundMark.h"
#include "map/MapStructure.h"
#include "shell/Game.h"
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
    GroundMark* mark = map->AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, 0, true);
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->radius * 2.0f, 0.85f, 0.01f);
    EXPECT_EQ(map->AddImpactEvents(50.0f, 50.0f, 10.0f, false, false, false, 0.0f, 0, true), nullptr);
    // Off the map and on water nothing is made.
    EXPECT_EQ(map->AddImpactEvents(80.0f, 10.0f, 400.0f, true, false, false, 0.0f, 0, true), nullptr);
    auto wet = OpenGround(2, 2, [](int, int) { return 37; });
    EXPECT_EQ(wet->AddImpactEvents(10.0f, 10.0f, 400.0f, true, false, false, 0.0f, 0, true), nullptr);
}

TEST(Impact, PositionDerivedMarksRepeatExactly)
{
    auto first = OpenGround(4, 4);
    auto second = OpenGround(4, 4);
    SeedRandom(1);
    GroundMark* a = first->AddImpactEvents(33.3f, 47.1f, 400.0f, true, false, false, 0.0f, 0, true);
    SeedRandom(999);
    GroundMark* b = second->AddImpactEvents(33.3f, 47.1f, 400.0f, true, false, false, 0.0f, 0, true);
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
    GroundMark* small = map.AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, 0, true);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->kind, 1);
    EXPECT_EQ(map.MapRecordKindAt(30.0f, 30.0f), 1);
    GroundMark* large = map.AddImpactEvents(30.0f, 30.0f, 400.0f, true, false, false, 0.0f, 0, true);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(map.SecondGroundMarks()->Count(), 0);
    EXPECT_EQ(map.GroundMarks()->Count(), 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventDebrisRemoved), 1);
    EXPECT_EQ(scope.CountEvents(BattleEvent::EventDebrisAdded), 2);
    // A small blast on the large crater does nothing.
    EXPECT_EQ(map.AddImpactEvents(30.0f, 30.0f, 40.0f, false, false, false, 0.0f, 0, true), nullptr);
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
    GroundMark* mark = scope.map().AddImpactEvents(30.0f, 30.0f, 0.0f, true, false, true, 45.0f, 0, false);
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

TEST(TurnStart, RewindingTwiceEqualsRewindingOnce)
{
    BattleScope scope(OpenGround(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 121 : 0; }));
    Battlefield& map = scope.map();
    map.AddImpactEvents(70.0f, 70.0f, 400.0f, true, false, false, 0.0f, 0, true);
    map.SaveTurnStartState();
    const Bytes start = WrittenBytes(map);
    std::vector<uint16_t> startFine;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            startFine.push_back(map.FineCell(i, j));

    map.ImpactAt(10.0f, 10.0f, true, true);
    map.AddImpactEvents(30.0f, 70.0f, 400.0f, true, false, false, 0.0f, 0, true);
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
        GroundMark* mark = scope.map().AddImpactEvents(30.0f, 30.0f, 0.0f, true, false, true, 0.0f, 0, false);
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
