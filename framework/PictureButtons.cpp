/*
 * Draws buttons from pictures, turning their enabled, pressed and hover state into the picture or
 * strip frame to show. For strip buttons a style number gives the frame count and the looks,
 * loading sizes the button to one frame, and each draw chooses the frame afresh from the current
 * state. Mouse handlers change the hover flags and ask for a redraw, while presses are passed on
 * to the base classes. Each button owns its pictures, and Init loads them and places the pane, so
 * it comes before any use.
 */
#include "framework/PictureButtons.h"

#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "framework/StringLabel.h"

namespace {

// A strip button's picture is a plain picture.
constexpr uint32_t kStripPictureKind = 0;
// Style 6 shows its picture only while held, over whatever is behind it.
constexpr int32_t kPressOnlyStyle = 6;

// A button whose picture is missing or damaged is drawn plain at this size, so that it can still
// be seen and pressed.
constexpr int32_t kPlainButtonWidth = 280;
constexpr int32_t kPlainButtonHeight = 40;

// Loads the strip and places the button with the picture's width and one frame's height.
PictureResource* LoadStrip(Pane& button, uint32_t pictureId, const PictureButtonStyle& style, Pane* parent,
                           int32_t x, int32_t y)
{
    auto* picture = new PictureResource;
    // A failed load still returns the picture object, so callers must ask IsLoaded and not just
    // test for null.
    if (!picture->Load(kStripPictureKind, pictureId, 0, 0)) {
        ReportUnusablePicture(pictureId);
        button.Place(parent, x, y, kPlainButtonWidth, kPlainButtonHeight);
        return picture;
    }
    const Rect bounds = picture->GetBounds();
    // The division drops a remainder: a strip 100 high with 3 frames gives a button 33 high, and
    // the last row is not shown. DrawStripFrame divides the same way, so frame and button heights
    // agree.
    button.Place(parent, x, y, bounds.right, bounds.bottom / style.frames);
    return picture;
}

void DrawStripFrame(Pane& button, PictureResource* picture, const PictureButtonStyle& style, int32_t frame)
{
    if (!picture)
        return;
    const int32_t frameHeight = picture->Height() / style.frames;
    // Frame 1 of a strip 90 high with 3 frames is rows 30 up to, but not including, 60.
    button.DrawPicturePart(picture, 0, 0,
                           Rect{0, frame * frameHeight, picture->Width(), (frame + 1) * frameHeight});
}

} // namespace

PictureButtonStyle PictureButtonStyleOf(int32_t style)
{
    switch (style) {
    case 0:
        return {2, false, false};
    case 1:
        return {2, false, true};
    case 2:
        return {3, true, false};
    case 3:
        return {3, false, true};
    case 4:
        return {4, true, true};
    // Style 6 also ends here: its strip is a single frame, and what sets it apart is handled by
    // PictureStripButton through the style number.
    default:
        return {1, false, false};
    }
}

// The tests run in order of precedence: disabled beats pressed, and pressed beats hovering. With
// style 4, a hovered button shows frame 3, the same button held down shows 1, and disabled it
// shows 2 whatever the mouse does.
int32_t ChooseStripFrame(const PictureButtonStyle& style, bool enabled, bool pressed, bool hovering)
{
    if (!enabled)
        return style.disabledLook ? 2 : 0;
    // The hover look is the last frame, so in style 1, with two frames, hovering and pressed share
    // frame 1.
    if (!pressed && hovering && style.hoverLook)
        return style.frames - 1;
    if (pressed && style.frames >= 2)
        return 1;
    return 0;
}

// ---- PictureRadioButton

PictureRadioButton::~PictureRadioButton()
{
    DeleteAndNull(picture_);
}

void PictureRadioButton::Init(RadioGroup* group, uint32_t pictureId, int32_t style, Pane* parent, int32_t x,
                              int32_t y, int32_t command)
{
    style_ = PictureButtonStyleOf(style == kPressOnlyStyle ? 5 : style);
    // Init may be called again; the earlier picture is freed before the new one takes its place.
    DeleteAndNull(picture_);
    picture_ = LoadStrip(*this, pictureId, style_, parent, x, y);
    command_ = command;
    JoinGroup(group);
}

