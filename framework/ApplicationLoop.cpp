// The main loop: one event step after another until quit, each taking at most one event, idling
// the panes and the client, drawing a frame when something changed, and servicing sound.
#include <algorithm>
#include <deque>
#include <vector>

#include "framework/Application.h"
#include "framework/DisplayOnRequest.h"
#include "framework/NetworkService.h"
#include "framework/Pane.h"
#include "framework/PaneWatch.h"
#include "framework/SoundManager.h"
#include "framework/Timing.h"
#include "platform/Events.h"
#include "render/Renderer.h"

int32_t gDisplayChangeRequest = 0;
NetworkService gNetworkService;
bool (*gDisplayDrawsOnRequest)() = nullptr;

namespace {

// Where the renderer last drew the cursor: a cursor that moved needs a frame of its own.
int32_t gCursorDrawnX = -1, gCursorDrawnY = -1;

bool Overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The panes a plain-display frame draws, in the order the tree stacks them: each queued pane, and
// each pane stacked above one drawn before it that it overlaps. A pane that redraws itself would
// otherwise paint over a window, menu or dialog in front of it that nothing asked to redraw.
void CollectRedraws(Pane* pane, const PointerList& queue, std::vector<Pane*>& order)
{
    if (!pane->IsVisible())
        return;
    bool draw = queue.Contains(pane);
    for (size_t i = 0; !draw && i < order.size(); ++i)
        draw = Overlap(pane->GetBounds(), order[i]->GetBounds());
    if (draw) {
        // Its children come with it.
        order.push_back(pane);
        return;
    }
    for (int i = 0; i < pane->ChildCount(); ++i)
        CollectRedraws(pane->ChildAt(i), queue, order);
}

} // namespace

void Application::MainLoop()
{
    mainLoopRunning_ = 1;
    lastFrameTime_ = TickCount();
    platform::ShowSystemCursor(true);
    while (!quitFlag_)
        EventStep();
    mainLoopRunning_ = 0;
}

void Application::TakeEvent(bool& taken, platform::Event& event)
{
    if (!active_) {
        // Minimised: nothing to draw or idle until the desktop gives the window back.
        taken = platform::WaitEvent(event, -1);
    } else {
        const uint32_t wait = IdleWaitMilliseconds(TickCount());
        taken = wait > 0 ? platform::WaitEvent(event, static_cast<int>(wait)) : platform::PollEvent(event);
    }
    // A wake-up only ends the wait; it carries nothing to route.
    if (taken && event.kind == platform::EventKind::WakeUp)
        taken = false;
}

void Application::EventStep()
{
    if (quitFlag_)
        return;
    // The network link drains what arrived before an event is taken.
    if (gNetworkService.step)
        gNetworkService.step();
    // The stream's played halves are refilled before the step can wait for an event; the wait
    // never outlasts the slow sound service, far less than a half plays.
    if (gSoundManager)
        gSoundManager->ServiceStream();

    platform::Event event;
    bool taken = false;
    TakeEvent(taken, event);

    int mx = 0, my = 0;
    platform::GetMousePosition(mx, my);
    cursorX_ = mx;
    cursorY_ = my;
    shiftDown_ = (taken ? event.shift : platform::IsShiftDown()) ? 1 : 0;
    controlDown_ = (taken ? event.control : platform::IsControlDown()) ? 1 : 0;

    if (taken) {
        HandleEvent(event);
    } else if (trackingPane_) {
        // A pane that tracks the mouse keeps getting MouseStillDown while the mouse rests.
        HandleMouseMove(cursorX_, cursorY_);
    }

    if (taken && event.kind == platform::EventKind::Char && focusedField_)
        DrainTyping();

    if (taken && defaultProcedure_) {
        defaultProcedure_ = 0;
    } else {
        UpdateEdgeScroll(cursorX_, cursorY_);
        Idle();
        UpdateTextFocus();
        // At most one frame per refresh of the display; what was invalidated in between is drawn
        // at the next pulse.
        const uint32_t now = TickCount();
        if (WantsPulse() && (!IsFramePaced() || now - lastPulse_ >= frameInterval_)) {
            lastPulse_ = now;
            if (WantsFrame())
                DrawFrame();
        }
    }
    SoundService();
}

