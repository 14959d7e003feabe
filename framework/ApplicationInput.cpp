// Input routing: what the machine reports becomes calls on panes and on the client. Clicks go to
// the pane under the cursor in the front window, typed characters to the default button (Enter),
// the focused text field or the client, arrow keys to the client.
#include "framework/Application.h"
#include "framework/Pane.h"
#include "platform/Events.h"

// Sorts one platform event at a time by kind and passes it to a handler, which works on state
// shared by all of them. A press raises its button's flag here and goes to DispatchMouseDown;
// while trackingPane_ is set, moves go to that pane, and the matching release ends the tracking.
// Text fields and default buttons sit in registration lists, and typing reaches those that suit
// the front window. Where a case sets defaultProcedure_, EventStep skips idling, focus repair and
// drawing for that step.
uint8_t gLeftButtonDown = 0;
uint8_t gRightButtonDown = 0;

namespace {

// Keeps the delivering-input flag up while a pane or the client takes an event.
class Delivering {
  public:
    explicit Delivering(uint8_t& flag) : flag_(flag) { flag_ = 1; }
    // Runs on every way out of the scope, so the early returns in HandleChar need no clearing of
    // their own.
    ~Delivering() { flag_ = 0; }

  private:
    uint8_t& flag_;
};

// The characters whose keypad key is told apart from the main keyboard's.
bool HasKeypadKey(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == '*' || c == '+' || c == '-' || c == '.' || c == '/';
}

// Returns 0 for any key that is not an arrow; HandleEvent relies on that to tell the two apart.
int32_t ArrowCode(platform::Key key)
{
    switch (key) {
    case platform::Key::Left:
        return 1;
    case platform::Key::Right:
        return 2;
    case platform::Key::Up:
        return 3;
    case platform::Key::Down:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool Application::ApplicationMade() const
{
    return rootPane_ != nullptr && windowStack_ != nullptr;
}

void Application::HandleEvent(const platform::Event& event)
{
    using platform::EventKind;
    using platform::MouseButton;
    switch (event.kind) {
    case EventKind::CloseRequest:
        // Nothing quits without the client's say: it asks the player. With no client there is
        // no one to ask.
        if (client_) {
            Delivering d(deliveringInput_);
            client_->HandleCommand(kQuitQuestionCommand);
        } else {
            Quit();
        }
        return;
    case EventKind::EndRequest:
        // The system, not the player, ends the program: nobody is there to answer a question.
        Quit();
        return;
    case EventKind::Activate:
        HandleActivate(true);
        return;
    case EventKind::Deactivate:
        HandleActivate(false);
        return;
    case EventKind::Expose:
        if (rootPane_)
            rootPane_->Invalidate();
        return;
    case EventKind::KeyDown: {
        const int32_t code = ArrowCode(event.key);
        // An arrow counts only while active, with gGameNotStarted clear and a client present;
        // otherwise it is treated like any other key.
        if (active_ && !gGameNotStarted && client_ && code != 0) {
            Delivering d(deliveringInput_);
            client_->HandleKey(static_cast<uint8_t>(code), 0, 0);
            return;
        }
        defaultProcedure_ = 1;
        return;
    }
    case EventKind::Char:
        if (!active_ || gGameNotStarted)
            return;
        // Alt bypasses the default button and the focused field. The client gets the same
        // arguments as for a keypad key: Alt with '5' arrives as HandleKey('5', 1, 0).
        if (event.alt) {
            if (client_) {
                Delivering d(deliveringInput_);
                client_->HandleKey(event.character, 1, 0);
            }
            return;
        }
        HandleChar(event.character, event.keypad && HasKeypadKey(event.character));
        return;
    case EventKind::MouseDown:
        // One button at a time: a right press while the left is held is not dispatched and leaves
        // its flag at 0, so its release is dropped later and the left button's tracking goes on
        // undisturbed.
        if (rootPane_ && !gLeftButtonDown && !gRightButtonDown &&
            (event.button == MouseButton::Left || event.button == MouseButton::Right)) {
            const bool right = event.button == MouseButton::Right;
            HandleButtonDown(event.x, event.y, right, !right && event.doubleClick, event.shift,
                             event.control);
            return;
        }
        defaultProcedure_ = 1;
        return;
    case EventKind::MouseUp:
        if (event.button == MouseButton::Left || event.button == MouseButton::Right) {
            HandleButtonUp(event.x, event.y, event.button == MouseButton::Right);
            return;
        }
        defaultProcedure_ = 1;
        return;
    case EventKind::MouseMove:
        if (active_ && rootPane_) {
            HandleMouseMove(event.x, event.y);
            return;
        }
        defaultProcedure_ = 1;
        return;
    default:
        defaultProcedure_ = 1;
        return;
    }
}

void Application::HandleActivate(bool activating)
{
    if (!ApplicationMade())
        return;
    if (activating) {
        // A repeated activation stops here, so the client hears OnActivate once per change of
        // state.
        if (active_)
            return;
        SetGamma(gamma_, 1.0f);
        RestoreSurfaces();
        RefreshScreen(false);
        if (client_)
            client_->OnActivate();
        platform::ShowSystemCursor(true);
        active_ = 1;
    } else {
        // The client is told while active_ is still 1, and not at all when quitting or already
        // inactive.
        if (!quitFlag_ && client_ && active_)
            client_->OnDeactivate();
        // From here TakeEvent waits without a time limit and DrawFrame returns at once.
        active_ = 0;
    }
}

void Application::HandleChar(uint8_t c, bool keypad)
{
    if (!client_)
        return;
    Delivering d(deliveringInput_);
    // With no usable default button, Enter carries on below as an ordinary character for the field
    // or the client.
    if (c == 13) {
        if (Pane* button = DefaultButton()) {
            button->Press(false);
            return;
        }
    }
    // Character 27 passes the focused field by, so the client can still react to it during text
    // entry; 9 moves the focus instead of being typed.
    if (focusedField_ && c != 27) {
        if (c == 9) {
            FocusNextField();
        } else {
            focusedField_->TypeChar(c);
            // Lets DrainTyping take the next waiting character before a frame is drawn; it stops
            // once a round leaves this at 0.
            keyDrain_ = 1;
        }
        return;
    }
    client_->HandleKey(c, keypad ? 1 : 0, 0);
}

void Application::HandleButtonDown(int32_t x, int32_t y, bool right, bool doubleClick, bool shift,
                                   bool control)
{
    Delivering d(deliveringInput_);
    uint8_t& tracked = right ? gRightButtonDown : gLeftButtonDown;
    Pane* front = FrontWindow();
    if (front && front->ContainsPoint(x, y)) {
        tracked = 1;
        front->DispatchMouseDown(x, y, doubleClick, shift, control);
        // In a front window the right-button call is made only if the dispatch left the window
        // itself tracking, not one of its children. Without a front window, whichever pane tracks
        // gets it.
        if (right && trackingPane_ == front)
            front->RightMouseDown(x, y);
    } else if (front) {
        // The button's flag stays 0 here, so the release of a click outside the front window is
        // not delivered to a pane.
        front->ClickOutside();
    } else {
        tracked = 1;
        rootPane_->DispatchMouseDown(x, y, doubleClick, shift, control);
        if (right && trackingPane_)
            trackingPane_->RightMouseDown(x, y);
    }
}

void Application::HandleButtonUp(int32_t x, int32_t y, bool right)
{
    const bool mine = right ? gRightButtonDown : gLeftButtonDown;
    const bool other = right ? gLeftButtonDown : gRightButtonDown;
    // The button is up before the release is delivered: a release that opens a window with its
    // own loop (the file chooser) must leave that window's clicks free to come.
    (right ? gRightButtonDown : gLeftButtonDown) = 0;
    // A release counts only if its own press was recorded and the other button is up.
    if (trackingPane_ && mine && !other) {
        Pane* pane = trackingPane_;
        // Cleared before MouseUp, since the call may run a loop of its own or delete the pane;
        // neither trackingPane_ nor the local pointer is used afterwards.
        trackingPane_ = nullptr;
        Delivering d(deliveringInput_);
        pane->MouseUp(x, y, right);
    }
}

void Application::HandleMouseMove(int32_t x, int32_t y)
{
    // Tested again because EventStep also calls this directly, without an event, while a pane
    // tracks a resting mouse.
    if (!active_ || !rootPane_)
        return;
    // The tracking pane gets moves even when the pointer has left it; the third argument tells it
    // whether the pointer is inside. Other panes see no hover until the release.
    if (trackingPane_) {
        int32_t lx = x, ly = y;
        trackingPane_->GlobalToLocal(lx, ly);
        trackingPane_->MouseStillDown(lx, ly, trackingPane_->ContainsLocalPoint(lx, ly), false);
        return;
    }
    Pane* front = FrontWindow();
    (front ? front : rootPane_)->DispatchMouseOver(x, y);
}

// ---- Text fields

void Application::RegisterTextField(Pane* field, bool add)
{
    if (!textFields_ || !field)
        return;
    if (add) {
        // A field is listed once, however often it registers, so the focus walk meets it once per
        // round.
        if (!textFields_->Contains(field))
            textFields_->Append(field);
        return;
    }
    textFields_->Remove(field, false);
    // Focus must not outlive the registration; UpdateTextFocus picks another field on a later
    // step.
    if (focusedField_ == field)
        focusedField_ = nullptr;
}

// Null takes the focus away altogether. Nothing is redrawn here; MoveFocusTo and UpdateTextFocus
// invalidate the fields concerned.
void Application::SetFocusField(Pane* field)
{
    if (focusedField_)
        focusedField_->SetTextFocus(false);
    focusedField_ = field;
    if (field)
        field->SetTextFocus(true);
}

void Application::MoveFocusTo(Pane* field)
{
    if (!field || field == focusedField_ || !IsFieldUsable(field))
        return;
    Pane* old = focusedField_;
    SetFocusField(field);
    if (old)
        old->Invalidate();
    field->Invalidate();
}

void Application::FocusNextField()
{
    if (!textFields_ || !focusedField_)
        return;
    auto* next = static_cast<Pane*>(textFields_->Neighbour(focusedField_, true, true));
    if (next)
        MoveFocusTo(next);
}

bool Application::IsFieldUsable(const Pane* field) const
{
    if (!field || !textFields_ || !textFields_->Contains(field))
        return false;
    if (!field->IsVisible() || !field->IsEnabled())
        return false;
    const Pane* front = FrontWindow();
    // With a front window, only fields inside it can hold the focus; without one, any visible and
    // enabled registered field can.
    return !front || front->HasDescendant(field);
}

// Called from EventStep after idling, so that focus follows windows that opened or closed and
// fields that were hidden or disabled.
void Application::UpdateTextFocus()
{
    if (popupMenuOpen_ || !textFields_)
        return;
    if (!focusedField_ && textFields_->Count() == 0)
        return;
    Pane* before = focusedField_;
    // The first field is only a starting point and may itself be unusable; the walk below then
    // moves on from it.
    if (!focusedField_)
        SetFocusField(static_cast<Pane*>(textFields_->GetAt(0)));
    Pane* start = focusedField_;
    if (start && !IsFieldUsable(start)) {
        Pane* field = start;
        // With fields A, B and C, focus on a hidden A and B disabled, the walk passes B and stops
        // at C. If none is usable it comes back to A and the focus becomes null.
        for (;;) {
            field = static_cast<Pane*>(textFields_->Neighbour(field, true, true));
            if (!field || field == start) {
                SetFocusField(nullptr);
                break;
            }
            SetFocusField(field);
            if (IsFieldUsable(field))
                break;
        }
    }
    // Compares with the focus on entry, so a step that tries fields and ends where it began causes
    // no redraw. The old field is touched only if still registered.
    if (focusedField_ != before) {
        if (before && textFields_->Contains(before))
            before->Invalidate();
        if (focusedField_)
            focusedField_->Invalidate();
    }
}

// ---- Default buttons

void Application::RegisterDefaultButton(Pane* button)
{
    // The newest goes first, so DefaultButton prefers it to an older button that is usable too.
    if (defaultButtons_ && button)
        defaultButtons_->InsertAt(button, 0);
}

void Application::UnregisterDefaultButton(Pane* button)
{
    if (defaultButtons_)
        defaultButtons_->Remove(button, false);
}

// Hidden or disabled buttons, and those outside the front window, are passed over, so Enter cannot
// press a button behind a dialog.
Pane* Application::DefaultButton() const
{
    if (!defaultButtons_)
        return nullptr;
    const Pane* front = FrontWindow();
    for (int i = 0; i < defaultButtons_->Count(); ++i) {
        auto* button = static_cast<Pane*>(defaultButtons_->GetAt(i));
        if (button->IsVisible() && button->IsEnabled() && (!front || front->HasDescendant(button)))
            return button;
    }
    return nullptr;
}
