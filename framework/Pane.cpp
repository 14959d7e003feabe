/*
 * Keeps a tree of panes whose rectangles are all in screen coordinates, and draws, idles and
 * routes the mouse through it. Place links a pane into its parent's list and fits it inside the
 * parent. Changes call Invalidate, which queues a redraw with gApplication; DrawTree paints a pane
 * before its children, so later siblings lie on top, and FindChildAt searches backwards to match.
 * Mouse points travel down the tree in screen coordinates and become local just before a handler
 * gets them.
 */
#include "framework/Pane.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PaneWatch.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/TextureCache.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/Font.h"
#include "render/Renderer.h"

// The pane that last received MouseOver, or null. The destructor clears it, so it does not outlive
// its pane.
Pane* gHoverPane = nullptr;

namespace {

// Nesting of DrawTree: only the outermost call shows its rectangle.
int gDrawDepth = 0;

// True only when gRenderer exists, so code behind this test may use it without another check.
bool Drawing3D()
{
    return gApplication && gApplication->IsDrawing3D() && gRenderer;
}

} // namespace

Pane::Pane() = default;

// References held elsewhere are dropped first, then the pane leaves its parent, and its own
// children go last.
Pane::~Pane()
{
    PaneWatch::PaneGone(this);
    if (gHoverPane == this)
        gHoverPane = nullptr;
    if (gApplication)
        gApplication->RemovePane(this);
    // Set before the child list is deleted: a child destroyed along with it sees the flag and
    // skips RemoveChild, which would change the list in the middle of its deletion.
    beingDestroyed_ = 1;
    if (!parent_) {
        Pane* root = gApplication ? gApplication->RootPane() : nullptr;
        // A pane without a parent has nobody to repaint what it covered, so the root does it,
        // except while quitting.
        if (root && root != this && !gApplication->IsQuitting())
            root->Invalidate();
    } else if (!parent_->IsBeingDestroyed()) {
        parent_->RemoveChild(this);
    }
    DeleteAndNull(children_);
}

// A hidden pane queues nothing, which is why SetVisible turns to the parent when it hides one.
void Pane::Invalidate()
{
    if (gApplication && IsVisible())
        gApplication->QueueRedraw(this);
}

void Pane::SetEnabled(bool enabled)
{
    const uint8_t value = enabled ? 1 : 0;
    if (value == enabled_)
        return;
    enabled_ = value;
    if (IsVisible())
        Invalidate();
}

void Pane::Draw()
{
    if (!transparent_)
        FillRect(GetLocalBounds(), colour_);
}

// A command climbs from parent to parent until an override handles it; past the topmost pane it
// goes to the application's client.
void Pane::HandleCommand(int32_t command)
{
    if (parent_)
        parent_->HandleCommand(command);
    else if (gApplication && gApplication->Client())
        gApplication->Client()->HandleCommand(command);
}

// An unhandled click goes to the parent, converted by way of screen coordinates: x 5 in a pane at
// left 50 is 55 on the screen and 35 in a parent at left 20. It calls the parent's MouseDown and
// not PassMouseDown, which would find this same child again.
void Pane::MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    if (!parent_)
        return;
    int32_t px = x, py = y;
    LocalToGlobal(px, py);
    parent_->GlobalToLocal(px, py);
    parent_->MouseDown(px, py, doubleClick, shift, control);
}

void Pane::MouseStillDown(int32_t, int32_t, bool, bool) {}
void Pane::MouseUp(int32_t, int32_t, bool) {}
void Pane::RightMouseDown(int32_t, int32_t) {}
void Pane::MouseOver(int32_t, int32_t) {}
void Pane::MouseLeave() {}
void Pane::Idle() {}

void Pane::ClickOutside()
{
    if (gApplication)
        gApplication->Beep();
}

void Pane::TypeChar(uint8_t) {}
void Pane::SetTextFocus(bool) {}
void Pane::Press(bool) {}

