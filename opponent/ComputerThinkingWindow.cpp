#include "opponent/ComputerThinkingWindow.h"

#include <cmath>

#include "battle/BattleShell.h"
#include "framework/Application.h"
#include "framework/TextPane.h"
#include "platform/Events.h"

namespace {

constexpr int kStringComputerThinking = 6400;
// The bar counts as full from here: less than a pixel short at any screen width.
constexpr float kFullBar = 0.9995f;

uint16_t Pixel(int r, int g, int b)
{
    return gApplication ? gApplication->MakePixel(r, g, b) : 0;
}

// No input is taken while the computer thinks, but the desktop must see the program alive: the
// machine's events are taken and dropped, except a request to close or end, which waits for the
// main loop.
void DropEventsKeepingQuit()
{
    platform::Event event;
    platform::Event quit;
    bool quitSeen = false;
    while (platform::PollEvent(event)) {
        if (event.kind == platform::EventKind::CloseRequest ||
            event.kind == platform::EventKind::EndRequest) {
            quit = event;
            quitSeen = true;
        }
    }
    if (quitSeen)
        platform::PutBackEvent(quit);
}

} // namespace

void ComputerThinkingWindow::SetStepCount(int32_t n)
{
    step = 1.0f / static_cast<float>(n);
}

void ComputerThinkingWindow::Advance()
{
    const bool wasFull = progress >= kFullBar;
    progress += step;
    if (progress > 1.0f)
        progress = 1.0f;
    Invalidate();
    // n steps of 1 / n add up to a hair under 1 in floats.
    const bool filled = !wasFull && progress >= kFullBar;
    if (filled)
        pacer.Presented();
    if (filled || pacer.Due()) {
        // The screen shows the battle as the player at this machine sees it, not as the planner
        // does.
        gBattleShell->SetLocalSide(1 - gBattleShell->LocalSide());
        gBattleShell->DrawFrame();
        gBattleShell->SetLocalSide(1 - gBattleShell->LocalSide());
    }
    if (gApplication)
        gApplication->SoundService();
    DropEventsKeepingQuit();
}

void ComputerThinkingWindow::AdvanceBy(int32_t n)
{
    const float single = step;
    step *= static_cast<float>(n);
    Advance();
    step = single;
}

void ComputerThinkingWindow::Draw()
{
    Pane::Draw();
    const int32_t width = Width();
    FrameRect(Rect{20, 70, width - 20, 90}, Pixel(0, 30, 130));
    if (progress != 0.0f) {
        const int32_t end = 21 + static_cast<int32_t>(static_cast<float>(width - 42) * progress);
        FillRect(Rect{21, 71, end, 90}, Pixel(0, 200, 140));
        FillRect(Rect{end, 71, width - 22, 90}, Pixel(0, 0, 0));
    }
}

void ShowComputerThinking(ComputerThinkingWindow* window, Pane* parent, uint16_t colour)
{
    window->Place(parent, -1, -1, parent->Width() - 32, parent->Height() - 32);
    window->SetColour(colour);
    auto* text = new TextPane;
    text->PlaceWithResource(window, 20, 30, window->Width() - 40, kStringComputerThinking);
    text->SetAlignment(0);
    text->fillBackground = 0;
    window->step = 1.0f;
    window->progress = 0.0f;
    window->pacer.Restart();
    if (gApplication)
        gApplication->DrawFrame();
    window->Invalidate();
    if (gApplication)
        gApplication->DrawFrame();
}
