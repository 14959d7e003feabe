/*
 * Plays hand-built sound events on the battlefield and checks what lands in its two lists: events
 * with playAlways set end up among the persistent sounds, the others among the one-shot sounds.
 * The fixture empties both lists, clears the shake and resets the camera matrix before each test,
 * so counts and relative positions start from a known state. A test builds an event, may change
 * its volume or positions, plays it, then reads the newest sound from the end of a list. The table
 * test needs no scene and calls the lookup functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EffectFixture.h"
#include "battle/BattleEvent.h"
#include "battle/BattleSoundTables.h"
#include "models/BattleSound.h"
#include "unitkinds/AirUnit.h"

namespace {

class BattleSounds : public EffectFixture {
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        map().OneShotSounds()->RemoveAll(true);
        map().PersistentSounds()->RemoveAll(true);
        map().SetShakeAmplitude(0.0f);
        // The eye at the origin looking along its own axes: a point's place in its frame is
        // (x, y, -z).
        renderer().cameraMatrix.LoadIdentity();
    }
    // Every side gets its own position, so a coordinate read back tells which side's entry was
    // used: side 0 has (10, 11, 12), side 1 has (20, 21, 22). Tests that need a certain place or
    // volume overwrite those fields before playing the event.
    BattleEvent Event(uint16_t code, bool looping, Unit* unit = nullptr)
    {
        BattleEvent e;
        e.kind = BattleEvent::EventSound;
        e.soundNumber = 200;
        e.soundCode = code;
        e.playAlways = looping ? 1 : 0;
        e.sourceUnit = unit;
        e.volume = 1.0f;
        for (const SideNumber s : kSideNumbers)
            for (int a = 0; a < 3; ++a)
                e.sidePosition[s][a] = 10.0f * static_cast<float>(s.Value() + 1) + static_cast<float>(a);
        return e;
    }
    // Relies on new sounds being added at the end of the list. An empty list gives null, and the
    // unchecked cast requires that the list holds nothing but positional sounds.
    PositionalSound* Last(PointerList* list)
    {
        return list->Count() ? static_cast<PositionalSound*>(list->GetAt(list->Count() - 1)) : nullptr;
    }
    // Compares addresses without reading the unit, so it can still be asked about a unit that has
    // been deleted. Both lists are searched for both sound types, so a sound found in the wrong
    // list would still count.
    int Following(const Unit* unit)
    {
        int n = 0;
        for (PointerList* list : {map().OneShotSounds(), map().PersistentSounds()})
            for (int i = 0; i < list->Count(); ++i) {
                if (auto* once = dynamic_cast<BattleSound*>(list->GetAt(i)))
                    n += once->unit == unit;
                if (auto* loop = dynamic_cast<BattleSoundB*>(list->GetAt(i)))
                    n += loop->unit == unit;
            }
        return n;
    }
};

TEST(BattleSoundTables, GroupsPrioritiesAndRanges)
{
    struct Row {
        int32_t code, group, priority;
        float range;
    };
    // Codes 13 and 18 are the rows that share another code's group (12 and 15); the rest are their
    // own group. Priority is looked up by group but range by the code itself. Codes 0, 29 and -4
    // get priority 1 and range 200.
    for (const Row& r :
         {Row{13, 12, 2, 200.0f}, Row{18, 15, 2, 200.0f}, Row{3, 3, 0, 200.0f}, Row{1, 1, 0, 200.0f},
          Row{19, 19, 2, 600.0f}, Row{27, 27, 2, 1000.0f}, Row{5, 5, 1, 150.0f}, Row{9, 9, 1, 65.0f},
          Row{0, 0, 1, 200.0f}, Row{29, 29, 1, 200.0f}, Row{-4, -4, 1, 200.0f}}) {
        EXPECT_EQ(SoundKindGroup(r.code), r.group) << r.code;
        EXPECT_EQ(SoundGroupPriority(SoundKindGroup(r.code)), r.priority) << r.code;
        EXPECT_EQ(SoundRangeForCode(r.code), r.range) << r.code;
    }
}

TEST_F(BattleSounds, AVehiclesNewLoopReplacesItsEngineLoops)
{
    BoxVehicle* tank = AddVehicle(150.0f, 150.0f);
    InfantryUnit* squad = AddSquad(160.0f, 150.0f);
    map().PlayBattleSound(Event(7, true, tank));
    map().PlayBattleSound(Event(3, true, tank));
    map().PlayBattleSound(Event(3, true, squad));
    map().PlayBattleSound(Event(3, true, squad));
    EXPECT_EQ(map().PersistentSounds()->Count(), 4);
    // One of the tank's loops goes and the new one comes, 4 - 1 + 1, so the total alone would not
    // show a replacement. The class check on the last sound below proves that the new loop was
    // added.
    map().PlayBattleSound(Event(14, true, tank));
    EXPECT_EQ(map().PersistentSounds()->Count(), 4) << "the engine loop went, group 7 stayed";
    EXPECT_EQ(Following(tank), 2);
    EXPECT_EQ(Following(squad), 2) << "an infantry unit's loops stay";
    EXPECT_EQ(map().OneShotSounds()->Count(), 0);
    auto* loop = dynamic_cast<BattleSoundB*>(Last(map().PersistentSounds()));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Class(), 14);
    EXPECT_EQ(loop->ClassLimit(), 1);
    EXPECT_EQ(loop->range, 110.0f);
}

TEST_F(BattleSounds, ASoundWithoutAUnitPlaysWhereTheViewingSideHearsIt)
{
    // Each pair is the viewing side and the side whose position is expected: side 2 hears what
    // side 0 hears. The sounds pile up over the rounds, so each round looks at the last one.
    for (const auto& [side, heard] : {std::pair{0, 0}, {1, 1}, {2, 0}}) {
        game().SetViewingSide(side);
        map().PlayBattleSound(Event(12, false));
        auto* sound = dynamic_cast<BattleSound*>(Last(map().OneShotSounds()));
        ASSERT_NE(sound, nullptr);
        const float base = 10.0f * static_cast<float>(heard + 1);
        EXPECT_EQ(sound->x, base) << side;
        EXPECT_EQ(sound->RelativeX(), base) << side;
        EXPECT_EQ(sound->RelativeY(), base + 1.0f) << side;
        EXPECT_EQ(sound->RelativeZ(), -(base + 2.0f)) << side;
    }
    game().SetViewingSide(0);
}

TEST_F(BattleSounds, LoudSoundsNearTheCameraShakeIt)
{
    struct Case {
        int8_t option;
        float distance, factor;
        bool looping;
        float shake;
    };
    // At distance 60 a full-volume sound shakes by 0.5 to the power 1.2, about 0.435, while at 10
    // and 30 the volume factor comes through whole. Faint results give no shake: 0.1 * 0.435 =
    // 0.0435 at distance 60, and 0.05 at distance 10, both end as 0. Option 0 and looping sounds
    // give none either.
    const float at60 = std::pow(0.5f, 1.2f);
    for (const Case& c : {Case{0, 10.0f, 1.0f, false, 0.0f}, Case{1, 10.0f, 0.7f, false, 0.7f},
                          Case{2, 30.0f, 0.7f, false, 0.7f}, Case{1, 60.0f, 1.0f, false, at60},
                          Case{1, 60.0f, 0.1f, false, 0.0f}, Case{1, 10.0f, 1.0f, true, 0.0f},
                          Case{1, 10.0f, 0.05f, false, 0.0f}}) {
        game().SetOption(kOptionCameraShake, c.option);
        // Cleared for each row because a stronger shake left by an earlier row would hide a weaker
        // one.
        map().SetShakeAmplitude(0.0f);
        map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
        map().SetCameraHeight(20.0f);
        BattleEvent e = Event(18, c.looping);
        e.volume = c.factor;
        // The event shares the camera's y and height, so the distance lies along x alone.
        e.sidePosition[kAxisSide][0] = 100.0f + c.distance;
        e.sidePosition[kAxisSide][1] = 100.0f;
        e.sidePosition[kAxisSide][2] = 20.0f;
        map().PlayBattleSound(e);
        EXPECT_NEAR(map().ShakeAmplitude(), c.shake, 1e-5f) << c.distance << " " << c.factor;
    }
    // A weaker shake never lowers a stronger one.
    map().SetShakeAmplitude(0.9f);
    map().PlayBattleSound(Event(18, false));
    EXPECT_GE(map().ShakeAmplitude(), 0.9f);
}

TEST_F(BattleSounds, AnAircraftIsHeardFromHighAboveOnceButLoopsKeepItsHeight)
{
    auto* plane = new AirUnit();
    plane->x = 300.0f;
    plane->y = 300.0f;
    plane->heightAboveGround = 150.0f;
    Settle(*plane);
    float ax = 0.0f, ay = 0.0f, az = 0.0f;
    plane->GetApparentPosition(&ax, &ay, &az);
    map().PlayBattleSound(Event(19, false, plane));
    // The single sound ignores the plane's real height and sits at a fixed 500, whereas the loop
    // below takes its place from the apparent position, with z negated by the identity camera.
    EXPECT_EQ(Last(map().OneShotSounds())->RelativeZ(), 500.0f);
    map().PlayBattleSound(Event(19, true, plane));
    EXPECT_EQ(Last(map().PersistentSounds())->RelativeZ(), -az);
    EXPECT_EQ(Last(map().PersistentSounds())->RelativeX(), ax);
}

TEST_F(BattleSounds, ADeletedUnitLeavesNoSoundFollowingIt)
{
    BoxVehicle* tank = AddVehicle(150.0f, 150.0f);
    InfantryUnit* squad = AddSquad(160.0f, 150.0f);
    map().PlayBattleSound(Event(3, true, tank));
    map().PlayBattleSound(Event(12, false, tank));
    map().PlayBattleSound(Event(12, false, squad));
    map().PlayBattleSound(Event(12, false));
    ASSERT_EQ(Following(tank), 2);
    battle().UnitList().Remove(tank, true);
    EXPECT_EQ(Following(tank), 0);
    // The squad's sound and the one without a unit remain; the tank's loop and its single sound
    // are both gone.
    EXPECT_EQ(map().OneShotSounds()->Count(), 2);
    EXPECT_EQ(map().PersistentSounds()->Count(), 0);
    // The scene's position updates then ask only living units.
    for (int i = 0; i < map().OneShotSounds()->Count(); ++i)
        static_cast<SoundObject*>(map().OneShotSounds()->GetAt(i))->UpdatePosition();
}

TEST_F(BattleSounds, PositionsDoNotDependOnTheCurrentMatrix)
{
    renderer().LoadIdentity();
    map().SetCamera(kAxisSide, 100.0f, 100.0f, 0.0f, 3);
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    // Copied by value, since the matrix changes below and the view is needed again at the end.
    const Matrix view = renderer().Current();
    map().PlayBattleSound(Event(12, false));
    const PositionalSound* first = Last(map().OneShotSounds());
    // Moves and turns the current matrix between two equal events; if sound positions were taken
    // through it, the second would land elsewhere.
    renderer().PushMatrix();
    renderer().Translate(40.0f, -7.0f, 3.0f);
    renderer().RotateZ(33.0f);
    map().PlayBattleSound(Event(12, false));
    const PositionalSound* second = Last(map().OneShotSounds());
    renderer().PopMatrix();
    EXPECT_NEAR(first->RelativeX(), second->RelativeX(), 1e-3f);
    EXPECT_NEAR(first->RelativeY(), second->RelativeY(), 1e-3f);
    EXPECT_NEAR(first->RelativeZ(), second->RelativeZ(), 1e-3f);
    // And they are where the view puts the point.
    renderer().PushMatrix();
    renderer().Current() = view;
    // The point is side 0's position from the event helper. TransformPoint overwrites its
    // arguments, so afterwards they hold the expected place in the view.
    float px = 10.0f, py = 11.0f, pz = 12.0f;
    renderer().TransformPoint(px, py, pz);
    renderer().PopMatrix();
    EXPECT_NEAR(first->RelativeX(), px, 1e-2f);
    EXPECT_NEAR(first->RelativeY(), py, 1e-2f);
    EXPECT_NEAR(first->RelativeZ(), pz, 1e-2f);
}

} // namespace

namespace {

// What the sound manager asks of each kind of battle sound: whether it wants updates, whether it
// loops, whether it has played out once it holds no channel, and its rank among sounds of its class.
TEST_F(BattleSounds, EachKindAnswersTheManagersSmallQuestions)
{
    map().PlayBattleSound(Event(12, false));
    map().PlayBattleSound(Event(3, true));
    auto* once = dynamic_cast<BattleSound*>(Last(map().OneShotSounds()));
    auto* loop = dynamic_cast<BattleSoundB*>(Last(map().PersistentSounds()));
    ASSERT_NE(once, nullptr);
    ASSERT_NE(loop, nullptr);
    SoundObject plain;
    struct Row {
        const char* what;
        SoundObject* sound;
        bool wantsUpdates, loops, finishedWithoutChannel;
        float rank;
    };
    const Row rows[] = {
        {"a plain source", &plain, false, false, true, 0.0f},
        {"a sound played once", once, false, false, true, once->ListenerDistance()},
        {"a looping sound", loop, false, true, false, loop->ListenerDistance()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The finished answer is wanted for a sound that holds no channel, so one that is already
        // playing is stopped first. The loop must still say it is not finished.
        if (r.sound->Channel())
            r.sound->Stop();
        EXPECT_EQ(r.sound->WantsUpdates(), r.wantsUpdates);
        EXPECT_EQ(r.sound->IsLooping(), r.loops);
        EXPECT_EQ(r.sound->IsFinished(), r.finishedWithoutChannel);
        EXPECT_FLOAT_EQ(r.sound->GetRankDistance(), r.rank);
    }
    // Guards the rank check above: with a distance of zero, the single sound's rank could not be
    // told from the plain source's 0.
    EXPECT_GT(once->ListenerDistance(), 0.0f);
}

} // namespace