// Position is relative to the parent, but the stored rectangle is in screen coordinates. A size
// below 1 takes the parent's, and a negative x or y centres: width 40 in a parent of 100 gives x
// 30. Children keep their old rectangles, so after a move they need placing again.
void Pane::Place(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!parent && gApplication)
        parent = gApplication->RootPane();
    // The root has itself as the default parent; it is left without one and covers the screen.
    if (parent == this)
        parent = nullptr;
    if (parent_ && parent_ != parent)
        parent_->RemoveChild(this);
    if (!parent) {
        const int32_t sw = gApplication ? gApplication->ScreenWidth() : platform::ScreenWidth();
        const int32_t sh = gApplication ? gApplication->ScreenHeight() : platform::ScreenHeight();
        rect_ = Rect{0, 0, sw, sh};
        parent_ = nullptr;
        Invalidate();
        return;
    }
    const Rect& p = parent->GetBounds();
    if (width < 1)
        width = p.Width();
    if (height < 1)
        height = p.Height();
    if (x < 0)
        x = (p.Width() - width) / 2;
    if (y < 0)
        y = (p.Height() - height) / 2;
    Rect r{p.left + x, p.top + y, p.left + x + width, p.top + y + height};
    // What sticks out of the parent is cut off: in a parent from 0 to 200, a pane at 150 with
    // width 100 ends up 50 wide.
    r.left = std::clamp(r.left, p.left, p.right);
    r.right = std::clamp(r.right, p.left, p.right);
    r.top = std::clamp(r.top, p.top, p.bottom);
    r.bottom = std::clamp(r.bottom, p.top, p.bottom);
    r.left = std::min(r.left, r.right);
    r.top = std::min(r.top, r.bottom);
    rect_ = r;
    if (parent_ != parent) {
        // A pane is in no list but its parent's, and it has just left that one: it cannot be in
        // the new parent's list yet, so it is appended without searching the list for it (which
        // made a window of many tiles cost the square of their number).
        parent->AppendChild(this);
    }
    Invalidate();
}

// A child already listed is not added twice. Unlike Place, this does not take the child out of
// another parent's list, so that must have happened before.
void Pane::AddChild(Pane* child)
{
    if (!child)
        return;
    if (children_ && children_->Contains(child)) {
        child->parent_ = this;
        return;
    }
    AppendChild(child);
}

// The child must not be null or already in the list, as neither is checked. The list is created
// with the first child.
void Pane::AppendChild(Pane* child)
{
    if (!children_) {
        children_ = new ObjectList;
        children_->Initialize();
    }
    children_->Append(child);
    child->parent_ = this;
}

// Detaches the child without ending its life: Place uses this to move a pane to another parent,
// and the destructor to unlink one that is going.
void Pane::RemoveChild(Pane* child)
{
    if (!children_ || !child)
        return;
    children_->Remove(child, false);
    if (child->parent_ == this)
        child->parent_ = nullptr;
    // An empty list is deleted, so children_ can become null during a callback; loops that call
    // out to children test it again on each turn.
    if (children_->Count() == 0)
        DeleteAndNull(children_);
    // What the child covered shows again.
    Invalidate();
}

void Pane::DeleteChildren()
{
    // The flag is borrowed so that children being deleted leave the list alone, then put back
    // because this pane lives on.
    const uint8_t was = beingDestroyed_;
    beingDestroyed_ = 1;
    DeleteAndNull(children_);
    beingDestroyed_ = was;
    Invalidate();
}

// Searches the whole subtree but does not count the pane itself. A null argument asks whether
// there are any children.
bool Pane::HasDescendant(const Pane* pane) const
{
    if (!children_)
        return false;
    if (!pane)
        return children_->Count() > 0;
    for (int i = 0; i < children_->Count(); ++i) {
        const auto* child = static_cast<const Pane*>(children_->GetAt(i));
        if (child == pane || child->HasDescendant(pane))
            return true;
    }
    return false;
}

int Pane::ChildCount() const
{
    return children_ ? children_->Count() : 0;
}

Pane* Pane::ChildAt(int index) const
{
    return children_ ? static_cast<Pane*>(children_->GetAt(index)) : nullptr;
}

void Pane::OpenAsWindow()
{
    isWindow_ = 1;
    if (gApplication)
        gApplication->PushWindow(this);
}

void Pane::SetVisible(bool visible)
{
    const uint8_t value = visible ? 1 : 0;
    if (value == visible_)
        return;
    visible_ = value;
    // Under a hidden ancestor the flag is only recorded, since nothing on the screen changes.
    if (parent_ && !parent_->IsVisible())
        return;
    if (visible)
        Invalidate();
    else if (parent_)
        parent_->Invalidate();
}

// Visibility and enabling both depend on every ancestor, so hiding or disabling a window affects
// all it contains without touching their own flags.
bool Pane::IsVisible() const
{
    return visible_ && (!parent_ || parent_->IsVisible());
}

bool Pane::IsEnabled() const
{
    return enabled_ && (!parent_ || parent_->IsEnabled());
}

// One subtraction is enough at any depth because rect_ is already in screen coordinates: 130 in a
// pane at left 100 becomes 30.
void Pane::GlobalToLocal(int32_t& x, int32_t& y) const
{
    x -= rect_.left;
    y -= rect_.top;
}