void Application::DrainTyping()
{
    // Fast typing reaches the field without a frame drawn between the characters.
    for (int round = 0; round < 5 && keyDrain_; ++round) {
        keyDrain_ = 0;
        platform::Event next;
        if (!platform::PollEvent(next))
            break;
        if (next.kind != platform::EventKind::Char) {
            platform::PutBackEvent(next);
            break;
        }
        shiftDown_ = next.shift ? 1 : 0;
        controlDown_ = next.control ? 1 : 0;
        HandleEvent(next);
    }
}

bool Application::WantsFrame() const
{
    // The display test's screen changes only when a pane says so; the battle's scene moves by
    // itself unless its client says when.
    if (redrawQueue_.Count() > 0)
        return true;
    if (!drawing3D_ || (gGameNotStarted && !softwareCursor_))
        return false;
    if (!gGameNotStarted && gDisplayDrawsOnRequest && gDisplayDrawsOnRequest())
        return softwareCursor_ && (cursorX_ != gCursorDrawnX || cursorY_ != gCursorDrawnY);
    return true;
}

bool Application::WantsPulse() const
{
    return WantsFrame() || trackingPane_ || (rootPane_ && rootPane_->IdlesEveryStep());
}

uint32_t Application::IdleWaitMilliseconds(uint32_t now) const
{
    if (gDisplayChangeRequest > 0 || quitFlag_)
        return 0;
    uint32_t wait = kLongestIdleWait;
    if (WantsPulse()) {
        if (!IsFramePaced())
            return 0;
        const uint32_t since = now - lastPulse_;
        wait = since >= frameInterval_ ? 0 : frameInterval_ - since;
    }
    if (rootPane_)
        wait = rootPane_->MillisecondsToNextIdle(now, wait);
    if (gSoundManager) {
        const uint32_t since = now - lastSlowSound_;
        wait = std::min(wait, since >= kSlowSoundInterval ? 0u : kSlowSoundInterval - since);
    }
    return wait;
}

void Application::UpdateEdgeScroll(int32_t x, int32_t y)
{
    cursorX_ = x;
    cursorY_ = y;
    if (!active_) {
        edgeScrollX_ = 0;
        edgeScrollY_ = 0;
        return;
    }
    // A cursor drawn by the renderer cannot reach the last pixels, so the edges are wider.
    const int32_t m = softwareCursor_ ? 2 : 1;
    const int32_t n = softwareCursor_ ? 3 : 1;
    // One pixel beyond the frame is the screen's own edge; further out is the black margin beside
    // a letterboxed frame, where a resting pointer scrolls nothing.
    edgeScrollX_ = x < 1 && x >= -1 ? -1 : (x >= screenWidth_ - m && x <= screenWidth_ ? 1 : 0);
    edgeScrollY_ = y < 1 && y >= -1 ? -1 : (y >= screenHeight_ - n && y <= screenHeight_ ? 1 : 0);
}

void Application::Idle()
{
    deferredDeletes_ = new ObjectList;
    deferredDeletes_->Initialize();
    insideIdle_ = 1;
    if (rootPane_)
        rootPane_->IdleTree(TickCount());
    insideIdle_ = 0;
    // One at a time: a pane's descendants leave the list as it goes.
    while (deferredDeletes_->Count() > 0) {
        RootObject* pane = deferredDeletes_->GetAt(0);
        deferredDeletes_->Remove(pane, false);
        delete pane;
    }
    DeleteAndNull(deferredDeletes_);
    if (client_)
        client_->Idle();
    if (gDisplayChangeRequest > 0) {
        const int32_t request = gDisplayChangeRequest;
        EndDisplayTest((request & 1) != 0, request >= 3);
        gDisplayChangeRequest = 0;
    }
}

bool Application::DeferDeleteDuringIdle(Pane* pane)
{
    if (!insideIdle_ || !deferredDeletes_)
        return false;
    if (!deferredDeletes_->Contains(pane))
        deferredDeletes_->Append(pane);
    return true;
}

bool Application::IsQueuedForRedraw(const Pane* pane) const
{
    return redrawQueue_.Contains(pane);
}

void Application::QueueRedraw(Pane* pane)
{
    if (!pane || redrawQueue_.Contains(pane))
        return;
    for (int i = 0; i < redrawQueue_.Count(); ++i)
        if (static_cast<Pane*>(redrawQueue_.GetAt(i))->HasDescendant(pane))
            return;
    for (int i = redrawQueue_.Count() - 1; i >= 0; --i) {
        RootObject* queued = redrawQueue_.GetAt(i);
        if (pane->HasDescendant(static_cast<Pane*>(queued)))
            redrawQueue_.Remove(queued, false);
    }
    redrawQueue_.Append(pane);
}

