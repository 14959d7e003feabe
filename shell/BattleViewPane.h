#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/TextField.h"

class Battle;
class Battlefield;
class Unit;

// The full-width pane that shows the 3-D battlefield above the control panel: the scene, then the
// selected unit's labels, the plotting feedback, the mode and tip lines and the network lines.
// A press is resolved by picking; the idle step scrolls the camera at the screen edges.
class BattleViewPane : public Pane {
  public:
    // How long a message replaces the mode line (ms).
    static constexpr uint32_t kMessageMs = 1500;
    // The control panel below the view.
    static constexpr int32_t kControlPanelHeight = 90;

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseStillDown(int32_t x, int32_t y, bool inside, bool flag) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void RightMouseDown(int32_t x, int32_t y) override;
    void Idle() override;

    // Also MessageLine::Show: the text (cut at 63 characters) replaces the mode line for 1.5 s.
    void ShowMessage(const char* text);
    // Two scene-only pick passes at a pane point; invalidates the pane when something was hit.
    void PickAt(int32_t x, int32_t y);
    // Stores the last pick's point on the map and where it shows; false when nothing was hit.
    bool StorePickPoint();
    // A one- or two-line label kept inside the pane: left-aligned near the left edge, right-aligned
    // near the right one, else centred. Colour codes: 1 orange, 2 yellow, 3 white (green on snow),
    // others red.
    void DrawLabelBox(int32_t x, int32_t y, const PString* text1, int32_t colour1, const PString* text2,
                      int32_t colour2);
    // Clamps a label's point into the pane (y into 15 to height - 20, x into 5 to width - 5) and
    // answers its alignment: -1 left below x 100, 1 right within 100 of the right edge, else 0.
    static int32_t PlaceLabel(int32_t& x, int32_t& y, int32_t width, int32_t height);
    // The chat field of a view of the size: its columns, its place and the chat's line limit and
    // width.
    struct ChatGeometry {
        int32_t columns, x, y, lineLimit, width;
    };
    static ChatGeometry ChatGeometryFor(int32_t width, int32_t height);
    // Which chat lines are drawn: walking down from the newest (index count - 1) over the lines
    // whose bit is set in nonEmpty, up to limit of them; answers the index the drawing starts at
    // and, in shown, how many lines it draws from there upward. The newest line is always among
    // them when it is there and the limit is not 0.
    static int32_t FirstChatLineShown(uint32_t nonEmpty, int32_t lineCount, int32_t limit, int32_t& shown);
    // The colour of a label colour code.
    static void LabelColour(int32_t code, uint8_t rgb[3]);
    // While an order is plotted out of set-up: the enemy vehicle under the pointer that the
    // selected infantry may close with (a vehicle taking orders, not a pillbox, within 50 m of
    // where the infantry believes it to be, for infantry of speed class 4).
    static bool IsCloseAssaultTarget(const Battle& battle, Unit& selected, Unit& target);

    // The texts of the first (mode) and second (tip or network) lines as the frame would draw
    // them; false when the line is empty. The second line may have a third below it.
    bool ModeLineText(PString& text);
    int32_t TipLines(PString& first, PString& second, uint8_t rgb[3]);
    // The TCP/IP turn timer's line: false when nothing shows; x and the alignment where it goes.
    bool TimerLine(PString& text, uint8_t rgb[3], int32_t& x, int32_t& align);
    // The TCP/IP notices below it: the autosave reload and the time-limit waiver; how many.
    int32_t NoticeLines(PString& first, PString& second, int32_t& firstY, int32_t& secondY);
    // The edge scrolling of one idle step; true when the camera moved.
    bool EdgeScroll();

    Battlefield* battlefield = nullptr;
    uint32_t messageTime = 0;
    uint8_t messageShown = 0;
    PString63 messageText;

  private:
    void PressUnit(Unit* unit, bool ordersAllowed, bool doubleClick, bool shift, int32_t x, int32_t y);
    void DrawChatLines();
    // A line of the view's top lines: its shadow twice, with a dark rim round every letter so
    // that it reads over a white sky as over the ground.
    void DrawTopLine(const PString& text, int32_t x, int32_t y, const uint8_t rgb[3]);
};

// The radio chat entry line of TCP/IP games: Enter sends the line to the opponent. A full line
// says so: the field takes a warning colour, and a character more is refused with a beep.
class RadioChatField : public TextField {
  public:
    void TypeChar(uint8_t c) override;
    void Draw() override;
};

// Set by the battle view before it asks for a frame; cleared by the scene when it draws none.
extern uint8_t gSceneDrawn;
// While set, the set-up tips are shown; opening an in-battle menu clears it for the run.
extern uint8_t gShowTips;
// The Battle's picked waypoint index as it was before the last press.
extern int32_t gPressedWaypoint;
