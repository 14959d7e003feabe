#include <gtest/gtest.h>

#include "battle/BattleFixture.h"
#include "battle/ReplayClock.h"
#include "support/AppFixture.h"

namespace {

class ReplayRewindView : public PictureAppFixture {
  protected:
    void TearDown() override
    {
        gReplayPrevStep = gReplayStep = -1;
        gReplayFastStepping = false;
        gReplayStartTicks = 0;
        PictureAppFixture::TearDown();
    }
};

} // namespace

// With the 3-D display on, a rewind takes the scene away while the units are put back and shows
// it again after, each of its two frames after a camera-changed notice; with the display off it
// leaves the view's state alone.
TEST_F(ReplayRewindView, TheSceneIsShownAgainAfterARewindOnlyWithThe3DDisplayOn)
{
    struct Case {
        bool display3D;
        int32_t before, after;
    };
    const Case cases[] = {{true, 0, 2}, {true, 2, 2}, {false, 0, 0}, {false, 1, 1}};
    for (const Case& c : cases) {
        BattleFixture f;
        f.battle->inSetup = 0;
        BattleEvent* mark = f.battle->AddEvent(0);
        mark->kind = BattleEvent::EventSound;
        mark->dueStep = 2300;
        app().SetDisplay3D(c.display3D);
        f.battle->GetBattlefield()->SetViewState(c.before);
        f.battle->StepReplayTo(500);
        const uint32_t notices = f.battle->GetBattlefield()->CameraChanges();
        f.battle->SetPlaybackMode(11);
        EXPECT_EQ(f.battle->GetBattlefield()->ViewState(), c.after) << c.display3D << " " << c.before;
        EXPECT_EQ(f.battle->GetBattlefield()->CameraChanges() - notices, c.display3D ? 2u : 0u);
        EXPECT_EQ(gReplayStep, 0);
        gReplayPrevStep = gReplayStep = -1;
    }
}
