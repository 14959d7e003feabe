/*
 * Checks how replay events become visible effects and sounds, and how long the effects last. A
 * test fills in a BattleEvent, hands it to a spawn method or to ExecuteEvent, then moves
 * gReplayStep on by hand and calls UpdateReplayEffects, which ends shots and makes their blasts,
 * smoke or fragments. The results are read back from the battle's effect list by type. Times are
 * replay steps, and an effect made at one step may be given a later start.
 */
#include <gtest/gtest.h>

#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/Random.h"
#include "models/BattleEffect.h"
#include "tests/battle/BattleFixture.h"
#include "units/Geometry.h"

namespace {

// Starts each test at step 0 with the previous step one behind, and leaves both at rest for tests
// elsewhere in the process that read the same globals.
struct Effects : ::testing::Test {
    Effects() : fixture(10, 10)
    {
        gReplayStep = 0;
        gReplayPrevStep = -1;
    }
    ~Effects() override
    {
        gReplayStep = -1;
        gReplayPrevStep = -1;
    }
    // A shot from 10, 10 to 60, 10, that is 50 along x and 0 along y. It is visible to everyone,
    // so the tests need not set up a side's view.
    BattleEvent Shot(int16_t due, int32_t flight, uint16_t model, int32_t shotClass, float arc = 1.0f)
    {
        BattleEvent e;
        e.kind = BattleEvent::EventShot;
        e.dueStep = due;
        e.flightSteps = flight;
        e.modelCode = model;
        e.shotClass = shotClass;
        e.arc = arc;
        e.x = 10.0f;
        e.y = 10.0f;
        e.endX = 60.0f;
        e.endY = 10.0f;
        e.alwaysVisible = 1;
        return e;
    }
    // Runs the replay's effect update from step to step and collects what it made.
    void RunTo(int32_t step)
    {
        // Updates once for every step up to and including the target, then undoes the loop's last
        // increment. The next call starts on that same step again, so RunTo(39) followed by
        // RunTo(40) updates step 39 twice. A target behind the clock runs no update and just moves
        // the clock back.
        for (; gReplayStep <= step; ++gReplayStep)
            fixture.battle->UpdateReplayEffects();
        gReplayStep = step;
    }
    // Gives the effects of one type in list order. The pointers are borrowed from the battle's
    // list and are good only until an update or a clearing removes the effect, so the tests ask
    // again after each step.
    template <typename T> std::vector<T*> OfKind()
    {
        std::vector<T*> out;
        ObjectList& list = fixture.battle->EffectList();
        for (int i = 0; i < list.Count(); ++i)
            if (auto* effect = dynamic_cast<T*>(list.GetAt(i)))
                out.push_back(effect);
        return out;
    }
    BattleFixture fixture;
};

} // namespace

TEST_F(Effects, AShotEventMakesAShotEffectFromItsFields)
{
    BattleEvent e = Shot(100, 40, 5, 1, 2.0f);
    e.visibleInFlight = 1;
    e.flagB = 1;
    fixture.battle->SpawnShotEffect(&e);
    const auto shots = OfKind<ShotEffect>();
    ASSERT_EQ(shots.size(), 1u);
    const ShotEffect& shot = *shots[0];
    EXPECT_EQ(shot.startStep, 100);
    EXPECT_EQ(shot.lifetime, 40);
    EXPECT_EQ(shot.kind, 5);
    EXPECT_EQ(shot.followUpMode, 1);
    EXPECT_EQ(shot.hasOrigin, 1);
    EXPECT_EQ(shot.x, 10.0f);
    EXPECT_EQ(shot.raised, 1);
    EXPECT_EQ(shot.secondVariant, 1);
    EXPECT_EQ(shot.seen, 1);
    EXPECT_FLOAT_EQ(shot.heading, HeadingDegrees(50.0f, 0.0f));
    // Without an arc there is nothing to follow; a heavy model keeps no origin.
    BattleEvent flat = Shot(0, 40, 24, 1, 0.0f);
    fixture.battle->SpawnShotEffect(&flat);
    EXPECT_EQ(OfKind<ShotEffect>()[1]->followUpMode, 0);
    EXPECT_EQ(OfKind<ShotEffect>()[1]->hasOrigin, 0);
}

