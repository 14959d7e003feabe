#include "shell/EmailInstructionsWindow.h"

#include "framework/Application.h"
#include "framework/TextPane.h"
#include "shell/Game.h"
#include "shell/ShellStrings.h"

namespace {

constexpr int32_t kWidth = 540;
constexpr int32_t kHeight = 150;
constexpr int32_t kFrame = 10;
constexpr int32_t kTextLeft = 20;
constexpr int32_t kLineTops[kStringEmailInstructionsCount] = {20, 50, 66, 82, 112};
constexpr uint8_t kFrameRed = 150;
constexpr uint8_t kInsideGrey = 25;
constexpr int32_t kDesktopLine = 3;

} // namespace

EmailInstructionsWindow::~EmailInstructionsWindow()
{
    if (clicked_ && gGame)
        gGame->ShowSavePane(true);
}

void EmailInstructionsWindow::Build()
{
    Open(nullptr, -1, -1, kWidth, kHeight);
    if (!gApplication)
        return;
    const uint16_t inside = gApplication->MakePixel(kInsideGrey, kInsideGrey, kInsideGrey);
    SetColour(inside);
    // Escape only minimises when the player turned that on: otherwise the desktop line names only
    // the key that works.
    const bool escapeMinimises = gGame && gGame->Option(kOptionEscapeMinimises) != 0;
    for (int i = 0; i < kStringEmailInstructionsCount; ++i) {
        const int32_t id = i == kDesktopLine && !escapeMinimises ? kStringEmailDesktopWithoutEscape
                                                                 : kStringEmailInstructionsFirst + i;
        auto* line = new TextPane;
        line->PlaceWithResource(this, kTextLeft, kLineTops[i], kWidth - 2 * kTextLeft, id);
        line->SetColour(inside);
        line->SetAlignment(0);
    }
}

void EmailInstructionsWindow::Draw()
{
    ClickAwayWindow::Draw();
    if (!gApplication)
        return;
    const uint16_t red = gApplication->MakePixel(kFrameRed, 0, 0);
    FillRect(Rect{0, 0, kWidth, kFrame}, red);
    FillRect(Rect{0, kHeight - kFrame, kWidth, kHeight}, red);
    FillRect(Rect{0, kFrame, kFrame, kHeight - kFrame}, red);
    FillRect(Rect{kWidth - kFrame, kFrame, kWidth, kHeight - kFrame}, red);
}

void EmailInstructionsWindow::ClickOutside()
{
    clicked_ = 1;
    ClickAwayWindow::ClickOutside();
}

void EmailInstructionsWindow::MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    clicked_ = 1;
    ClickAwayWindow::MouseDown(x, y, doubleClick, shift, control);
}