void Pane::LocalToGlobal(int32_t& x, int32_t& y) const
{
    x += rect_.left;
    y += rect_.top;
}

// The right and bottom edges are outside: a width of 50 accepts x from 0 to 49.
bool Pane::ContainsLocalPoint(int32_t x, int32_t y) const
{
    return x >= 0 && x < rect_.Width() && y >= 0 && y < rect_.Height();
}

// Rectangles that do not meet come out inverted, with right below left; FillRect tests for that
// afterwards.
void Pane::ClipToPane(Rect& r) const
{
    r.left = std::max(r.left, rect_.left);
    r.top = std::max(r.top, rect_.top);
    r.right = std::min(r.right, rect_.right);
    r.bottom = std::min(r.bottom, rect_.bottom);
}

void Pane::IdleTree(uint32_t now)
{
    // A negative interval never idles and zero idles at every call. The unsigned difference stays
    // right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (idleInterval_ >= 0 && now - lastIdle_ >= static_cast<uint32_t>(idleInterval_)) {
        Idle();
        // Written after Idle returns, so a pane must not delete itself in its own Idle. Missed
        // intervals are not made up: 1700 ms late at an interval of 500 still gives one call.
        lastIdle_ = now;
    }
    for (int i = 0; children_ && i < children_->Count(); ++i)
        static_cast<Pane*>(children_->GetAt(i))->IdleTree(now);
}

// Hidden panes count as well, because IdleTree does not look at visibility.
bool Pane::IdlesEveryStep() const
{
    if (idleInterval_ == 0)
        return true;
    for (int i = 0; i < ChildCount(); ++i)
        if (ChildAt(i)->IdlesEveryStep())
            return true;
    return false;
}

// Returns the shortest wait in the tree, at most limit. An interval of 500 with 420 ms gone leaves
// 80, or 50 if limit was 50; an overdue pane gives 0.
uint32_t Pane::MillisecondsToNextIdle(uint32_t now, uint32_t limit) const
{
    // A pane idling at every step is served by the loop's pulse, not by a timer.
    if (idleInterval_ > 0) {
        const uint32_t since = now - lastIdle_;
        const uint32_t interval = static_cast<uint32_t>(idleInterval_);
        limit = std::min(limit, since >= interval ? 0u : interval - since);
    }
    for (int i = 0; i < ChildCount(); ++i)
        limit = ChildAt(i)->MillisecondsToNextIdle(now, limit);
    return limit;
}

void Pane::SetRendererViewport() const
{
    if (gRenderer)
        gRenderer->SetViewport(rect_.left, rect_.top, rect_.Width(), rect_.Height());
}

// The three values are kept because BeginPick uses them and EndPick restores the projection from
// them.
void Pane::SetProjection(float fieldOfView, float nearZ, float farZ)
{
    fieldOfView_ = fieldOfView;
    nearZ_ = nearZ;
    farZ_ = farZ;
    if (gRenderer)
        gRenderer->SetProjection(rect_.left, rect_.top, rect_.Width(), rect_.Height(), fieldOfView, nearZ,
                                 farZ);
}

// Pushes a matrix that EndPick pops, so each call needs its EndPick.
void Pane::BeginPick(int32_t x, int32_t y)
{
    if (!gRenderer)
        return;
    SetRendererViewport();
    gRenderer->PushMatrix();
    gRenderer->BeginPick(x, y, rect_.Width(), rect_.Height(), fieldOfView_, nearZ_, farZ_);
}

void Pane::ResolvePick()
{
    if (gRenderer)
        gRenderer->ResolvePick();
}

void Pane::EndPick()
{
    if (!gRenderer)
        return;
    // After the pick the normal projection is set again and the pane's area is cleared to its
    // colour, before the matrix saved by BeginPick returns.
    gRenderer->EndPick();
    gRenderer->SetProjection(rect_.left, rect_.top, rect_.Width(), rect_.Height(), fieldOfView_, nearZ_,
                             farZ_);
    gRenderer->ClearArea(rect_, colour_);
    gRenderer->PopMatrix();
}

// The new colour stays in colour_, so later Draw and EndPick calls use it too.
void Pane::ClearRendererArea(uint8_t r, uint8_t g, uint8_t b)
{
    if (gApplication)
        colour_ = gApplication->MakePixel(r, g, b);
    if (gRenderer)
        gRenderer->ClearArea(rect_, colour_);
}

