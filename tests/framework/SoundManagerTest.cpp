/*
 * Checks how SoundManager shares a small number of channels among competing sounds, and how sounds
 * are placed, cached, restarted and released. The budget and ranking tests call static logic or
 * free functions on bare records and need no output. The others start a manager with a speed
 * index, start sources and look at which channel each one holds. PeriodicUpdate() is the slow
 * service that clears finished sounds and retries waiting start requests, so those effects appear
 * only after it is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/OneShotSound.h"
#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "framework/StreamedSound.h"
#include "platform/Audio.h"
#include "render/Renderer.h"
#include "support/SoundFixture.h"

namespace {

constexpr uint32_t kLoop = 300;
constexpr uint32_t kClick = 150;

// Writes the two tones into the sound folder before a test starts its manager: a longer one for
// sources that must keep a channel, and a short one that plays out quickly.
class SoundManagerTest : public SoundFixture {
  protected:
    void SetUp() override
    {
        WriteMonoTone(kLoop, 4410);
        WriteMonoTone(kClick, 1102);
    }
};

// Installs a camera looking from one point at another (up along z) as the renderer whose frame
// places positional sounds, and puts the previous renderer back when it goes.
class ScopedCamera {
  public:
    // The old renderer is saved in the initialiser, before the body replaces the global pointer.
    ScopedCamera(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ) : saved_(gRenderer)
    {
        gRenderer = &camera_;
        camera_.LookAt(eyeX, eyeY, eyeZ, atX, atY, atZ, 0.0f, 0.0f, 1.0f);
    }
    // The global points into this object, so it must be put back before camera_ is destroyed.
    ~ScopedCamera() { gRenderer = saved_; }
    // A copy would restore the renderer a second time, and the global would still point into the
    // first object.
    ScopedCamera(const ScopedCamera&) = delete;
    ScopedCamera& operator=(const ScopedCamera&) = delete;

  private:
    Renderer* saved_;
    Renderer camera_;
};

// Start() may find no channel, and its result is ignored here; callers look at Channel() to learn
// the outcome. A lower rank stands for a nearer source.
std::unique_ptr<TestPositionalSound> StartedSource(int32_t soundClass, int32_t classLimit, float rank)
{
    auto source = std::make_unique<TestPositionalSound>(kLoop, soundClass, classLimit, rank, true);
    source->Start();
    return source;
}

} // namespace

TEST(SoundBudget, FollowsTheProcessorSpeed)
{
    const struct {
        int32_t speed;
        int32_t budget;
    } cases[] = {{2000, 8}, {100, 4}, {9000, 17}, {8001, 17}, {0, 4}, {-100000, 4}, {5000, 14}, {8000, 17}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundChannelBudget(c.speed, true, 256), c.budget) << c.speed;
}

TEST(SoundBudget, IsLimitedByTheOutputsVoices)
{
    // Without the output's support the budget is much smaller: 5 at full speed, though never under
    // 4.
    EXPECT_EQ(SoundChannelBudget(9000, false, 0), 5);
    EXPECT_EQ(SoundChannelBudget(100, false, 0), 4);
    // Twelve voices bring 17 down to 9.
    EXPECT_EQ(SoundChannelBudget(9000, true, 12), 9);
    // Never below 8 on the output's account.
    EXPECT_EQ(SoundChannelBudget(9000, true, 4), 8);
}

TEST(SoundRanking, WithClassLimitOneTheThirdOfAClassIsDroppedAndRankedLast)
{
    // The records are added out of order, so the expected order can only come from the ranking.
    ObjectList pool;
    pool.Initialize();
    SoundChannel* third = SoundChannel::MakeRecord(5, 1, 3.0f);
    SoundChannel* first = SoundChannel::MakeRecord(5, 1, 1.0f);
    SoundChannel* other = SoundChannel::MakeRecord(2, 999, 0.0f);
    SoundChannel* second = SoundChannel::MakeRecord(5, 1, 2.0f);
    SoundChannel* request = SoundChannel::MakeRecord(2, 999, 50.0f);
    for (SoundChannel* c : {third, first, other, second, request})
        pool.Append(c);

    SoundManager::RankChannels(pool);

    // A limit of 1 lets two of class 5 through and drops the third. Distance counts only within a
    // class: second, at 2.0, stays ahead of other at 0.0. The dropped record goes last, behind
    // request at 50.0, although it is much nearer.
    const std::vector<SoundChannel*> expected = {first, second, other, request, third};
    for (int i = 0; i < pool.Count(); ++i)
        EXPECT_EQ(pool.GetAt(i), expected[i]) << i;
    EXPECT_FALSE(first->IsDropped());
    EXPECT_FALSE(second->IsDropped());
    EXPECT_TRUE(third->IsDropped());
    EXPECT_FALSE(request->IsDropped());
}

TEST(SoundRanking, ALimitBelowOneDropsEvenTheFirstAndSameClassRanksByDistance)
{
    ObjectList pool;
    pool.Initialize();
    SoundChannel* loner = SoundChannel::MakeRecord(9, 0, 1.0f);
    SoundChannel* far = SoundChannel::MakeRecord(1, 999, 80.0f);
    SoundChannel* near = SoundChannel::MakeRecord(1, 999, 10.0f);
    SoundChannel* last = SoundChannel::MakeRecord(1, 999, 20.0f);
    for (SoundChannel* c : {loner, far, near, last})
        pool.Append(c);
    SoundManager::RankChannels(pool);
    // With a limit of 0 even the only one of its class is dropped and goes last, despite the
    // smallest distance. The rest follow by distance: 10, 20, 80.
    const std::vector<SoundChannel*> expected = {near, last, far, loner};
    for (int i = 0; i < pool.Count(); ++i)
        EXPECT_EQ(pool.GetAt(i), expected[i]) << i;
    EXPECT_TRUE(loner->IsDropped());
}

TEST_F(SoundManagerTest, ChannelCountsFollowTheSpeedIndex)
{
    for (auto [speed, channels] : {std::pair{2000, 8}, {100, 4}, {9000, 17}}) {
        SoundManager& manager = StartManager(speed);
        ASSERT_TRUE(manager.IsAvailable());
        EXPECT_EQ(manager.ThreeDChannelCount(), channels) << speed;
        EXPECT_EQ(manager.PlainChannelCount(), 2);
        EXPECT_NE(manager.StreamChannel(), nullptr);
        // Each round stops its manager before the next speed is tried. Only the 3D channels vary
        // with the speed; the two plain ones and the stream channel don't.
        StopManager();
    }
}

TEST_F(SoundManagerTest, NoDeviceLeavesEverythingRunningSilently)
{
    // Naming a device that doesn't exist makes opening the output fail, and the manager must stay
    // usable without it.
    SoundManager& manager = StartManager(2000, "no such output device");
    EXPECT_FALSE(platform::IsAudioOpen());
    EXPECT_FALSE(manager.IsAvailable());
    EXPECT_FALSE(manager.IsEnabled());
    EXPECT_EQ(manager.ThreeDChannelCount() + manager.PlainChannelCount(), 0);
    manager.PlaySound(kClick, 0);
    EXPECT_EQ(manager.ActiveCount(), 0);
    // A streamed sound is still created, only without a channel, so callers get an object to work
    // with.
    std::unique_ptr<StreamedSound> music(manager.NewStreamedSound(kLoop, 0, true));
    EXPECT_EQ(music->Channel(), nullptr);
    TestPositionalSound shot(kLoop, 1, 999, 1.0f, false);
    EXPECT_FALSE(shot.Start());
    // Enabling can't succeed while there is no output.
    manager.SetEnabled(true);
    EXPECT_FALSE(manager.IsEnabled());
    // These calls run with no channels at all and must simply return.
    manager.SoundService();
    manager.ServiceStream();
    manager.PeriodicUpdate();
    manager.StopAll();
    EXPECT_EQ(music->Channel(), nullptr);
}

TEST_F(SoundManagerTest, WithClassLimitOneTheThirdSourceOfAClassGivesUpItsChannelFirst)
{
    StartManager(100);
    ASSERT_EQ(gSoundManager->ThreeDChannelCount(), 4);
    auto first = StartedSource(5, 1, 1.0f);
    auto second = StartedSource(5, 1, 2.0f);
    auto third = StartedSource(5, 1, 3.0f);
    auto other = StartedSource(2, 999, 0.0f);
    // While channels are free, even the third source of a class with limit 1 gets one. The limit
    // matters only when sounds have to compete.
    for (auto* s : {first.get(), second.get(), third.get(), other.get()})
        ASSERT_NE(s->Channel(), nullptr);
    SoundChannel* thirdsChannel = third->Channel();

    // The fifth source finds all four channels taken and forces a ranking. The third of class 5
    // loses its place, although the new source is far more distant.
    auto request = StartedSource(2, 999, 40.0f);

    EXPECT_EQ(request->Channel(), thirdsChannel);
    EXPECT_EQ(third->Channel(), nullptr);
    EXPECT_NE(first->Channel(), nullptr);
    EXPECT_NE(second->Channel(), nullptr);
    EXPECT_NE(other->Channel(), nullptr);
    EXPECT_TRUE(thirdsChannel->IsPlaying());
}

TEST_F(SoundManagerTest, ANearerSourceOfTheClassTakesTheFarthestChannelAndAFartherOneGetsNone)
{
    StartManager(100);
    std::vector<std::unique_ptr<TestPositionalSound>> playing;
    for (float rank : {10.0f, 40.0f, 20.0f, 30.0f})
        playing.push_back(StartedSource(3, 999, rank));
    // The source at rank 40, the farthest of the four.
    SoundChannel* farthest = playing[1]->Channel();

    // At 50 the newcomer would rank last, so nobody gives way. At 5, below, it outranks the one at
    // 40 and takes over that very channel.
    auto farther = StartedSource(3, 999, 50.0f);
    EXPECT_EQ(farther->Channel(), nullptr);
    EXPECT_EQ(playing[1]->Channel(), farthest);

    auto nearer = StartedSource(3, 999, 5.0f);
    EXPECT_EQ(nearer->Channel(), farthest);
    EXPECT_EQ(playing[1]->Channel(), nullptr);
}

TEST_F(SoundManagerTest, APointBehindTheCameraIsPlacedInFront)
{
    StartManager(2000);
    TestPositionalSound source(kLoop, 1, 999, 1.0f, true);
    // A negative z lies behind the camera. The voice gets z 10 instead, while x and y are kept.
    source.Place(3.0f, -2.0f, -8.0f);
    ASSERT_TRUE(source.Start());
    float x, y, z;
    source.Channel()->Voice()->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, -2.0f);
    EXPECT_FLOAT_EQ(z, 10.0f);
    // The level of 10 m is heard in full within 1.25 m.
    EXPECT_FLOAT_EQ(source.Channel()->Voice()->GetReferenceDistance(), 1.25f);

    // A point in front keeps its own z, and moving the sound leaves the reference distance as it
    // was.
    source.Channel()->SetPosition3D(1.0f, 0.0f, 4.0f, 0.0f);
    source.Channel()->Voice()->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(z, 4.0f);
    EXPECT_FLOAT_EQ(source.Channel()->Voice()->GetReferenceDistance(), 1.25f);
}

TEST_F(SoundManagerTest, ALoopStartsAtARandomWholeSampleInItsFirstNineTenths)
{
    StartManager(2000);
    // The start is random, so it is tried several times.
    for (int i = 0; i < 8; ++i) {
        TestPositionalSound source(kLoop, 1, 999, 1.0f, true);
        ASSERT_TRUE(source.Start());
        uint32_t cursor = 0;
        ASSERT_TRUE(source.Channel()->Voice()->GetPlayByte(cursor));
        // 4410 samples of two bytes each make 8820 bytes; an odd cursor would fall in the middle
        // of a sample.
        EXPECT_EQ(source.Channel()->DataLength(), 8820u);
        EXPECT_LT(cursor, 8820u);
        EXPECT_EQ(cursor % 2, 0u);
    }
}

TEST_F(SoundManagerTest, AOneShotSoundIsDeletedByTheSlowServiceOnceItHasPlayed)
{
    StartManager(2000);
    gSoundManager->PlaySound(kClick, 0);
    EXPECT_EQ(gSoundManager->ActiveCount(), 1);
    SoundChannel* channel = gSoundManager->PlainChannel(0);
    ASSERT_NE(channel->Owner(), nullptr);
    // While the sound is still playing, the service must leave it alone.
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(gSoundManager->ActiveCount(), 1);

    ASSERT_TRUE(WaitFor([](void* c) { return !static_cast<SoundChannel*>(c)->IsPlaying(); }, channel, 3000));
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(gSoundManager->ActiveCount(), 0);
    EXPECT_EQ(channel->Owner(), nullptr);
    // The sound object is gone and its channel free, but the loaded data stays cached for the next
    // use.
    EXPECT_EQ(gSoundManager->CachedCount(), 1);
}

TEST_F(SoundManagerTest, ASoundThatCannotPlayIsNeitherCachedNorKept)
{
    StartManager(2000);
    WaveShape stereo;
    stereo.channels = 2;
    // Stereo data is refused, and number 999 has no file. Neither may leave an entry in the cache
    // or an owner on the channel.
    WriteSoundFile(Folder(), 777, MakeWave(stereo, Bytes(400)));
    gSoundManager->PlaySound(999, 0);
    gSoundManager->PlaySound(777, 0);
    EXPECT_EQ(gSoundManager->CachedCount(), 0);
    EXPECT_EQ(gSoundManager->PlainChannel(0)->Owner(), nullptr);
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(gSoundManager->ActiveCount(), 0);

    const uint32_t numbers[] = {kClick, 999, kLoop};
    gSoundManager->PreloadSounds(3, numbers, nullptr);
    // Preloading ends at the first number that fails: kClick is cached, 999 fails, and kLoop isn't
    // loaded although its file exists.
    EXPECT_EQ(gSoundManager->CachedCount(), 1);
}

TEST_F(SoundManagerTest, APositionalSourceThatRestartsIsRequeuedWhenItsChannelPlaysOut)
{
    class Restarting : public TestPositionalSound {
      public:
        using TestPositionalSound::TestPositionalSound;
        // Asks to be started again instead of ending when the channel has played out.
        bool ChannelFinished() override { return ChannelFinishedRestart(); }
    };
    StartManager(2000);
    Restarting source(kClick, 1, 999, 1.0f, false);
    ASSERT_TRUE(source.Start());
    SoundChannel* channel = source.Channel();
    ASSERT_TRUE(WaitFor([](void* c) { return !static_cast<SoundChannel*>(c)->IsPlaying(); }, channel, 3000));
    gSoundManager->PeriodicUpdate();
    // Played out, re-queued and started again in the same service.
    EXPECT_NE(source.Channel(), nullptr);
    // An empty queue together with a channel shows that finished channels are handled before start
    // requests within one update. In the other order the source would wait for the next update.
    EXPECT_EQ(gSoundManager->StartRequestCount(), 0);
}

TEST_F(SoundManagerTest, StartRequestsOfAClassAreSkippedOnceOneFindsNoChannel)
{
    StartManager(100);
    std::vector<std::unique_ptr<TestPositionalSound>> holders;
    // Four sources of another class fill the whole budget and keep their channels against both
    // requests.
    for (int i = 0; i < 4; ++i)
        holders.push_back(StartedSource(8, 999, 1.0f));
    TestPositionalSound nearer(kLoop, 4, 999, 5.0f, true);
    TestPositionalSound farther(kLoop, 4, 999, 9.0f, true);
    // Queued in the wrong order on purpose: the nearer request must still be served first.
    gSoundManager->AddStartRequest(&farther);
    gSoundManager->AddStartRequest(&nearer);
    gSoundManager->PeriodicUpdate();
    EXPECT_EQ(nearer.Channel(), nullptr);
    EXPECT_EQ(farther.Channel(), nullptr);
    EXPECT_EQ(gSoundManager->StartRequestCount(), 2);

    // Destroying one holder frees exactly one channel. The nearer request takes it and leaves the
    // queue, while the farther one goes on waiting.
    holders.pop_back();
    gSoundManager->PeriodicUpdate();
    EXPECT_NE(nearer.Channel(), nullptr);
    EXPECT_EQ(farther.Channel(), nullptr);
    EXPECT_EQ(gSoundManager->StartRequestCount(), 1);
}

TEST_F(SoundManagerTest, WithoutACameraASourceStandsFarAheadPushedOutByTheDistanceOffset)
{
    StartManager(2000);
    TestPositionalSound source(kLoop, 1, 999, 1.0f, true);
    ASSERT_TRUE(source.Start());
    // Set before the move, so that the position worked out by SetPosition() already includes it.
    gSoundManager->SetDistanceOffset(50.0f);
    source.SetPosition(5.0f, 6.0f, 7.0f);
    // With no camera the given point is ignored and the source counts as 1000 ahead. The offset
    // goes only to the voice, which is heard at 1050, while the source's own distance stays 1000.
    EXPECT_FLOAT_EQ(source.RelativeZ(), 1000.0f);
    EXPECT_FLOAT_EQ(source.ListenerDistance(), 1000.0f);
    float x, y, z;
    source.Channel()->Voice()->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(z, 1050.0f);
}

TEST_F(SoundManagerTest, AHighCamerasPullNeverMovesASourceAcrossTheListener)
{
    StartManager(2000);
    TestPositionalSound source(kLoop, 1, 999, 1.0f, true);
    ASSERT_TRUE(source.Start());
    // Looking north from the origin; sources 30 m and 300 m to the left.
    ScopedCamera camera(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    const struct {
        float offset, left, heardAt;
    } cases[] = {
        {-200.0f, 30.0f, 1.0f}, {-200.0f, 300.0f, 100.0f}, {50.0f, 30.0f, 80.0f}, {-30.0f, 30.0f, 1.0f}};
    for (const auto& c : cases) {
        gSoundManager->SetDistanceOffset(c.offset);
        source.SetPosition(-c.left, 0.0f, 0.0f);
        float x, y, z;
        source.Channel()->Voice()->GetPosition(x, y, z);
        // Facing north, left is negative x, so the sign shows that the sound stayed on its own
        // side.
        EXPECT_NEAR(x, -c.heardAt, 1e-3f) << c.offset << " " << c.left;
        source.SetPosition(0.0f, 0.0f, 0.0f);
    }
}

TEST_F(SoundManagerTest, WithACameraASourceIsPlacedInItsFrame)
{
    StartManager(2000);
    TestPositionalSound source(kLoop, 1, 999, 1.0f, true);
    ASSERT_TRUE(source.Start());
    {
        // Looking north from 10 m south of the origin: the origin lies 10 m ahead.
        ScopedCamera camera(0.0f, -10.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        source.SetPosition(0.0f, 0.0f, 0.0f);
    }
    // The camera is already gone here: the source keeps the relative position worked out during
    // SetPosition().
    EXPECT_NEAR(source.RelativeZ(), 10.0f, 1e-4f);
    EXPECT_NEAR(source.ListenerDistance(), 10.0f, 1e-4f);
}

TEST_F(SoundManagerTest, LevelsHaveAFloor)
{
    TestPositionalSound coarse(kLoop, 1, 999, 1.0f, true);
    coarse.InitWithVolume(kLoop, 1, 0.0001f, 999);
    // The level 0.0001 is raised to 0.01 by the coarse form and to 0.001 by the fine one. A level
    // of 3 passes unchanged.
    EXPECT_FLOAT_EQ(coarse.Level(), 0.01f);
    coarse.InitWithVolumeFine(kLoop, 1, 0.0001f, 999);
    EXPECT_FLOAT_EQ(coarse.Level(), 0.001f);
    coarse.InitWithVolumeFine(kLoop, 1, 3.0f, 7);
    EXPECT_FLOAT_EQ(coarse.Level(), 3.0f);
    EXPECT_EQ(coarse.ClassLimit(), 7);
}

TEST_F(SoundManagerTest, ASecondManagerSharesTheOutputUntilBothAreGone)
{
    StartManager(100);
    {
        // Opens and closes its use of the output within this block, and its end must not shut down
        // the output that the first manager still needs.
        SoundManager second(Folder().c_str());
        second.InitSound(100);
        EXPECT_TRUE(second.IsAvailable());
    }
    EXPECT_TRUE(platform::IsAudioOpen());
    auto source = StartedSource(1, 999, 1.0f);
    EXPECT_TRUE(source->Channel()->IsPlaying());
    // The source lets go of its channel before the manager that provides it is stopped.
    source.reset();
    StopManager();
    EXPECT_FALSE(platform::IsAudioOpen());
}
