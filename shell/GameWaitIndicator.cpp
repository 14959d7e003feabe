#include "battle/FramedPane.h"
#include "framework/Application.h"
#include "framework/WaitIndicator.h"
#include "shell/Game.h"

namespace {

// The full-screen pane under the wait window; tells the Game when it goes.
class WaitScreen : public Pane {
  public:
    ~WaitScreen() override
    {
        if (gGame)
            gGame->ForgetWaitScreen(this);
    }
};

} // namespace

void Game::ShowWaitIndicator(int32_t stringId)
{
    HideWaitIndicator();
    auto* screen = new WaitScreen;
    screen->Place(nullptr, 0, 0, 0, 0);
    screen->SetTransparent(true);
    Pane* window = CreateFramedPane(screen, false);
    auto* indicator = new WaitIndicator;
    indicator->Setup(window, stringId);
    indicator->SetColour(window->Colour());
    waitScreen_ = screen;
    waitIndicator_ = indicator;
}

void Game::StepWaitIndicator()
{
    if (waitIndicator_)
        waitIndicator_->Idle();
}

void Game::HideWaitIndicator()
{
    Pane* screen = waitScreen_;
    waitScreen_ = nullptr;
    waitIndicator_ = nullptr;
    delete screen;
}

void Game::ForgetWaitScreen(Pane* screen)
{
    if (waitScreen_ != screen)
        return;
    waitScreen_ = nullptr;
    waitIndicator_ = nullptr;
}
