// The key help window and the test for the other player's set-up on screen.
#include "shell/KeyHelpWindow.h"

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "units/StreamFormat.h"

namespace {

constexpr int32_t kCloseText = 1299;
constexpr int32_t kFont = 2;

} // namespace

KeyHelpWindow::~KeyHelpWindow()
{
    if (Battlefield* map = Battlefield::Current())
        map->ForgetOverlayWindow(this);
}

void KeyHelpWindow::Open(Pane* parent)
{
    const int32_t width = parent ? parent->Width() : kWidth;
    const int32_t height = parent ? parent->Height() : kHeight;
    // Place takes a negative corner as "centre": the window's own corner is set afterwards.
    SetPicture(parent, 0, 0, kWidth, kHeight, kBackground, false);
    const int32_t x = (width - kWidth) / 2;
    const int32_t y = 2 * (height - kHeight) / 3;
    const Rect base = parent ? parent->GetBounds() : Rect{0, 0, width, height};
    SetBounds(Rect{base.left + x, base.top + y, base.left + x + kWidth, base.top + y + kHeight});
    Invalidate();
}

void KeyHelpWindow::Draw()
{
    TiledPicturePane::Draw();
    PString255 line;
    for (int32_t column = 0; column < 2; ++column) {
        for (int32_t row = 0; row < kRows; ++row) {
            line.LoadResource(kFirstText + 50 * column + row);
            KeyLine(line, 4 + 352 * column, 10 + 13 * row, -1, 255, 255, 255);
        }
    }
    line.LoadResource(kCloseText);
    KeyLine(line, 320, 375, 0, 255, 80, 80);
}

void KeyHelpWindow::KeyLine(const PString& text, int32_t x, int32_t y, int32_t align, uint8_t r, uint8_t g,
                            uint8_t b)
{
    DrawText(text, x, y, align, kFont, r, g, b);
}

void KeyHelpWindow::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    // Whoever delivered the click touches nothing of the window afterwards.
    if (!gApplication || !gApplication->DeferDeleteDuringIdle(this))
        delete this;
}

bool IsOpponentsTurnShown()
{
    const Battle* battle = gBattle;
    // The scenario editor shows every side: nothing of the other side is hidden from it.
    if (gScenarioEditorActive || !battle || !battle->inSetup)
        return false;
    // The side to move is a side number, 2 when both move at once.
    return battle->sideCode != 2 && !battle->Attacks(SideNumber(gBattleShell->LocalSide())) &&
           battle->PhaseCounter() >= 2;
}