void Pane::DrawTree()
{
    if (!IsVisible())
        return;
    const bool threeD = Drawing3D();
    // Each pane sets the viewport before its own Draw, because the pane drawn before it left its
    // own in place.
    if (threeD)
        SetRendererViewport();
    ++gDrawDepth;
    Draw();
    for (int i = 0; children_ && i < children_->Count(); ++i)
        static_cast<Pane*>(children_->GetAt(i))->DrawTree();
    --gDrawDepth;
    // In 2D the outermost rectangle is enough, since Place keeps children inside their parents. In
    // 3D nothing is copied here.
    if (gDrawDepth == 0 && !threeD && gApplication)
        gApplication->BlitToScreen(rect_);
}

// ---- Mouse routing

void Pane::DispatchMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    // A pane with takesMouse_ set gets the click itself, before its children are searched, and
    // captures the mouse; others look for a child first.
    if (!takesMouse_) {
        PassMouseDown(x, y, doubleClick, shift, control);
        return;
    }
    if (gApplication)
        gApplication->CaptureMouse(this);
    int32_t lx = x, ly = y;
    GlobalToLocal(lx, ly);
    MouseDown(lx, ly, doubleClick, shift, control);
    // A pane that went away in its MouseDown has been dropped as the tracking pane.
    if (gApplication && gApplication->TrackingPane() == this)
        MouseStillDown(lx, ly, true, false);
}

void Pane::PassMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    if (!IsEnabled())
        return;
    if (children_ && children_->Count() > 0) {
        if (Pane* child = FindChildAt(x, y)) {
            if (child->IsEnabled())
                child->DispatchMouseDown(x, y, doubleClick, shift, control);
            // A disabled child swallows the click; it does not fall through to this pane.
            return;
        }
    }
    int32_t lx = x, ly = y;
    GlobalToLocal(lx, ly);
    MouseDown(lx, ly, doubleClick, shift, control);
}

// Goes from last to first, so the pane drawn on top wins where siblings overlap. Only direct
// children are tested, each by its own flag.
Pane* Pane::FindChildAt(int32_t x, int32_t y) const
{
    for (int i = ChildCount() - 1; i >= 0; --i) {
        Pane* child = ChildAt(i);
        if (child->visible_ && child->ContainsPoint(x, y))
            return child;
    }
    return nullptr;
}

void Pane::DispatchMouseOver(int32_t x, int32_t y)
{
    if (!IsVisible())
        return;
    // Goes down to the deepest pane under the point. A disabled child ends the search and leaves
    // gHoverPane as it was.
    if (Pane* child = FindChildAt(x, y)) {
        if (child->IsEnabled())
            child->DispatchMouseOver(x, y);
        return;
    }
    if (gHoverPane && gHoverPane != this) {
        Pane* old = gHoverPane;
        old->MouseLeave();
        // If the old pane is neither the front window nor inside it, the whole root is redrawn.
        // After MouseLeave the old pointer is only compared, not followed.
        Pane* front = gApplication ? gApplication->FrontWindow() : nullptr;
        if (front && front != old && !front->HasDescendant(old) && gApplication->RootPane())
            gApplication->RootPane()->Invalidate();
    }
    if (IsEnabled()) {
        int32_t lx = x, ly = y;
        GlobalToLocal(lx, ly);
        MouseOver(lx, ly);
        gHoverPane = this;
    } else {
        gHoverPane = nullptr;
    }
}

void Pane::TrackMouse()
{
    int x = 0, y = 0;
    platform::GetMousePosition(x, y);
    if (gApplication)
        gApplication->CaptureMouse(this);
    SendMouseMove(x, y, false);
}

// Like TrackMouse, but MouseStillDown gets true as its last argument.
void Pane::TrackMouseFlagged()
{
    int x = 0, y = 0;
    platform::GetMousePosition(x, y);
    if (gApplication)
        gApplication->CaptureMouse(this);
    SendMouseMove(x, y, true);
}

// A tracking pane also hears of points outside it: x can be -3, with the third argument of
// MouseStillDown false.
void Pane::SendMouseMove(int32_t x, int32_t y, bool flag)
{
    GlobalToLocal(x, y);
    MouseStillDown(x, y, ContainsLocalPoint(x, y), flag);
}

// ---- Drawing

void Pane::FillRect(const Rect& rect, uint16_t pixel)
{
    if (!gApplication)
        return;
    // From local to screen, then cut to the pane: 80 to 130 in a pane spanning 100 to 200 fills
    // 180 to 200.
    Rect r = rect;
    ShiftRect(r, rect_.left, rect_.top);
    ClipToPane(r);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    gApplication->FillRect(r, pixel);
}