TEST_F(Effects, ALightShotEndsInABlastAtItsTarget)
{
    BattleEvent e = Shot(10, 30, 5, 1, 2.0f);
    e.visibleInFlight = 1;
    fixture.battle->SpawnShotEffect(&e);
    // Due at 10 with a flight of 30, the shot ends at step 40, so 39 is the last step without a
    // blast.
    RunTo(39);
    EXPECT_TRUE(OfKind<BlastEffect>().empty());
    RunTo(40);
    const auto blasts = OfKind<BlastEffect>();
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->startStep, 40);
    EXPECT_EQ(blasts[0]->x, 60.0f);
    EXPECT_EQ(blasts[0]->raised, 1); // model 5 raises the blast of a seen round
    EXPECT_EQ(blasts[0]->variant, 1);
    // With an arc of 2 this is 0.255 times 212, or 54.06, cut down to 54 steps.
    EXPECT_EQ(blasts[0]->lifetime, static_cast<int32_t>((2.0f * 0.015f + 0.225f) * 212.0f));
    EXPECT_TRUE(OfKind<ShotEffect>().empty());
    // Blasts of models 11 to 14 come 80 steps after the shot ends.
    BattleEvent late = Shot(100, 20, 12, 1);
    fixture.battle->SpawnShotEffect(&late);
    // The shot ends at 100 + 20 = 120 and its blast is made in that same update, but with a start
    // of 120 + 80 = 200. It waits in the list until then.
    RunTo(120);
    EXPECT_EQ(OfKind<BlastEffect>().back()->startStep, 200);
}

TEST_F(Effects, LingeringSmokeLastsFourHundredStepsOrAThousandForClassThree)
{
    struct Case {
        int32_t shotClass;
        int32_t lifetime;
        uint8_t longPatch;
    } cases[] = {{2, 400, 0}, {3, 1000, 1}};
    for (const Case& c : cases) {
        fixture.battle->EffectList().RemoveAll(true);
        gReplayStep = 0;
        BattleEvent e = Shot(0, 20, 3, c.shotClass);
        fixture.battle->SpawnShotEffect(&e);
        RunTo(20);
        const auto patches = OfKind<SmokePatchEffect>();
        ASSERT_EQ(patches.size(), 1u);
        EXPECT_EQ(patches[0]->lifetime, c.lifetime);
        EXPECT_EQ(patches[0]->startStep, 20);
        EXPECT_EQ(patches[0]->longPatch, c.longPatch);
        // The patch starts at step 20, so with 400 steps it is still there at 419 and gone at 420;
        // with 1000 it goes at 1020. The last step is not part of its life.
        RunTo(20 + c.lifetime - 1);
        EXPECT_EQ(OfKind<SmokePatchEffect>().size(), 1u);
        RunTo(20 + c.lifetime);
        EXPECT_TRUE(OfKind<SmokePatchEffect>().empty());
    }
}

TEST_F(Effects, HeavyShellsThrowFragmentsByTheirModel)
{
    struct Case {
        uint16_t model;
        size_t fragments;
    } cases[] = {{20, 1}, {21, 1}, {22, 2}, {24, 3}, {28, 6}};
    for (const Case& c : cases) {
        fixture.battle->EffectList().RemoveAll(true);
        gReplayStep = 0;
        BattleEvent e = Shot(0, 100, c.model, 1);
        fixture.battle->SpawnShotEffect(&e);
        // The fragments come with the first update at step 0, long before the shell's flight of
        // 100 steps is over. piecesSpawned then marks them as made, and without it the second
        // update would throw them again.
        fixture.battle->UpdateReplayEffects();
        EXPECT_EQ(OfKind<ImpactDebrisEffect>().size(), c.fragments) << c.model;
        EXPECT_EQ(OfKind<ShotEffect>()[0]->piecesSpawned, 1);
        // Once only, and no blast at the end of a heavy shell.
        fixture.battle->UpdateReplayEffects();
        EXPECT_EQ(OfKind<ImpactDebrisEffect>().size(), c.fragments) << c.model;
    }
    // The shell of the last row, model 28, is still in the list; jumping to step 100 ends its
    // flight and shows that no blast follows.
    gReplayStep = 100;
    fixture.battle->UpdateReplayEffects();
    EXPECT_TRUE(OfKind<BlastEffect>().empty());
}

TEST_F(Effects, EffectsDrawFromThePresentationGeneratorOnly)
{
    // The state is compared after a heavy shell with fragments and a large structure blast, both
    // of which vary by chance. If either drew from gRandom, watching a replay would shift the
    // numbers drawn after it.
    const uint32_t before = gRandom.State();
    BattleEvent e = Shot(0, 10, 26, 1);
    fixture.battle->SpawnShotEffect(&e);
    RunTo(40);
    fixture.battle->SpawnBlastAt(30.0f, 30.0f, true, -1);
    EXPECT_EQ(gRandom.State(), before);
}

