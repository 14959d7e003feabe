#include "dev/PaneDemo.h"

#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/Pane.h"

namespace {

// One line of text on a filled pane.
class DemoLabel : public Pane {
  public:
    DemoLabel(const char* text, int font, int align) : font_(font), align_(align)
    {
        text_.AssignCString(text);
    }
    void Draw() override
    {
        Pane::Draw();
        const int x = align_ < 0 ? 4 : (align_ == 0 ? Width() / 2 : Width() - 4);
        DrawText(text_, x, (Height() + 8) / 2 + 1, align_, font_, 0, 0, 0);
    }

  protected:
    PString255 text_;
    int font_;
    int align_;
};

// Lights up under the mouse, shows pressed while held, and counts its clicks.
class DemoButton : public DemoLabel {
  public:
    DemoButton(const char* text) : DemoLabel(text, 0, 0) { TakeMouse(); }
    void Draw() override
    {
        const Application& app = *gApplication;
        SetColour(held_    ? app.MakePixel(120, 140, 90)
                  : hover_ ? app.MakePixel(250, 240, 180)
                           : app.MakePixel(200, 200, 170));
        DemoLabel::Draw();
        FrameRect(GetLocalBounds(), app.MakePixel(40, 40, 30));
        if (clicks_ > 0) {
            PString15 n;
            n.AssignNumber(clicks_);
            DrawText(n, Width() - 6, Height() - 5, 1, 1, 120, 0, 0);
        }
    }
    void MouseOver(int32_t, int32_t) override
    {
        if (!hover_) {
            hover_ = true;
            Invalidate();
        }
    }
    void MouseLeave() override
    {
        hover_ = false;
        Invalidate();
    }
    void MouseStillDown(int32_t, int32_t, bool inside, bool) override
    {
        if (held_ != inside) {
            held_ = inside;
            Invalidate();
        }
    }
    void MouseUp(int32_t x, int32_t y, bool) override
    {
        GlobalToLocal(x, y);
        if (ContainsLocalPoint(x, y))
            ++clicks_;
        held_ = false;
        Invalidate();
    }

  private:
    bool hover_ = false;
    bool held_ = false;
    int clicks_ = 0;
};

// Draws sample lines of each face straight onto its background.
class DemoSampler : public Pane {
  public:
    void Draw() override
    {
        Pane::Draw();
        PString255 t;
        t.AssignCString("Interface face (0): Kestrin: Vorlund - 3rd Platoon, 1944");
        DrawText(t, 10, 20, -1, 0, 0, 0, 0);
        t.AssignCString("Small face (1): ammunition 42 HE / 17 AP, morale steady");
        DrawText(t, 10, 40, -1, 1, 0, 0, 0);
        t.AssignCString("Fixed face (2): 0123456789 ABCDEFGH abcdefgh");
        DrawText(t, 10, 60, -1, 2, 0, 0, 0);
        t.AssignCString("Centred, shadowed");
        DrawTextShadowed(t, Width() / 2, 88, 0, 0, 255, 255, 255, 100, 0, 0, true);
        t.AssignCString("Right-aligned in face 1");
        DrawText(t, Width() - 10, 108, 1, 1, 0, 0, 120);
        t.AssignCString("W\xe9rme, Gr\xfc\xdf"
                        "e, \x80 5, \x93quoted\x94");
        DrawText(t, 10, 108, -1, 2, 60, 60, 60);
    }
};

} // namespace

void BuildPaneDemo(Pane* root)
{
    const Application& app = *gApplication;
    auto* backdrop = new Pane;
    backdrop->Place(root, 0, 0, 0, 0);
    backdrop->SetColour(app.MakePixel(56, 64, 40));

    auto* panel = new Pane;
    panel->Place(backdrop, -1, -1, 520, 300);
    panel->SetColour(app.MakePixel(40, 40, 30));

    auto* inner = new Pane;
    inner->Place(panel, 2, 2, 516, 296);
    inner->SetColour(app.MakePixel(220, 220, 194));

    auto* title = new DemoLabel("Pane demo: three faces on the 2-D path", 0, 0);
    title->Place(inner, 0, 0, 0, 22);
    title->SetColour(app.MakePixel(170, 180, 140));

    auto* sampler = new DemoSampler;
    sampler->Place(inner, 8, 30, 500, 120);
    sampler->SetColour(app.MakePixel(245, 245, 230));

    const char* names[] = {"ACCEPT", "SKIP", "Cancel"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new DemoButton(names[i]);
        button->Place(inner, 30 + i * 160, 170, 130, 25);
    }

    auto* note = new DemoLabel("Small face, left: hover and click the buttons", 1, -1);
    note->Place(inner, 8, 215, 500, 18);
    note->SetColour(app.MakePixel(220, 220, 194));
    auto* mono = new DemoLabel("fixed, right-aligned 12345", 2, 1);
    mono->Place(inner, 8, 240, 500, 18);
    mono->SetColour(app.MakePixel(200, 210, 230));
}

void PaneDemoClient::OnDisplayReady()
{
    if (gApplication && gApplication->RootPane())
        BuildPaneDemo(gApplication->RootPane());
}
