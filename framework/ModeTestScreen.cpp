/*
 * Builds a screen of nested panes describing a display mode and turns the answer to it into a
 * number in gDisplayChangeRequest. ModeTestScreen empties the root pane first, then stacks a
 * full-size pane, a centred box, and the box's lines and buttons. Each button remembers whether it
 * accepts and whether the mode is 3D; Fire and Idle pick the number from those two flags.
 */
#include "framework/ModeTestScreen.h"

#include "framework/Application.h"
#include "framework/TextPane.h"

namespace {

// String resources of the test screen.
constexpr int kText3D = 31004;
constexpr int kText2D = 31005;
constexpr int kTextTitle = 31006;
constexpr int kTextSoftware = 31007;
constexpr int kTextResolution = 31008;
constexpr int kTextBy = 31009;
constexpr int kTextAt = 31010;
constexpr int kTextHertz = 31011;
constexpr int kTextAccept = 31012;
constexpr int kTextSkip = 31013;

constexpr uint16_t kWhite = 0xFFFF;

TextPane* AddLine(Pane* parent, int32_t x, int32_t y, int32_t width, const PString& text, int32_t align)
{
    auto* line = new TextPane;
    line->PlaceWithText(parent, x, y, width, text.CString());
    line->SetColour(kWhite);
    line->SetTextColour(0, 0, 0);
    line->SetAlignment(align);
    return line;
}

// A framed button: a black frame, a white inset with the caption, and the button over it.
void AddButton(Pane* parent, int32_t y, int captionId, bool accept, bool threeD)
{
    auto* frame = new Pane;
    // 195 centres the 130-wide frame in the 520-wide box: (520 - 130) / 2.
    frame->Place(parent, 195, y, 130, 25);
    frame->SetColour(gApplication ? gApplication->MakePixel(0, 0, 0) : 0);
    auto* inset = new Pane;
    // One pixel in on each side: 128 by 23 inside 130 by 25 leaves the black frame showing as a
    // border.
    inset->Place(frame, 1, 1, 128, 23);
    inset->SetColour(kWhite);
    PString63 caption;
    caption.LoadResource(captionId);
    AddLine(inset, 0, 4, 128, caption, 0);
    auto* button = new ModeTestButton;
    button->Init(inset, accept, threeD);
}

} // namespace

void ModeTestButton::Init(Pane* parent, bool accept, bool threeD)
{
    ButtonControl::Init(parent, 0, 0, 0, 0);
    accept_ = accept ? 1 : 0;
    threeD_ = threeD ? 1 : 0;
    // The interval is set on the accepting button alone, so a single count runs.
    if (accept)
        SetIdleInterval(kIdleInterval);
}

void ModeTestButton::Fire()
{
    ButtonControl::Fire();
    // Accepting gives 1 in 2D and 3 in 3D; skipping gives 2 and 4.
    if (accept_)
        gDisplayChangeRequest = threeD_ ? 3 : 1;
    else
        gDisplayChangeRequest = threeD_ ? 4 : 2;
}

void ModeTestButton::Idle()
{
    if (!accept_)
        return;
    // Nobody answered: the mode is probably not showing, so move on to the next one.
    if (++idleCalls_ == kIdleCallsBeforeSkip)
        gDisplayChangeRequest = threeD_ ? 4 : 2;
}

void ModeTestScreen(bool is3D, bool isSoftware, const PString* deviceText, int32_t width, int32_t height,
                    int32_t refreshRate)
{
    if (!gApplication || !gApplication->RootPane())
        return;
    Pane* root = gApplication->RootPane();
    root->DeleteChildren();
    auto* screen = new Pane;
    // Zero width and height make Pane::Place take the root's whole size. The -1 pair below centres
    // the box: on an 800 by 600 root it starts at 140, 215.
    screen->Place(root, 0, 0, 0, 0);
    screen->SetColour(0);
    auto* box = new Pane;
    box->Place(screen, -1, -1, 520, 170);
    box->SetColour(kWhite);

    PString255 text;
    text.LoadResource(is3D ? kText3D : kText2D);
    text.AppendResource(kTextTitle);
    AddLine(box, 5, 15, 510, text, -1);
    // The device line is optional: with it the resolution moves down from 35 to 55, without it no
    // gap is left.
    int32_t y = 35;
    if (isSoftware || (deviceText && deviceText->Length() > 0)) {
        if (isSoftware)
            text.LoadResource(kTextSoftware);
        else
            text.Assign(*deviceText);
        AddLine(box, 5, y, 510, text, -1);
        y = 55;
    }
    text.LoadResource(kTextResolution);
    text.AppendNumber(width);
    text.AppendResource(kTextBy);
    text.AppendNumber(height);
    if (refreshRate != 0) {
        text.AppendResource(kTextAt);
        text.AppendNumber(refreshRate);
        text.AppendResource(kTextHertz);
    }
    AddLine(box, 5, y, 510, text, -1);

    AddButton(box, 110, kTextAccept, true, is3D);
    AddButton(box, 140, kTextSkip, false, is3D);
    screen->Invalidate();
}
