#pragma once
#include <cstdint>

#include "framework/Rect.h"
#include "framework/RootObject.h"

class ObjectList;
class PString;
class PictureResource;

// The base of every on-screen element. A pane has a rectangle in screen coordinates, owns its
// children (drawn after it, the last on top), can be queued for redrawing and idled, and takes
// mouse events through the Application's routing. Handlers and drawing calls take coordinates
// local to the pane's top-left corner.
class Pane : public RootObject {
  public:
    Pane();
    ~Pane() override;

    // Queues the pane for redrawing when it can be seen.
    virtual void Invalidate();
    virtual void SetEnabled(bool enabled);
    // The base fills the pane with its colour unless it is transparent.
    virtual void Draw();
    // Passes a command up the parent chain; the client takes what no pane does.
    virtual void HandleCommand(int32_t command);
    // The base hands the press to the parent, in the parent's coordinates.
    virtual void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    virtual void MouseStillDown(int32_t x, int32_t y, bool inside, bool flag);
    virtual void MouseUp(int32_t x, int32_t y, bool rightButton);
    virtual void RightMouseDown(int32_t x, int32_t y);
    virtual void MouseOver(int32_t x, int32_t y);
    virtual void MouseLeave();
    virtual void Idle();
    // A click outside the pane while it is the front window: the base refuses it with a beep.
    virtual void ClickOutside();

    // What keyboard routing asks of the panes that take it; the base ignores all three. Text
    // fields take typed characters and learn when they gain or lose the focus; default buttons
    // are pressed by Enter.
    virtual void TypeChar(uint8_t c);
    virtual void SetTextFocus(bool focused);
    virtual void Press(bool pause);

    // Sizes below 1 take the parent's; a negative x or y centres. A null parent is the root pane;
    // before the root exists the pane covers the screen and has no parent.
    void Place(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    void SetBounds(const Rect& screenRect) { rect_ = screenRect; }

    void AddChild(Pane* child);
    void RemoveChild(Pane* child);
    void DeleteChildren();
    // Whether pane lies anywhere below this one; with null, whether there is any child.
    bool HasDescendant(const Pane* pane) const;
    int ChildCount() const;
    Pane* ChildAt(int index) const;
    Pane* Parent() const { return parent_; }

    // Makes the pane the front window: it gets every click until it goes.
    void OpenAsWindow();
    bool IsWindow() const { return isWindow_ != 0; }

    void SetVisible(bool visible);
    // The pane's flag and those of all its ancestors.
    bool IsVisible() const;
    bool IsEnabled() const;
    bool IsBeingDestroyed() const { return beingDestroyed_ != 0; }

    void SetIdleInterval(int32_t ms) { idleInterval_ = ms; }
    int32_t IdleInterval() const { return idleInterval_; }
    void SetColour(uint16_t pixel) { colour_ = pixel; }
    uint16_t Colour() const { return colour_; }
    void SetTransparent(bool on) { transparent_ = on ? 1 : 0; }
    bool IsTransparent() const { return transparent_ != 0; }
    void TakeMouse() { takesMouse_ = 1; }
    bool TakesMouse() const { return takesMouse_ != 0; }

    Rect GetLocalBounds() const { return Rect{0, 0, rect_.Width(), rect_.Height()}; }
    const Rect& GetBounds() const { return rect_; }
    int32_t Width() const { return rect_.Width(); }
    int32_t Height() const { return rect_.Height(); }
    void GlobalToLocal(int32_t& x, int32_t& y) const;
    void LocalToGlobal(int32_t& x, int32_t& y) const;
    bool ContainsPoint(int32_t x, int32_t y) const { return rect_.Contains(x, y); }
    bool ContainsLocalPoint(int32_t x, int32_t y) const;
    // Cuts a screen rectangle to the pane.
    void ClipToPane(Rect& rect) const;

    // Idles the pane and then its children, each when its interval has passed since its last idle.
    void IdleTree(uint32_t now);
    void DrawTree();
    // Points the renderer's drawing at the pane (3-D display only).
    void SetRendererViewport() const;
    // The renderer's projection over the pane (field of view across its width, in degrees); the
    // pane keeps the three values for its picks.
    void SetProjection(float fieldOfView, float nearZ, float farZ);
    // A pick at a pane-local point: the pane's view is drawn twice between BeginPick and EndPick,
    // with ResolvePick between the two drawings. EndPick gives the pane its projection back.
    void BeginPick(int32_t x, int32_t y);
    void ResolvePick();
    // Also clears the pane's rectangle in its colour: the pick's drawing passes must not show.
    void EndPick();
    // The pane's rectangle cleared through the renderer in the colour, which the pane keeps as its
    // own (the colour EndPick clears with).
    void ClearRendererArea(uint8_t r, uint8_t g, uint8_t b);
    // Whether this pane or one below it wants an idle call in every step.
    bool IdlesEveryStep() const;
    // The longest the tree can wait, from now, before some pane is due an idle call (ms);
    // limit when none is due sooner.
    uint32_t MillisecondsToNextIdle(uint32_t now, uint32_t limit) const;

    // Mouse routing over the tree (screen points).
    void DispatchMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    void PassMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    Pane* FindChildAt(int32_t x, int32_t y) const;
    void DispatchMouseOver(int32_t x, int32_t y);
    void TrackMouse();
    void TrackMouseFlagged();
    void SendMouseMove(int32_t x, int32_t y, bool flag);

    // Drawing, in local coordinates, cut to the pane.
    void FillRect(const Rect& rect, uint16_t pixel);
    void FrameRect(const Rect& rect, uint16_t pixel);
    // The whole picture with its top-left corner at the point (cut only by the screen).
    void DrawPicture(const PictureResource* picture, int32_t x, int32_t y);
    // The same, moved left and up by half the picture's width and/or height when asked.
    void DrawPictureAligned(const PictureResource* picture, int32_t x, int32_t y, bool centreX, bool centreY);
    // The picture cut to the pane.
    void DrawPictureClipped(const PictureResource* picture, int32_t x, int32_t y);
    // Only the source rectangle of the picture (one frame of a strip), its top-left corner at the
    // point, cut to the pane.
    void DrawPicturePart(const PictureResource* picture, int32_t x, int32_t y, const Rect& source);
    // align: -1 the point is the left end of the baseline, 0 its centre, above 0 its right end.
    void DrawText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                  uint8_t g, uint8_t b);
    void DrawTextShadowed(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                          uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG, uint8_t shadowB,
                          bool twice);
    void DrawResourceTextShadowed(int id, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                                  uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG, uint8_t shadowB,
                                  bool twice);

  private:
    // Adds a child known to be in no list of this pane (see Place).
    void AppendChild(Pane* child);
    Rect rect_;
    Pane* parent_ = nullptr;
    ObjectList* children_ = nullptr;
    int32_t idleInterval_ = -1;
    uint32_t lastIdle_ = 0;
    uint16_t colour_ = 0;
    uint8_t visible_ = 1;
    uint8_t enabled_ = 1;
    uint8_t takesMouse_ = 0;
    uint8_t beingDestroyed_ = 0;
    uint8_t isWindow_ = 0;
    uint8_t transparent_ = 0;
    float fieldOfView_ = 0.0f;
    float nearZ_ = 0.0f;
    float farZ_ = 0.0f;
};

// The pane that last got MouseOver; cleared when that pane is deleted.
extern Pane* gHoverPane;