TEST_F(Effects, EffectFinishedTellsOfPendingFragments)
{
    ShotEffect shot;
    shot.startStep = 0;
    shot.lifetime = 10;
    shot.kind = 22;
    shot.followUpMode = 1;
    bool pending = false;
    gReplayStep = 5;
    EXPECT_FALSE(shot.EffectFinished(&pending));
    EXPECT_TRUE(pending);
    shot.piecesSpawned = 1;
    gReplayStep = 10;
    // pending is still true from the first call, so the second call has to write false itself and
    // not merely leave the flag alone.
    EXPECT_TRUE(shot.EffectFinished(&pending));
    EXPECT_FALSE(pending);
}

TEST_F(Effects, ALargeEffectLastsEightyStepsAndNeedsTheLocalSidesView)
{
    BattleEvent e;
    e.kind = BattleEvent::EventLargeEffect;
    e.dueStep = 300;
    e.x = 20.0f;
    e.visibleToSide[kAxisSide] = 0;
    e.visibleToSide[kAlliedSide] = 1;
    // The same event is tried twice. Side 0 may not see it, so nothing is made; side 1 may, and
    // gets one burst starting at the event's due step of 300.
    fixture.shell.localSide = 0;
    fixture.battle->SpawnLargeEffect(&e);
    EXPECT_TRUE(OfKind<DebrisBurstEffect>().empty());
    fixture.shell.localSide = 1;
    fixture.battle->SpawnLargeEffect(&e);
    const auto bursts = OfKind<DebrisBurstEffect>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->startStep, 300);
    EXPECT_EQ(bursts[0]->lifetime, 80);
}

// Sounds and large effects reach the player when the side whose view the screen shows may
// hear or see them: a watcher who has chosen no side (local side 2) and looks through the Allies
// gets what side 1 may perceive, not side 0's share.
TEST_F(Effects, AWatcherPerceivesThroughTheSideHeViews)
{
    // 2 is neither of the two sides, so it cannot pick an entry from the per-side flags; the
    // viewed side has to.
    fixture.shell.localSide = 2;
    fixture.shell.viewingSide = 1;
    BattleEvent large;
    large.kind = BattleEvent::EventLargeEffect;
    large.dueStep = 300;
    large.visibleToSide[kAxisSide] = 0;
    large.visibleToSide[kAlliedSide] = 1;
    fixture.battle->SpawnLargeEffect(&large);
    EXPECT_EQ(OfKind<DebrisBurstEffect>().size(), 1u);

    BattleEvent sound;
    sound.kind = BattleEvent::EventSound;
    sound.dueStep = 5;
    sound.heard[kAxisSide] = 1;
    sound.heard[kAlliedSide] = 0;
    // A copy with the two flags swapped: one sound is for side 0 alone and the other for side 1
    // alone, so exactly one may be queued.
    BattleEvent heard = sound;
    heard.heard[kAxisSide] = 0;
    heard.heard[kAlliedSide] = 1;
    gReplayPrevStep = 4;
    gReplayStep = 5;
    fixture.battle->ExecuteEvent(&sound);
    fixture.battle->ExecuteEvent(&heard);
    ASSERT_EQ(fixture.battle->SoundQueue().Count(), 1);
    EXPECT_EQ(fixture.battle->SoundQueue().GetAt(0), &heard);
    // The queue holds the addresses of events on this test's stack, as the comparison above shows,
    // so it is emptied before they go out of scope.
    fixture.battle->SoundQueue().RemoveAll(false);
    gReplayPrevStep = gReplayStep = -1;
}

TEST_F(Effects, AStructureBlastLastsSevenToNineSecondsAndMoreWhenLarge)
{
    gReplayStep = 50;
    // A start of -1 means the current step, here 50, while the second call's 200 is taken as
    // given. At 40 steps a second, 280 to 360 steps are seven to nine seconds, and the large blast
    // lasts at least 340, or eight and a half.
    fixture.battle->SpawnBlastAt(30.0f, 30.0f, false, -1);
    fixture.battle->SpawnBlastAt(30.0f, 30.0f, true, 200);
    const auto blasts = OfKind<BlastEffect>();
    ASSERT_EQ(blasts.size(), 2u);
    EXPECT_EQ(blasts[0]->startStep, 50);
    EXPECT_GE(blasts[0]->lifetime, 280);
    EXPECT_LT(blasts[0]->lifetime, 360);
    EXPECT_EQ(blasts[0]->size, 60.0f);
    EXPECT_EQ(blasts[1]->startStep, 200);
    EXPECT_GE(blasts[1]->lifetime, 340);
    EXPECT_EQ(blasts[1]->size, 90.0f);
    EXPECT_EQ(blasts[1]->structureBlast, 1);
}