int32_t PictureRadioButton::CurrentFrame() const
{
    // Being selected counts as pressed, so the selected button of a group keeps frame 1 and shows
    // no hover look.
    return ChooseStripFrame(style_, IsEnabled(), IsHighlighted() || IsSelected(), hovering_ != 0);
}

void PictureRadioButton::Draw()
{
    DrawStripFrame(*this, picture_, style_, CurrentFrame());
    // The hover look left by a release lasts for this one draw. Clearing the flag afterwards also
    // lets the next MouseOver set it again and redraw.
    if (hoverResetOnce_) {
        hoverResetOnce_ = 0;
        hovering_ = 0;
    }
}

void PictureRadioButton::SetEnabled(bool enabled)
{
    // A style without a disabled frame ignores the request and the button stays enabled; only
    // styles 2 and 4 can be disabled this way.
    if (!enabled && !style_.disabledLook)
        return;
    if (!enabled)
        hovering_ = 0;
    RadioButton::SetEnabled(enabled);
}

void PictureRadioButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // The flags are set before the base handles the release, and nothing of the button is touched
    // after it, since a command can close the window the button sits in.
    if (IsHighlighted() && style_.hoverLook) {
        hovering_ = 1;
        hoverResetOnce_ = 1;
    }
    RadioButton::MouseUp(x, y, rightButton);
}

void PictureRadioButton::MouseOver(int32_t, int32_t)
{
    if (style_.hoverLook && !hovering_) {
        hovering_ = 1;
        Invalidate();
    }
}

void PictureRadioButton::MouseLeave()
{
    if (style_.hoverLook) {
        hovering_ = 0;
        Invalidate();
    }
}

// ---- PictureStripButton

PictureStripButton::~PictureStripButton()
{
    DeleteAndNull(picture_);
}

void PictureStripButton::Init(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y,
                              int32_t command)
{
    styleNumber_ = style;
    style_ = PictureButtonStyleOf(style);
    DeleteAndNull(picture_);
    picture_ = LoadStrip(*this, pictureId, style_, parent, x, y);
    command_ = command;
}

bool PictureStripButton::IsPlain() const
{
    // Both tests are needed: before Init there is no picture object, and after a failed load there
    // is one that holds nothing.
    return !picture_ || !picture_->IsLoaded();
}

int32_t PictureStripButton::CurrentFrame() const
{
    return ChooseStripFrame(style_, IsEnabled(), IsHighlighted(), hovering_ != 0);
}

void PictureStripButton::DrawPlain()
{
    // Dark when at rest, lighter under the mouse, lightest while pressed; grey when disabled.
    uint16_t fill = gApplication ? gApplication->MakePixel(40, 48, 40) : 0;
    if (gApplication && !IsEnabled())
        fill = gApplication->MakePixel(70, 70, 70);
    else if (gApplication && IsHighlighted())
        fill = gApplication->MakePixel(110, 120, 100);
    else if (gApplication && hovering_)
        fill = gApplication->MakePixel(75, 85, 70);
    const Rect bounds = GetLocalBounds();
    FillRect(bounds, fill);
    FrameRect(bounds, gPixelWhite);
    PString255 caption;
    PlainCaption(caption);
    // The point is the centre of the baseline, so the text is lowered a little to look centred: a
    // box of 280 by 40 puts it at 140, 24.
    if (caption.Length() > 0)
        DrawText(caption, bounds.Width() / 2, bounds.Height() / 2 + 4, 0, 1, 255, 255, 255);
}

void PictureStripButton::PlainCaption(PString& caption) const
{
    caption.Clear();
}

void PictureStripButton::Draw()
{
    if (IsPlain()) {
        DrawPlain();
        return;
    }
    // Style 6 draws nothing at rest, which leaves whatever is behind the button in view.
    if (styleNumber_ != kPressOnlyStyle || IsHighlighted())
        DrawStripFrame(*this, picture_, style_, CurrentFrame());
    if (hoverResetOnce_) {
        hoverResetOnce_ = 0;
        hovering_ = 0;
    }
}

void PictureStripButton::SetEnabled(bool enabled)
{
    if (!enabled && !style_.disabledLook)
        return;
    if (!enabled)
        hovering_ = 0;
    PushButton::SetEnabled(enabled);
}

void PictureStripButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    if (IsHighlighted() && style_.hoverLook) {
        hovering_ = 1;
        hoverResetOnce_ = 1;
    }
    PushButton::MouseUp(x, y, rightButton);
}

