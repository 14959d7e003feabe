#include <gtest/gtest.h>

#include "framework/ButtonControl.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "platform/Clock.h"
#include "support/AppFixture.h"

namespace {

class ButtonControlTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(client_ = new RecordingClient);
        button_ = new ButtonControl;
        button_->Init(nullptr, 100, 100, 50, 20);
        button_->SetCommand(42);
    }
    void TearDown() override
    {
        platform::SetManualClock(false, 0);
        AppFixture::TearDown();
    }
    // One event step after each scripted event.
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            app().EventStep();
    }
    RecordingClient* client_ = nullptr;
    ButtonControl* button_ = nullptr;
};

} // namespace

TEST_F(ButtonControlTest, PressMoveOutMoveBackAndReleaseInsideFiresOnce)
{
    Press(110, 110);
    Move(300, 300);
    Move(112, 108);
    Release(112, 108);
    Pump();
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{42}));
    EXPECT_FALSE(button_->IsHighlighted());
}

TEST_F(ButtonControlTest, ReleaseOutsideFiresNothing)
{
    Press(110, 110);
    Step();
    EXPECT_TRUE(button_->IsHighlighted());
    Move(300, 300);
    Step();
    EXPECT_FALSE(button_->IsHighlighted());
    Release(300, 300);
    Pump();
    EXPECT_TRUE(client_->commands.empty());
}

TEST_F(ButtonControlTest, AutoRepeatFiresOnThePressAndThenAtEachInterval)
{
    platform::SetManualClock(true, 1000);
    button_->SetAutoRepeat(100);
    Press(110, 110);
    Step();
    EXPECT_EQ(client_->commands.size(), 1u); // on the press
    platform::AdvanceManualClock(99);
    Step();
    EXPECT_EQ(client_->commands.size(), 1u);
    platform::AdvanceManualClock(1);
    Step();
    EXPECT_EQ(client_->commands.size(), 2u);
    platform::AdvanceManualClock(100);
    Step();
    platform::AdvanceManualClock(100);
    Step();
    EXPECT_EQ(client_->commands.size(), 4u);
    // Held outside it does not repeat; back inside it does.
    Move(300, 300);
    Step();
    platform::AdvanceManualClock(300);
    Step();
    EXPECT_EQ(client_->commands.size(), 4u);
    Release(300, 300);
    Pump();
    EXPECT_EQ(client_->commands.size(), 4u); // and not on release
}

TEST_F(ButtonControlTest, ReleaseInsideAnAutoRepeatButtonDoesNotFireAgain)
{
    platform::SetManualClock(true, 1000);
    button_->SetAutoRepeat(100);
    Click(110, 110);
    Pump();
    EXPECT_EQ(client_->commands.size(), 1u);
}

TEST_F(ButtonControlTest, DisabledButtonTakesNoPress)
{
    button_->SetEnabled(false);
    Click(110, 110);
    Pump();
    EXPECT_TRUE(client_->commands.empty());
}

TEST_F(ButtonControlTest, PushButtonSendsItsSecondCommandToTheParentAndEnterPressesTheDefault)
{
    auto* push = new PushButton;
    push->Init(nullptr, 300, 300, 60, 20);
    push->SetCommand(7);
    push->SetSecondCommand(8);
    push->MakeDefault();
    Type(13);
    Pump();
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{7, 8}));
    client_->commands.clear();
    push->SetEnabled(false);
    push->Press(false);
    EXPECT_TRUE(client_->commands.empty());
}

TEST_F(ButtonControlTest, CaptionsAndValues)
{
    button_->SetCaption("Fire");
    ASSERT_NE(button_->Caption(), nullptr);
    EXPECT_STREQ(button_->Caption()->CString(), "Fire");
    button_->SetCaption("");
    EXPECT_EQ(button_->Caption(), nullptr);
    button_->SetCaptionResource(30002);
    EXPECT_STREQ(button_->Caption()->CString(), "OK");
    button_->SetCaptionResource(0);
    EXPECT_EQ(button_->Caption(), nullptr);
    app().DrawFrame();
    button_->SetValue(1);
    EXPECT_TRUE(button_->IsSelected());
    EXPECT_TRUE(app().IsQueuedForRedraw(button_));
}

TEST_F(ButtonControlTest, RadioGroupSelectsItsFirstMemberAndFollowsClicks)
{
    RadioGroup group;
    auto* a = new RadioButton;
    auto* b = new RadioButton;
    a->InitInGroup(&group, 0, nullptr, 10, 10, 40, 16, 5);
    b->InitInGroup(&group, 0, nullptr, 10, 30, 40, 16, 6);
    EXPECT_EQ(group.IndexOfCurrent(), 0);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    Click(20, 35);
    Pump();
    EXPECT_EQ(group.IndexOfCurrent(), 1);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{6}));
    group.SelectIndex(0);
    EXPECT_TRUE(a->IsSelected());
    RadioGroup empty;
    EXPECT_EQ(empty.IndexOfCurrent(), 0);
    delete a;
    delete b;
}