void Pane::FrameRect(const Rect& rect, uint16_t pixel)
{
    if (!gApplication)
        return;
    Rect r = rect;
    ShiftRect(r, rect_.left, rect_.top);
    // The rectangle is cut before it is framed, so a side that lay outside is drawn along the
    // pane's edge.
    ClipToPane(r);
    gApplication->FrameRect(r, pixel);
}

namespace {

void BlitPicture(const PictureResource* picture, int32_t sx, int32_t sy, const Rect* clip)
{
    // A null picture, or one without a surface, draws nothing, so callers need not test for it.
    if (!gApplication || !picture || !picture->GetSurface())
        return;
    const TextureRecord* record = picture->Record();
    Rect source = picture->GetBounds();
    if (clip) {
        Rect dest{sx, sy, sx + source.Width(), sy + source.Height()};
        const Rect full = dest;
        dest.left = std::max(dest.left, clip->left);
        dest.top = std::max(dest.top, clip->top);
        dest.right = std::min(dest.right, clip->right);
        dest.bottom = std::min(dest.bottom, clip->bottom);
        if (dest.right <= dest.left || dest.bottom <= dest.top)
            return;
        // The source moves with the cut: a picture 50 wide at 90, clipped at 100, is drawn at 100
        // from its columns 10 to 50.
        source =
            Rect{dest.left - full.left, dest.top - full.top, dest.right - full.left, dest.bottom - full.top};
        sx = dest.left;
        sy = dest.top;
    }
    gApplication->BlitSurface(sx, sy, *picture->GetSurface(), source, record && record->colourKeyed,
                              record ? record->colourKey : 0);
}

} // namespace

// Not cut to the pane, so the picture may reach beyond it; DrawPictureClipped keeps it inside.
void Pane::DrawPicture(const PictureResource* picture, int32_t x, int32_t y)
{
    BlitPicture(picture, rect_.left + x, rect_.top + y, nullptr);
}

void Pane::DrawPictureAligned(const PictureResource* picture, int32_t x, int32_t y, bool centreX,
                              bool centreY)
{
    if (!picture)
        return;
    if (centreX)
        x -= picture->Width() / 2;
    if (centreY)
        y -= picture->Height() / 2;
    DrawPicture(picture, x, y);
}

void Pane::DrawPictureClipped(const PictureResource* picture, int32_t x, int32_t y)
{
    BlitPicture(picture, rect_.left + x, rect_.top + y, &rect_);
}

void Pane::DrawText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                    uint8_t g, uint8_t b)
{
    if (!gApplication)
        return;
    // The starting point is forced into the pane, y to at most four rows above the bottom: in a
    // height of 20, y 30 becomes 16.
    const int32_t w = Width(), h = Height();
    if (x < 0)
        x = 0;
    else if (x >= w)
        x = w - 1;
    if (y < 0)
        y = 0;
    else if (y >= h - 3)
        y = h - 4;
    int32_t sx = rect_.left + x;
    const int32_t sy = rect_.top + y;
    if (Drawing3D()) {
        // The renderer aligns the text itself and gets exactly -1, 0 or 1.
        gRenderer->DrawText(text, sx, sy, align > 0 ? 1 : (align == 0 ? 0 : -1), font, r, g, b);
        return;
    }
    // In 2D the start is shifted here: for text 40 wide at 100, positive align starts at 60, zero
    // at 80, and negative stays at 100.
    if (align >= 0) {
        const int32_t width = platform::TextWidth(font, text.CString(), text.Length());
        sx -= align > 0 ? width : width / 2;
    }
    platform::DrawText(gApplication->Frame(), font, sx, sy, text.CString(), text.Length(), r, g, b);
}

void Pane::DrawTextShadowed(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                            uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG, uint8_t shadowB,
                            bool twice)
{
    // Shadows go first so that the text covers them. DrawText limits each copy's point separately,
    // so at the right or bottom limit the shadow moves closer to the text.
    DrawText(text, x + 1, y + 1, align, font, shadowR, shadowG, shadowB);
    if (twice)
        DrawText(text, x + 2, y + 2, align, font, shadowR, shadowG, shadowB);
    DrawText(text, x, y, align, font, r, g, b);
}

void Pane::DrawResourceTextShadowed(int id, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                                    uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG, uint8_t shadowB,
                                    bool twice)
{
    PString255 text;
    text.LoadResource(id);
    DrawTextShadowed(text, x, y, align, font, r, g, b, shadowR, shadowG, shadowB, twice);
}