void PictureStripButton::MouseOver(int32_t, int32_t)
{
    if (style_.hoverLook && !hovering_) {
        hovering_ = 1;
        Invalidate();
    }
}

void PictureStripButton::MouseLeave()
{
    if (!style_.hoverLook)
        return;
    hovering_ = 0;
    if (styleNumber_ == kPressOnlyStyle && Parent())
        Parent()->Invalidate();
    else
        Invalidate();
}

void PictureStripButton::SetHighlight(bool on)
{
    if (styleNumber_ != kPressOnlyStyle) {
        PushButton::SetHighlight(on);
        return;
    }
    // Without a change there is no redraw, so repeated calls while the button is held cost
    // nothing.
    if (on == IsHighlighted())
        return;
    highlighted_ = on ? 1 : 0;
    // The pressed picture shows only while held: going off redraws what lies behind.
    if (on)
        Invalidate();
    else if (Parent())
        Parent()->Invalidate();
}

// ---- ThreePictureButton

ThreePictureButton::~ThreePictureButton()
{
    for (PictureResource*& picture : pictures_)
        DeleteAndNull(picture);
}

void ThreePictureButton::Init(uint32_t disabledId, uint32_t pressedId, uint32_t flaggedId, Pane* parent,
                              int32_t x, int32_t y, int32_t width, int32_t height, int32_t command)
{
    const uint32_t ids[3] = {disabledId, pressedId, flaggedId};
    for (int i = 0; i < 3; ++i) {
        DeleteAndNull(pictures_[i]);
        if (ids[i] == 0)
            continue;
        pictures_[i] = new PictureResource;
        pictures_[i]->Load(kStripPictureKind, ids[i], 0, 0);
        // The first picture loaded supplies a missing size, and later ones change it only while it
        // is still below 1. With ids 0, 12 and 15 and a width of 0, picture 12 sets the width. If
        // no picture gives a size, Place falls back to the parent's.
        if (width < 1)
            width = pictures_[i]->Width();
        if (height < 1)
            height = pictures_[i]->Height();
    }
    Place(parent, x, y, width, height);
    command_ = command;
}

// An enabled button that is neither pressed nor flagged draws nothing, and a state whose id was 0
// draws nothing either; no other picture stands in for it.
void ThreePictureButton::Draw()
{
    PictureResource* picture = nullptr;
    if (!IsEnabled())
        picture = pictures_[0];
    else if (IsHighlighted())
        picture = pictures_[1];
    else if (flagged_)
        picture = pictures_[2];
    if (picture)
        DrawPicture(picture, 0, 0);
}

void ThreePictureButton::SetEnabled(bool enabled)
{
    PushButton::SetEnabled(enabled);
}

void ThreePictureButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    PushButton::MouseUp(x, y, rightButton);
}

void ThreePictureButton::MouseOver(int32_t, int32_t)
{
    // The mouse drives the flag, so a flag set from outside is lost when the mouse next leaves the
    // button.
    SetFlagged(true);
}

void ThreePictureButton::MouseLeave()
{
    SetFlagged(false);
}

void ThreePictureButton::SetHighlight(bool on)
{
    PushButton::SetHighlight(on);
}

void ThreePictureButton::SetFlagged(bool on)
{
    if ((flagged_ != 0) == on)
        return;
    flagged_ = on ? 1 : 0;
    Invalidate();
}

// ---- HintedControl

void HintedControl::Init(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y,
                         int32_t command, StringLabel* label, uint16_t helpId)
{
    PictureStripButton::Init(pictureId, style, parent, x, y, command);
    // The label is borrowed, not owned: it is not deleted here and must outlive the button's mouse
    // handling.
    label_ = label;
    helpId_ = helpId;
}

void HintedControl::PlainCaption(PString& caption) const
{
    // Without its picture the button shows what its tip says it does.
    caption.LoadResource(helpId_);
}

void HintedControl::MouseOver(int32_t x, int32_t y)
{
    PictureStripButton::MouseOver(x, y);
    // The tip is shown on each call and for every style, even one whose hover look is missing.
    if (label_)
        label_->ShowString(helpId_);
}

void HintedControl::MouseLeave()
{
    PictureStripButton::MouseLeave();
    if (label_)
        label_->ShowString(0);
}