void Application::DrawFrame()
{
    if (!active_)
        return;
    if (redrawQueue_.Count() == 0 && !drawing3D_)
        return;
    const uint32_t now = TickCount();
    frameDelta_ = now - lastFrameTime_;
    lastFrameTime_ = now;
    if (frameRateMeterOn_)
        MeasureFrameRate(now);
    ++framesDrawn_;

    if (drawing3D_ && gRenderer) {
        const bool ok = gRenderer->BeginFrame(0);
        if (ok) {
            if (rootPane_)
                rootPane_->DrawTree();
            if (softwareCursor_) {
                gRenderer->DrawCursor(cursorX_, cursorY_);
                gCursorDrawnX = cursorX_;
                gCursorDrawnY = cursorY_;
            }
        }
        if (!gGameNotStarted && client_)
            client_->OnFrame();
        if (ok) {
            gRenderer->EndFrame();
        } else if (rootPane_) {
            // Lost surfaces: the textures come back with the display; everything is drawn anew.
            rootPane_->Invalidate();
        }
    } else {
        std::vector<Pane*> order;
        if (rootPane_)
            CollectRedraws(rootPane_, redrawQueue_, order);
        // A queued pane outside the root's tree is drawn last, as it was queued.
        for (int i = 0; i < redrawQueue_.Count(); ++i) {
            auto* pane = static_cast<Pane*>(redrawQueue_.GetAt(i));
            if (std::find(order.begin(), order.end(), pane) == order.end() && pane->IsVisible())
                order.push_back(pane);
        }
        Rect dirty{32767, 32767, -32767, -32767};
        for (const Pane* pane : order) {
            const Rect& r = pane->GetBounds();
            dirty.left = std::min(dirty.left, r.left);
            dirty.top = std::min(dirty.top, r.top);
            dirty.right = std::max(dirty.right, r.right);
            dirty.bottom = std::max(dirty.bottom, r.bottom);
        }
        frameShown_ = 0;
        // A pane drawn may delete another (a window that closes itself): only live ones are drawn.
        std::deque<PaneWatch> watches;
        for (Pane* pane : order)
            watches.emplace_back(pane);
        for (const PaneWatch& watch : watches) {
            if (Pane* pane = watch.Get())
                pane->DrawTree();
        }
        BlitToScreen(dirty);
        if (!gGameNotStarted && client_)
            client_->OnFrame();
        if (frameShown_)
            platform::Present(frame_.View());
        frameShown_ = 0;
    }
    redrawQueue_.RemoveAll(false);
}

void Application::BlitToScreen(const Rect& rect)
{
    if (!active_ || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // The whole frame goes to the window once, at the end of the frame.
    frameShown_ = 1;
}

void Application::MeasureFrameRate(uint32_t now)
{
    uint32_t* s = frameStamps_;
    const int i = frameRing_;
    if (s[i] > 0) {
        if (now != s[i])
            framesPerSecond_ = 6000.0f / static_cast<float>(now - s[i]);
    } else if (i > 0 && now > s[0]) {
        framesPerSecond_ = static_cast<float>(i) * 1000.0f / static_cast<float>(now - s[0]);
    }
    s[i] = now;
    frameRing_ = i >= 5 ? 0 : i + 1;
}

void Application::RefreshScreen(bool deleteRootChildren)
{
    if (deleteRootChildren && rootPane_)
        rootPane_->DeleteChildren();
    Pane* cover = new Pane;
    cover->Place(nullptr, 0, 0, 0, 0);
    cover->Invalidate();
    DrawFrame();
    DeleteAndNull(cover);
}

void Application::SoundService()
{
    SoundServiceAt(TickCount());
}

void Application::SoundServiceAt(uint32_t now)
{
    if (now - lastSlowSound_ >= kSlowSoundInterval || now < lastSlowSound_) {
        lastSlowSound_ = now;
        ++slowSoundServices_;
        if (gSoundManager)
            gSoundManager->PeriodicUpdate();
    }
    if (gSoundManager)
        gSoundManager->SoundService();
}
