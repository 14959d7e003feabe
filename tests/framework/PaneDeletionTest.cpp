/*
 * Checks that panes may be deleted from inside the calls they are making: a button or click-away
 * window whose command deletes the window, and an idle call that defers its own pane and its
 * parent. ClosingClient runs a function from the test for each command, and CountedPane counts
 * destructor runs. The command lists and deletion counts then show whether anything ran on after
 * the pane was gone or was deleted twice.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/Application.h"
#include "framework/PicturePane.h"
#include "framework/PushButton.h"
#include "support/AppFixture.h"

namespace {

// A client whose commands may close windows, as OK and Close buttons do.
class ClosingClient : public RecordingClient {
  public:
    void HandleCommand(int32_t command) override
    {
        // Recorded first, so the list is complete even if the callback deletes the sender.
        RecordingClient::HandleCommand(command);
        if (onCommand)
            onCommand(command);
    }
    std::function<void(int32_t)> onCommand;
};

// Counts its deletions and runs what a test gives it on each idle call.
class CountedPane : public Pane {
  public:
    // The counter belongs to the test and must outlive the pane, since it is read after the pane
    // is gone.
    explicit CountedPane(int* deletions) : deletions_(deletions) {}
    ~CountedPane() override { ++*deletions_; }
    void Idle() override
    {
        if (onIdle)
            onIdle();
    }
    std::function<void()> onIdle;

  private:
    int* deletions_;
};

class PaneDeletionTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(client_ = new ClosingClient);
    }
    // A window with a button (command 42, second command 43) that the client's command closes.
    PushButton* WindowWithClosingButton()
    {
        window_ = MakePane(nullptr, 100, 100, 200, 100);
        window_->OpenAsWindow();
        auto* button = new PushButton;
        button->Init(window_, 10, 10, 50, 20);
        button->SetCommand(42);
        button->SetSecondCommand(43);
        client_->onCommand = [this](int32_t command) {
            if (command == 42 && window_) {
                Pane* closing = window_;
                // Cleared before the delete, so another 42 finds nothing to close and the test can
                // see that the window went. The delete also takes the button whose command is
                // still running.
                window_ = nullptr;
                delete closing;
            }
        };
        return button;
    }
    ClosingClient* client_ = nullptr;
    Pane* window_ = nullptr;
};

} // namespace

TEST_F(PaneDeletionTest, AButtonWhoseCommandClosesItsWindowIsNotTouchedAfterwards)
{
    WindowWithClosingButton();
    // The button covers (110, 110) to (160, 130), its place in the window added to the window's
    // corner.
    Click(115, 115);
    Pump();
    EXPECT_EQ(window_, nullptr);
    // The second command had nowhere left to go.
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{42}));
}

TEST_F(PaneDeletionTest, EnterOnADefaultButtonThatClosesItsWindow)
{
    PushButton* button = WindowWithClosingButton();
    // Enter now takes the same path as the click, through Press instead of the mouse.
    button->MakeDefault();
    Type(13);
    Pump();
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{42}));
}

TEST_F(PaneDeletionTest, TheSecondCommandStillReachesAParentThatStays)
{
    WindowWithClosingButton();
    // Without the callback the window stays open, so 43 must follow 42. This shows that the other
    // tests miss 43 because of the deletion.
    client_->onCommand = nullptr;
    Click(115, 115);
    Pump();
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{42, 43}));
}

TEST_F(PaneDeletionTest, AClickAwayWindowClosedByItsOwnCommandIsDeletedOnce)
{
    auto* menu = new ClickAwayWindow;
    menu->Open(nullptr, 100, 100, 80, 60);
    menu->SetCommand(7);
    // The variable is captured by reference so that the callback can clear it. A click-away window
    // goes by itself after a click, so here it must notice that its command has already deleted
    // it.
    client_->onCommand = [&menu](int32_t command) {
        if (command == 7 && menu) {
            ClickAwayWindow* closing = menu;
            menu = nullptr;
            delete closing;
        }
    };
    Click(110, 110);
    Pump();
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{7}));
}

TEST_F(PaneDeletionTest, PanesDeferredDuringIdleAreDeletedOnceWhateverTheirOrder)
{
    // Which of a window (0) and its child (1) are deferred, in that order.
    const std::vector<int> orders[] = {{0, 1}, {1, 0}};
    for (const auto& order : orders) {
        int deletions = 0;
        auto* window = new CountedPane(&deletions);
        window->Place(nullptr, 0, 0, 100, 100);
        auto* child = new CountedPane(&deletions);
        child->Place(window, 0, 0, 10, 10);
        // Only the child gets an interval, so the whole deferral happens inside its idle call
        // while both panes still exist.
        child->SetIdleInterval(0);
        Pane* panes[2] = {window, child};
        bool deferred = false;
        child->onIdle = [&]() {
            // Guards against deferring the same panes again if the child is idled more than once.
            if (deferred)
                return;
            deferred = true;
            for (int which : order)
                EXPECT_TRUE(app().DeferDeleteDuringIdle(panes[which]));
        };
        app().Idle();
        // Deleting the window deletes its child as well, so with both deferred a careless pass
        // would delete the child twice. Either order must end at exactly 2.
        EXPECT_EQ(deletions, 2) << order[0];
    }
}
