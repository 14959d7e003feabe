/*
 * Covers the pane tree: placing, child lists, finding the pane under a point, idle calls,
 * deletion, and drawing with its redraw queue. Tests build small trees, mostly under the root
 * pane, drive them with EventStep, Pump, Idle or DrawFrame, and read the result from bounds,
 * counts, global pointers or pixels of the frame. Several draw once first to empty the queue, so
 * that what is queued afterwards comes from the step under test. TiledPaneTest also swaps the
 * program folder for one with a generated picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/Folders.h"
#include "framework/PicturePane.h"
#include "framework/TextureCache.h"
#include "framework/Timing.h"
#include "support/AppFixture.h"
#include "support/BmpWriter.h"
#include "support/TempDir.h"

namespace {

// Counts its idle calls, which is enough to show whether and how often the walk reached it.
class CountingPane : public Pane {
  public:
    void Idle() override { ++idles; }
    int idles = 0;
};

// Its idle asks for a sibling to be deleted, as a closing window would.
class DeletingPane : public Pane {
  public:
    void Idle() override
    {
        // True means the application has taken over the deletion until the walk ends; false leaves
        // it to the caller. Deleting after a true would free the pane twice.
        if (victim && !gApplication->DeferDeleteDuringIdle(victim))
            delete victim;
        deferred = gApplication->IsInIdle();
        // Forgotten at once, so a later idle call cannot ask for a pane that is gone.
        victim = nullptr;
    }
    Pane* victim = nullptr;
    bool deferred = false;
};

class HoverPane : public Pane {
  public:
    // Keeps the last position in the pane's own coordinates, and the number of calls, so a test
    // can check both the conversion and that one move gives one call.
    void MouseOver(int32_t x, int32_t y) override
    {
        ++overs;
        lastX = x;
        lastY = y;
    }
    void MouseLeave() override { ++leaves; }
    int overs = 0, leaves = 0;
    int32_t lastX = 0, lastY = 0;
};

} // namespace

using PaneTest = AppFixture;

TEST_F(PaneTest, PlaceCases)
{
    Pane* parent = MakePane(nullptr, 100, 50, 400, 300);
    struct Case {
        int x, y, w, h;
        Rect expected;
    };
    // Positions count from the parent's corner at (100, 50) and the results are screen
    // coordinates, so x 10 becomes 110. For the centred 101 by 51 pane, (400 - 101) / 2 is 149 and
    // (300 - 51) / 2 is 124, which gives 249 and 174.
    const Case cases[] = {
        {10, 20, 30, 40, {110, 70, 140, 110}},
        {0, 0, 0, 0, {100, 50, 500, 350}},          // sizes below 1 take the parent's
        {-1, 5, 0, 10, {100, 55, 500, 65}},         // width 0 and x -1 fill the width at the left
        {-1, -1, 100, 50, {250, 175, 350, 225}},    // centred both ways
        {-1, -1, 101, 51, {249, 174, 350, 225}},    // centring truncates toward zero
        {350, 250, 100, 100, {450, 300, 500, 350}}, // cut by the parent
        {500, 400, 10, 10, {500, 350, 500, 350}},   // entirely outside: empty
    };
    for (const Case& c : cases) {
        Pane* p = MakePane(parent, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p->GetBounds(), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(p->Parent(), parent);
    }
    // A pane that was cut down to nothing is still a child like the others.
    EXPECT_EQ(parent->ChildCount(), 7);
}

// Placing appends without searching the new parent's list: a pane moved to and fro, placed again
// in its own parent and sent to the root must still be in exactly one list, once.
TEST_F(PaneTest, APaneMovedBetweenParentsIsInOneListOnce)
{
    Pane* a = MakePane(nullptr, 0, 0, 100, 100);
    Pane* b = MakePane(nullptr, 100, 0, 100, 100);
    Pane* child = MakePane(a, 0, 0, 10, 10);
    // Counts how often the child appears and not just whether it does, so a double entry shows as
    // 2.
    auto count = [child](const Pane* parent) {
        int n = 0;
        for (int i = 0; i < parent->ChildCount(); ++i)
            n += parent->ChildAt(i) == child ? 1 : 0;
        return n;
    };
    // Placing a pane again under the parent it already has must move its entry, not add one.
    child->Place(a, 5, 5, 10, 10);
    EXPECT_EQ(count(a), 1);
    child->Place(b, 0, 0, 10, 10);
    EXPECT_EQ(count(a), 0);
    EXPECT_EQ(count(b), 1);
    child->Place(a, 0, 0, 10, 10);
    child->Place(a, 1, 1, 10, 10);
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(b), 0);
    // A null parent stands for the root pane once the application has one.
    child->Place(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(count(a), 0);
    EXPECT_EQ(count(app().RootPane()), 1);
    EXPECT_EQ(child->Parent(), app().RootPane());
}

TEST_F(PaneTest, PlacedBeforeTheRootExistsCoversTheScreen)
{
    Application* saved = gApplication; // as before the Application has made its root
    // With no application there is no root to fall back on, so the requested position and size
    // give way to the whole screen.
    gApplication = nullptr;
    Pane lonely;
    lonely.Place(nullptr, 10, 10, 20, 20);
    EXPECT_EQ(lonely.Parent(), nullptr);
    EXPECT_EQ(lonely.GetBounds(), (Rect{0, 0, platform::ScreenWidth(), platform::ScreenHeight()}));
    // Put back before the local pane is destroyed and before the fixture takes the application
    // down.
    gApplication = saved;
}

TEST_F(PaneTest, LastChildIsOnTopAndFoundFirst)
{
    Pane* a = MakePane(nullptr, 0, 0, 100, 100);
    Pane* b = MakePane(nullptr, 50, 50, 100, 100);
    // The panes overlap from 50 to 100, so (60, 60) lies in both and the later one wins, while
    // (10, 10) lies in the first alone.
    EXPECT_EQ(app().RootPane()->FindChildAt(60, 60), b);
    EXPECT_EQ(app().RootPane()->FindChildAt(10, 10), a);
    b->SetVisible(false);
    // Hidden panes are skipped by the search, which then finds the pane behind.
    EXPECT_EQ(app().RootPane()->FindChildAt(60, 60), a);
}

TEST_F(PaneTest, HidingUnderAHiddenParentQueuesNothing)
{
    Pane* parent = MakePane(nullptr, 0, 0, 100, 100);
    Pane* child = MakePane(parent, 0, 0, 10, 10);
    parent->SetVisible(false);
    // Hiding the parent may itself queue a redraw, so the queue is emptied and checked before the
    // child is hidden.
    app().DrawFrame();
    ASSERT_EQ(app().RedrawQueueCount(), 0);
    child->SetVisible(false);
    EXPECT_EQ(app().RedrawQueueCount(), 0);
}

TEST_F(PaneTest, IdleIntervalZeroIdlesEveryStepAndMinusOneNever)
{
    StartWith(new RecordingClient);
    auto* every = new CountingPane;
    every->Place(nullptr, 0, 0, 10, 10);
    every->SetIdleInterval(0);
    // Gets no interval of its own, so it also shows that a new pane does not idle until asked to.
    auto* never = new CountingPane;
    never->Place(nullptr, 20, 0, 10, 10);
    auto* hidden = new CountingPane;
    hidden->Place(nullptr, 40, 0, 10, 10);
    hidden->SetIdleInterval(0);
    hidden->SetVisible(false);
    hidden->SetEnabled(false);
    for (int i = 0; i < 5; ++i)
        app().EventStep();
    EXPECT_EQ(every->idles, 5);
    EXPECT_EQ(never->idles, 0);
    EXPECT_EQ(hidden->idles, 5); // hidden and disabled panes idle too
    // A pane with interval 0 is due at every moment, so the loop may not sleep at all.
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount()), 0u);
}

TEST_F(PaneTest, IdleStepWaitsOnlyUntilTheNextPaneIsDue)
{
    StartWith(new RecordingClient);
    app().EventStep();
    auto* slow = new CountingPane;
    slow->Place(nullptr, 0, 0, 10, 10);
    slow->SetIdleInterval(20);
    app().EventStep(); // draws the new pane, idles it at once
    ASSERT_EQ(app().RedrawQueueCount(), 0);
    const uint32_t wait = app().IdleWaitMilliseconds(TickCount());
    // Some of the 20 milliseconds may have passed since the idle call, so only the upper limit can
    // be checked.
    EXPECT_LE(wait, 20u);
    slow->SetIdleInterval(-1);
    // With no pane due at any time, the wait falls back to the longest one allowed.
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount()), Application::kLongestIdleWait);
    slow->Invalidate();
    EXPECT_EQ(app().IdleWaitMilliseconds(TickCount()), 0u);
}

TEST_F(PaneTest, NothingIsDeletedDuringTheIdleWalk)
{
    auto* deleter = new DeletingPane;
    // Placed before its victim and idled in the same pass, so the request comes while the walk
    // over their shared parent is under way.
    deleter->Place(nullptr, 0, 0, 10, 10);
    deleter->SetIdleInterval(0);
    auto* victim = new CountingPane;
    victim->Place(nullptr, 20, 0, 10, 10);
    victim->SetIdleInterval(0);
    deleter->victim = victim;
    const int before = app().RootPane()->ChildCount();
    app().Idle();
    EXPECT_TRUE(deleter->deferred);
    EXPECT_EQ(app().RootPane()->ChildCount(), before - 1); // deleted after the walk
    EXPECT_FALSE(app().IsInIdle());
    // Outside the pass the caller deletes at once.
    Pane loose;
    // The pane is a local, so the false matters: had the application accepted it, it would later
    // delete an object that was never allocated with new.
    EXPECT_FALSE(app().DeferDeleteDuringIdle(&loose));
}

TEST_F(PaneTest, DeletedHoverPaneIsCleared)
{
    StartWith(new RecordingClient);
    auto* hover = new HoverPane;
    hover->Place(nullptr, 100, 100, 50, 50);
    Move(110, 120);
    Pump();
    EXPECT_EQ(gHoverPane, hover);
    EXPECT_EQ(hover->overs, 1);
    // (110, 120) less the pane's corner at (100, 100).
    EXPECT_EQ(hover->lastX, 10);
    EXPECT_EQ(hover->lastY, 20);
    delete hover;
    // The pane's destructor has to clear the global pointer; otherwise the next move would call
    // MouseLeave on freed memory.
    EXPECT_EQ(gHoverPane, nullptr);
    Move(300, 300); // no MouseLeave to the deleted pane
    Pump();
    // With nothing else under the mouse, the root pane counts as hovered.
    EXPECT_EQ(gHoverPane, app().RootPane());
}

TEST_F(PaneTest, DeletedTrackingPaneIsCleared)
{
    StartWith(new RecordingClient);
    Pane* tracker = MakePane(nullptr, 0, 0, 50, 50);
    tracker->TakeMouse();
    Press(10, 10);
    Pump();
    ASSERT_EQ(app().TrackingPane(), tracker);
    // Deleted between press and release, while the application still holds it as the tracking
    // pane.
    delete tracker;
    EXPECT_EQ(app().TrackingPane(), nullptr);
    Release(10, 10);
    Pump();
    // The release has no pane to go to but must still clear the button state.
    EXPECT_EQ(gLeftButtonDown, 0);
}

TEST_F(PaneTest, DrawTextClampsIntoThePane)
{
    StartWith(new RecordingClient);
    Pane* pane = MakePane(nullptr, 100, 100, 200, 30);
    app().DrawFrame();
    PString255 text("Wg");
    platform::Surface565& f = app().Frame();
    // Both coordinates lie far outside on purpose: x is left of the pane and the baseline far
    // below it.
    pane->DrawText(text, -50, 500, -1, 0, 255, 255, 255);
    // Clamped to x 0 and baseline 30 - 4: white lands inside the pane's rectangle.
    bool inside = false;
    for (int y = 100; y < 130; ++y)
        for (int x = 100; x < 115; ++x)
            inside = inside || f.Row(y)[x] != 0;
    EXPECT_TRUE(inside);
    // Without the clamp, x -50 would start the text at screen column 50. Row 120 left of the pane
    // must therefore stay black.
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ(f.Row(120)[x], 0) << x;
}

TEST_F(PaneTest, TextWidthOfNullIsZeroAndFontsDiffer)
{
    EXPECT_EQ(TextWidth(nullptr, 0), 0);
    PString255 text("iiiiiiiiii");
    const int32_t fixed = TextWidth(&text, 2);
    const int32_t prop = TextWidth(&text, 1);
    // Ten characters of 7 pixels. The ten wide letters below must give the same 70, which the
    // proportional face could not do for both strings.
    EXPECT_EQ(fixed, 70); // the fixed face is 7 pixels a character
    EXPECT_GT(fixed, prop);
    PString255 wide("WWWWWWWWWW");
    EXPECT_EQ(TextWidth(&wide, 2), fixed);
}

namespace {

// A program folder with a 64 by 64 picture of one colour.
class TiledPaneTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Program folder settings are shared by the whole test program, so the old one is kept and
        // put back in TearDown.
        saved_ = ProgramFolder();
        SetProgramFolder(dir_.Path());
        // Picture 500 is looked up by number in this folder below the program folder, so both must
        // be in place before a pane asks for it.
        std::filesystem::create_directories(dir_.Path() / "Demo Data" / "BMP");
        WriteWholeFile((dir_.Path() / "Demo Data" / "BMP" / "500.bmp").string(),
                       MakeBmp24(64, 64, std::vector<uint32_t>(64 * 64, 0x00FF00)));
    }
    void TearDown() override
    {
        // The application goes first, while the picture folder is still the current one.
        AppFixture::TearDown();
        SetProgramFolder(saved_);
    }
    TempDir dir_;
    std::filesystem::path saved_;
};

} // namespace

TEST_F(TiledPaneTest, A130PixelPaneDrawsTwoColumnsOrThreeRoundingUp)
{
    const uint16_t green = platform::PackRgb565(0, 255, 0);
    auto* tiled = new TiledPicturePane;
    // 130 / 64 is 2 with 2 pixels left over. With false the rest is dropped, so the tiles end at
    // column 127 and column 128 keeps the background.
    tiled->SetPicture(nullptr, 0, 0, 130, 64, 500, false);
    EXPECT_EQ(tiled->Columns(), 2);
    EXPECT_EQ(tiled->Rows(), 1);
    app().DrawFrame();
    platform::Surface565& f = app().Frame();
    EXPECT_EQ(f.Row(10)[0], green);
    EXPECT_EQ(f.Row(10)[127], green);
    EXPECT_NE(f.Row(10)[128], green);

    auto* rounded = new TiledPicturePane;
    // With true the rest gets a tile of its own: three columns make 192 pixels, more than the 130
    // asked for, so green reaches column 191.
    rounded->SetPicture(nullptr, 0, 100, 130, 64, 500, true);
    EXPECT_EQ(rounded->Columns(), 3);
    app().DrawFrame();
    EXPECT_EQ(f.Row(110)[128], green);
    EXPECT_EQ(f.Row(110)[191], green);
}

TEST_F(TiledPaneTest, PicturePaneTakesThePictureSize)
{
    auto* pane = new PicturePane;
    pane->SetPicture(nullptr, 10, 20, 500);
    // No size is passed in: 10 + 64 and 20 + 64 come from the picture file.
    EXPECT_EQ(pane->GetBounds(), (Rect{10, 20, 74, 84}));
    app().DrawFrame();
    EXPECT_EQ(app().Frame().Row(20)[10], platform::PackRgb565(0, 255, 0));
}

TEST_F(PaneTest, ChildrenDrawOverTheirParentAndTheLastOnTop)
{
    const uint16_t red = app().MakePixel(255, 0, 0), blue = app().MakePixel(0, 0, 255),
                   green = app().MakePixel(0, 255, 0);
    Pane* parent = MakePane(nullptr, 0, 0, 100, 100);
    parent->SetColour(red);
    Pane* first = MakePane(parent, 10, 10, 30, 30);
    first->SetColour(blue);
    Pane* second = MakePane(parent, 20, 20, 30, 30);
    second->SetColour(green);
    app().DrawFrame();
    const platform::Surface565& f = app().Frame();
    // The three points are chosen by cover: (5, 5) has only the parent, (15, 15) the first child
    // as well, and (25, 25) both children, where the later one must win.
    EXPECT_EQ(f.Row(5)[5], red);
    EXPECT_EQ(f.Row(15)[15], blue);
    EXPECT_EQ(f.Row(25)[25], green);
    // A transparent pane leaves what is under it.
    second->SetTransparent(true);
    // The green pixels are still in the frame, so the parent has to be drawn again to cover them.
    // (45, 45) lies under the second child alone and shows the parent's red.
    parent->Invalidate();
    app().DrawFrame();
    EXPECT_EQ(f.Row(45)[45], red);
}

TEST_F(PaneTest, DeleteChildrenEmptiesAndRedraws)
{
    Pane* parent = MakePane(nullptr, 0, 0, 100, 100);
    Pane* child = MakePane(parent, 0, 0, 10, 10);
    // A grandchild, so the deletion has to go down more than one level.
    MakePane(child, 0, 0, 5, 5);
    // Empties the queue, so that finding the parent in it later is the work of DeleteChildren.
    app().DrawFrame();
    parent->DeleteChildren();
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_FALSE(parent->HasDescendant(nullptr));
    EXPECT_TRUE(app().IsQueuedForRedraw(parent));
}

TEST_F(PaneTest, ClickAwayWindowSendsItsCommandAndGoes)
{
    auto* client = new RecordingClient;
    StartWith(client);
    auto* menu = new ClickAwayWindow;
    menu->Open(nullptr, 100, 100, 50, 50);
    menu->SetCommand(0); // ignored
    // The window must not be used after Pump, because the click that sends the command also
    // deletes it.
    menu->SetCommand(66);
    ASSERT_EQ(app().FrontWindow(), menu);
    const unsigned beeps = platform::BeepCount();
    Click(10, 10); // outside
    Pump();
    ASSERT_EQ(client->commands.size(), 1u);
    EXPECT_EQ(client->commands[0], 66);
    EXPECT_EQ(app().FrontWindow(), nullptr);
    // Unlike a click outside a modal window, this one is meant for the window, so there is no
    // beep.
    EXPECT_EQ(platform::BeepCount(), beeps);

    auto* quiet = new ClickAwayWindow;
    quiet->Open(nullptr, 100, 100, 50, 50);
    Click(110, 110); // inside, no command
    Pump();
    // The count stays at 1: closing without a command sends nothing.
    EXPECT_EQ(client->commands.size(), 1u);
    EXPECT_EQ(app().FrontWindow(), nullptr);
}

TEST_F(PaneTest, TheStepWaitsOnlyWhenNothingNeedsItToRun)
{
    StartWith(new RecordingClient);
    app().EventStep();
    // One fixed time serves all the checks, so a change in the wait comes from the state being set
    // and not from the clock.
    const uint32_t now = TickCount();
    ASSERT_EQ(app().IdleWaitMilliseconds(now), Application::kLongestIdleWait);

    // Each reason to keep running is set alone and undone before the next: a queued redraw, a
    // captured mouse, 3D drawing and a pending display change. The last check shows that nothing
    // was left behind.
    Pane* pane = MakePane(nullptr, 0, 0, 10, 10); // queued for drawing
    EXPECT_EQ(app().IdleWaitMilliseconds(now), 0u);
    app().DrawFrame();
    app().CaptureMouse(pane);
    EXPECT_EQ(app().IdleWaitMilliseconds(now), 0u);
    app().ReleaseMouse();
    app().SetDrawing3D(true);
    EXPECT_EQ(app().IdleWaitMilliseconds(now), 0u);
    app().SetDrawing3D(false);
    gDisplayChangeRequest = 4;
    EXPECT_EQ(app().IdleWaitMilliseconds(now), 0u);
    // A global that would otherwise stay set for later tests.
    gDisplayChangeRequest = 0;
    EXPECT_EQ(app().IdleWaitMilliseconds(now), Application::kLongestIdleWait);
}

TEST_F(PaneTest, APaneThatRedrawsItselfLeavesThePanesInFrontOfItShown)
{
    const uint16_t grey = app().MakePixel(90, 90, 90), white = app().MakePixel(255, 255, 255),
                   yellow = app().MakePixel(255, 255, 0), blue = app().MakePixel(0, 0, 255);
    // A view redrawn every pass, a dialog over part of it and a pane beside it, and a second view
    // drawn later that overlaps nothing of the first.
    Pane* view = MakePane(nullptr, 0, 0, 100, 100);
    view->SetColour(grey);
    Pane* beside = MakePane(nullptr, 150, 0, 40, 40);
    beside->SetColour(yellow);
    Pane* dialog = MakePane(nullptr, 40, 40, 30, 30);
    dialog->SetColour(white);
    Pane* button = MakePane(dialog, 5, 5, 10, 10);
    button->SetColour(blue);
    app().DrawFrame();
    const platform::Surface565& f = app().Frame();
    // Changed without Invalidate, so the screen keeps yellow until something draws the pane again.
    // Grey at (155, 5) would betray a needless redraw.
    beside->SetColour(grey);
    for (int frame = 0; frame < 3; ++frame) {
        // Queued before the view, the dialog must still be drawn in front of it.
        if (frame == 1)
            dialog->Invalidate();
        view->Invalidate();
        app().DrawFrame();
        EXPECT_EQ(f.Row(5)[5], grey) << frame;
        // The dialog covers 40 to 70 and its button 45 to 55, so (60, 60) tests the dialog itself
        // and (47, 47) its child.
        EXPECT_EQ(f.Row(60)[60], white) << "the dialog stays in front, frame " << frame;
        EXPECT_EQ(f.Row(47)[47], blue) << "with its children, frame " << frame;
        EXPECT_EQ(f.Row(5)[155], yellow) << "a pane the view does not overlap is not drawn again";
    }
    // The dialog queued alone is drawn alone: the view behind it is not drawn over it.
    dialog->SetColour(yellow);
    // The view is not queued this time, so the new yellow can only come from the dialog's own
    // redraw.
    dialog->Invalidate();
    app().DrawFrame();
    EXPECT_EQ(f.Row(60)[60], yellow);
}