TEST_F(Effects, TheReplayRunsShotMarkAndLargeEffectEvents)
{
    Battle& battle = *fixture.battle;
    BattleEvent shot = Shot(5, 10, 5, 1);
    BattleEvent mark;
    mark.kind = BattleEvent::EventMarkAdded;
    mark.dueStep = 5;
    mark.x = 40.0f;
    mark.y = 40.0f;
    mark.value = 2405;
    mark.markKind = 100;
    mark.size = 9.0f;
    mark.spread = 0.5f;
    mark.markClass = 2;
    BattleEvent large;
    large.kind = BattleEvent::EventLargeEffect;
    large.dueStep = 5;
    large.visibleToSide[kAxisSide] = 1;
    // The clock has just gone from step 4 to 5, the step at which all these events are due.
    gReplayPrevStep = 4;
    gReplayStep = 5;
    const int marksBefore = battle.GetBattlefield()->SmokeClouds()->Count();
    battle.ExecuteEvent(&shot);
    battle.ExecuteEvent(&mark);
    battle.ExecuteEvent(&large);
    EXPECT_EQ(OfKind<ShotEffect>().size(), 1u);
    EXPECT_EQ(OfKind<DebrisBurstEffect>().size(), 1u);
    EXPECT_EQ(battle.GetBattlefield()->SmokeClouds()->Count(), marksBefore + 1);
    // The removal is a copy of the event that added the mark, with the same place, value and kind,
    // so it describes exactly the mark to take away. The count must return to where it began.
    BattleEvent removal = mark;
    removal.kind = BattleEvent::EventMarkRemoved;
    battle.ExecuteEvent(&removal);
    EXPECT_EQ(battle.GetBattlefield()->SmokeClouds()->Count(), marksBefore);
}

TEST_F(Effects, FragmentsAtABuildingsFootStartOnTheGroundWhateverTheMapsHeight)
{
    // A village on a rise 20 m high: a heavy shell lands on the ground at a house's foot. Its
    // fragments fly from the ground floor (at most 1 m up), not from the upper floor, whose
    // test is the target's height above the ground there.
    CellSource raised;
    raised.elevation = [](int, int) { return 20.0f; };
    fixture.battle->SetBattlefield(BuildMap(10, 10, raised).release());
    Battlefield& map = *fixture.battle->GetBattlefield();
    FillFineType(map, 48);
    BattleEvent e = Shot(0, 100, 24, 1);
    e.endX = 100.0f;
    e.endY = 100.0f;
    const float ground = static_cast<float>(map.GroundHeight(100.0f, 100.0f));
    // The ground itself must lie well above zero. On flat land at height 0, a height above the
    // ground and a height above the map's zero would be equal, and mixing them up would not show.
    ASSERT_GE(ground, 5.9f);
    e.endHeight = ground;
    fixture.battle->SpawnShotEffect(&e);
    fixture.battle->UpdateReplayEffects();
    const std::vector<ImpactDebrisEffect*> fragments = OfKind<ImpactDebrisEffect>();
    ASSERT_EQ(fragments.size(), 3u);
    for (const ImpactDebrisEffect* debris : fragments) {
        // Fragments scatter, so each one is measured from the ground under its own position and
        // not from the ground at the target.
        const float under = static_cast<float>(map.GroundHeight(debris->x, debris->y));
        EXPECT_GE(debris->z, under);
        EXPECT_LE(debris->z, under + 1.0f) << "thrown as from an upper floor";
    }

    // The same shell bursting 8 m above the ground there throws them from the upper floor.
    fixture.battle->EffectList().RemoveAll(true);
    // Only the height above the ground changes, from 0 to 8, and the fragments now start 6 to 7
    // above it where they started 0 to 1 before.
    e.endHeight = ground + 8.0f;
    fixture.battle->SpawnShotEffect(&e);
    fixture.battle->UpdateReplayEffects();
    for (const ImpactDebrisEffect* debris : OfKind<ImpactDebrisEffect>()) {
        const float under = static_cast<float>(map.GroundHeight(debris->x, debris->y));
        EXPECT_GE(debris->z, under + 6.0f);
        EXPECT_LE(debris->z, under + 7.0f);
    }
}
