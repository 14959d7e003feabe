/*
 * Feeds mouse, key, activation and close events to the application and checks which pane, field,
 * button or client they reach. Tests queue input with the fixture helpers, InjectEvent or raw
 * machine events, run EventStep or Pump to deliver it, then compare what the small Pane subclasses
 * and the RecordingClient wrote down. Queued input has no effect until a step runs, so the number
 * of steps matters wherever a log is compared between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/MachineEvents.h"
#include "support/AppFixture.h"

namespace {

// Writes down every mouse call it gets.
class MousePane : public Pane {
  public:
    // All calls go into one string, so a single comparison checks their order and number as well
    // as their arguments.
    void MouseDown(int32_t x, int32_t y, bool dbl, bool shift, bool) override
    {
        log += "down(" + std::to_string(x) + "," + std::to_string(y) + (dbl ? ",dbl" : "") +
               (shift ? ",shift" : "") + ")";
    }
    void MouseStillDown(int32_t x, int32_t y, bool inside, bool) override
    {
        log += std::string("still(") + std::to_string(x) + "," + std::to_string(y) +
               (inside ? ",in" : ",out") + ")";
    }
    void MouseUp(int32_t, int32_t, bool right) override { log += right ? "upR" : "up"; }
    void RightMouseDown(int32_t, int32_t) override { log += "right"; }
    std::string log;
};

// Keeps the characters and the focus state it is given, so a test can tell a key that reached the
// field from one that went to the client.
class Field : public Pane {
  public:
    void TypeChar(uint8_t c) override { typed += static_cast<char>(c); }
    void SetTextFocus(bool focused) override { hasFocus = focused; }
    std::string typed;
    bool hasFocus = false;
};

class Button : public Pane {
  public:
    void Press(bool pause) override
    {
        ++presses;
        paused = pause;
    }
    int presses = 0;
    // Starts as true so that a later false proves Press was called with false.
    bool paused = true;
};

class InputRoutingTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        client_ = new RecordingClient;
        StartWith(client_);
        // One step is run before each test body, so the tests begin with a client that has already
        // been through the loop.
        app().EventStep();
    }
    RecordingClient* client_ = nullptr;
};

} // namespace

TEST_F(InputRoutingTest, ClickOutsideAModalWindowBeepsAndReachesNothing)
{
    auto* below = new MousePane;
    below->Place(nullptr, 0, 0, 400, 400);
    below->TakeMouse();
    auto* window = new MousePane;
    // The window covers x 500 to 700 and y 100 to 300, so the click at (50, 50) hits the pane
    // below it and lies outside the window.
    window->Place(nullptr, 500, 100, 200, 200);
    window->TakeMouse();
    window->OpenAsWindow();
    const unsigned beeps = platform::BeepCount();
    Click(50, 50);
    Pump();
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(below->log, "");
    EXPECT_EQ(window->log, "");
    EXPECT_TRUE(client_->commands.empty());
    EXPECT_EQ(app().TrackingPane(), nullptr);
    // The refused press must leave no trace: a button still marked as down would disturb the next
    // click.
    EXPECT_EQ(gLeftButtonDown, 0);

    Click(510, 120, false, true);
    Pump();
    // Coordinates are relative to the pane: (510, 120) less the corner (500, 100) gives (10, 20).
    // The press brings both the down and the first still call.
    EXPECT_EQ(window->log, "down(10,20,shift)still(10,20,in)up");
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
}

TEST_F(InputRoutingTest, PressTracksAndMovesOutsideReportOutside)
{
    auto* pane = new MousePane;
    pane->Place(nullptr, 100, 100, 50, 50);
    pane->TakeMouse();
    Press(110, 110);
    Move(300, 300);
    app().EventStep();
    app().EventStep();
    // Each step takes one event and ends with a still call to the tracking pane. The move to (300,
    // 300) becomes (200, 200) inside a pane that is 50 wide, hence out.
    EXPECT_EQ(pane->log, "down(10,10)still(10,10,in)still(200,200,out)");
    // While the mouse rests the tracking pane keeps hearing about it.
    pane->log.clear();
    app().EventStep();
    EXPECT_EQ(pane->log, "still(200,200,out)");
    Release(300, 300);
    Pump();
    EXPECT_EQ(app().TrackingPane(), nullptr);
}

TEST_F(InputRoutingTest, LeftPressWhileRightIsTrackedIsIgnoredAndItsReleaseDoesNothing)
{
    auto* pane = new MousePane;
    pane->Place(nullptr, 0, 0, 200, 200);
    pane->TakeMouse();
    Press(10, 10, true);
    app().EventStep();
    // A right press arrives as an ordinary down and still call, followed by RightMouseDown.
    EXPECT_EQ(pane->log, "down(10,10)still(10,10,in)right");
    pane->log.clear();
    Press(20, 20);
    Release(20, 20);
    app().EventStep();
    app().EventStep();
    // Neither the left press nor its release may show up here, and the right button's tracking
    // brings no repeated still calls in these two steps.
    EXPECT_EQ(pane->log, "");
    EXPECT_EQ(app().TrackingPane(), pane);
    // Only the release of the button that began the tracking ends it.
    Release(20, 20, true);
    app().EventStep();
    EXPECT_EQ(pane->log, "upR");
    EXPECT_EQ(gRightButtonDown, 0);
}

TEST_F(InputRoutingTest, OnlyTheLeftButtonDoubleClicks)
{
    auto* pane = new MousePane;
    pane->Place(nullptr, 0, 0, 200, 200);
    platform::Event e;
    e.kind = platform::EventKind::MouseDown;
    e.button = platform::MouseButton::Left;
    e.x = 5;
    e.y = 6;
    e.doubleClick = true;
    platform::InjectEvent(e);
    Release(5, 6);
    // The same event is sent again with doubleClick still set; only the button differs, so the
    // missing dbl in the second entry is due to the button alone.
    e.button = platform::MouseButton::Right;
    platform::InjectEvent(e);
    Release(5, 6, true);
    Pump();
    // The pane never called TakeMouse, so it hears the presses but gets no still or up calls.
    EXPECT_EQ(pane->log, "down(5,6,dbl)down(5,6)");
}

TEST_F(InputRoutingTest, PressOnADisabledPaneIsDropped)
{
    auto* parent = new MousePane;
    parent->Place(nullptr, 0, 0, 200, 200);
    auto* child = new MousePane;
    child->Place(parent, 10, 10, 50, 50);
    child->SetEnabled(false);
    // The child covers 10 to 60 both ways, so this click lands on it. The disabled child must
    // swallow the press and not let it fall through to the parent; the click at (100, 100) shows
    // that the parent does listen.
    Click(20, 20);
    Click(100, 100);
    Pump();
    EXPECT_EQ(child->log, "");
    EXPECT_EQ(parent->log, "down(100,100)");
}

TEST_F(InputRoutingTest, EnterPressesTheNewestVisibleDefaultButtonOfTheFrontWindow)
{
    auto* screenButton = new Button;
    screenButton->Place(nullptr, 0, 0, 50, 20);
    // Registration order decides which button is the newest, not the position in the pane tree.
    app().RegisterDefaultButton(screenButton);
    Type(13);
    Pump();
    EXPECT_EQ(screenButton->presses, 1);
    EXPECT_FALSE(screenButton->paused);

    Pane* window = MakePane(nullptr, 300, 300, 200, 100);
    window->OpenAsWindow();
    auto* older = new Button;
    older->Place(window, 10, 10, 50, 20);
    app().RegisterDefaultButton(older);
    auto* newer = new Button;
    newer->Place(window, 70, 10, 50, 20);
    app().RegisterDefaultButton(newer);
    Type(13);
    Pump();
    EXPECT_EQ(newer->presses, 1);
    EXPECT_EQ(older->presses, 0);
    EXPECT_EQ(screenButton->presses, 1); // outside the front window: never pressed

    // A hidden button is passed over, and the one registered before it in the same window takes
    // the key.
    newer->SetVisible(false);
    Type(13);
    Pump();
    EXPECT_EQ(older->presses, 1);
    // The three Enter keys so far were used up by buttons, so the client has seen none of them.
    EXPECT_TRUE(client_->keys.empty());

    older->SetEnabled(false);
    Type(13);
    Pump();
    ASSERT_EQ(client_->keys.size(), 1u); // no usable button: the client gets 13
    EXPECT_EQ(client_->keys[0].code, 13);
}

TEST_F(InputRoutingTest, EscapeNeverReachesATextField)
{
    auto* field = new Field;
    field->Place(nullptr, 10, 10, 100, 20);
    app().RegisterTextField(field, true);
    // Registering does not settle the focus by itself in this test; the step that follows is
    // relied on to give it to the field.
    app().EventStep();
    ASSERT_EQ(app().FocusedField(), field);
    EXPECT_TRUE(field->hasFocus);
    Type('a');
    Type(27);
    Type(13); // no default button: Enter goes to the field
    Pump();
    // Character 13 is stored as \r, while 27 is absent here and turns up at the client instead.
    EXPECT_EQ(field->typed, "a\r");
    ASSERT_EQ(client_->keys.size(), 1u);
    EXPECT_EQ(client_->keys[0].code, 27);
}

TEST_F(InputRoutingTest, TabMovesFocusAndASingleFieldKeepsIt)
{
    auto* first = new Field;
    first->Place(nullptr, 10, 10, 100, 20);
    app().RegisterTextField(first, true);
    app().EventStep();
    // With a single field the search for the next one comes back to where it started, so the focus
    // must stay.
    Type(9);
    Pump();
    EXPECT_EQ(app().FocusedField(), first);
    auto* second = new Field;
    second->Place(nullptr, 10, 40, 100, 20);
    app().RegisterTextField(second, true);
    Type(9);
    Pump();
    EXPECT_EQ(app().FocusedField(), second);
    EXPECT_FALSE(first->hasFocus);
    EXPECT_TRUE(second->hasFocus);
    // A field outside a front window cannot keep the focus.
    Pane* window = MakePane(nullptr, 300, 300, 100, 100);
    window->OpenAsWindow();
    // The open window is now in front and both fields sit outside it, so this step must drop the
    // focus and leave none.
    app().EventStep();
    EXPECT_EQ(app().FocusedField(), nullptr);
}

TEST_F(InputRoutingTest, KeypadFlagOnlyForKeypadCharacters)
{
    struct Case {
        uint8_t c;
        bool keypad;
        uint8_t flag;
    };
    // The flag needs both a key from the keypad and a fitting character: '5' has 1 only with
    // keypad set, while ',' and 'a' have 0 in spite of it.
    const Case cases[] = {
        {'5', false, 0}, {'5', true, 1}, {'*', true, 1}, {'/', true, 1},
        {'.', true, 1},  {',', true, 0}, {'a', true, 0}, {'-', false, 0},
    };
    for (const Case& c : cases)
        Type(c.c, c.keypad);
    Pump();
    // Asserted, not merely expected, because the loop below indexes keys up to this size.
    ASSERT_EQ(client_->keys.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(client_->keys[i].code, cases[i].c);
        EXPECT_EQ(client_->keys[i].flag, cases[i].flag) << cases[i].c;
    }
}

TEST_F(InputRoutingTest, ArrowsAndSystemCharactersReachTheClient)
{
    Arrow(platform::Key::Left);
    Arrow(platform::Key::Right);
    Arrow(platform::Key::Up);
    Arrow(platform::Key::Down);
    Arrow(platform::Key::F5); // no arrow: nothing
    Type('x', false, true);
    Pump();
    ASSERT_EQ(client_->keys.size(), 5u);
    // Arrows arrive as the codes 1 to 4 in the order left, right, up, down. F5 adds no entry, so
    // six events give five keys, and the system character is told apart by its flag of 1.
    const uint8_t codes[] = {1, 2, 3, 4, 'x'};
    const uint8_t flags[] = {0, 0, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client_->keys[i].code, codes[i]);
        EXPECT_EQ(client_->keys[i].flag, flags[i]);
    }
}

TEST_F(InputRoutingTest, NoKeysBeforeTheDisplayIsTakenOrWhileMinimised)
{
    // Keys that arrive while this is set are dropped, not held back: neither 'a' nor the arrow
    // turns up after it is cleared.
    gGameNotStarted = 1;
    Type('a');
    Arrow(platform::Key::Left);
    Pump();
    EXPECT_TRUE(client_->keys.empty());
    gGameNotStarted = 0;
    platform::Event e;
    e.kind = platform::EventKind::Deactivate;
    platform::InjectEvent(e);
    // Queued between the two activation events, so a single Pump meets it while the application is
    // inactive. Only 'c', queued after Activate, may come through.
    Type('b');
    e.kind = platform::EventKind::Activate;
    platform::InjectEvent(e);
    Type('c');
    Pump();
    ASSERT_EQ(client_->keys.size(), 1u);
    EXPECT_EQ(client_->keys[0].code, 'c');
}

TEST_F(InputRoutingTest, CloseRequestAsksTheClientAndQuitsNothing)
{
    platform::Event e;
    e.kind = platform::EventKind::CloseRequest;
    platform::InjectEvent(e);
    Pump();
    ASSERT_EQ(client_->commands.size(), 1u);
    // The request reaches the client as command 71 and goes no further; quitting is left to the
    // client.
    EXPECT_EQ(client_->commands[0], 71);
    EXPECT_FALSE(app().IsQuitting());
}

TEST_F(InputRoutingTest, CommandsClimbToTheClient)
{
    Pane* outer = MakePane(nullptr, 0, 0, 100, 100);
    Pane* inner = MakePane(outer, 0, 0, 10, 10);
    // Called directly on the innermost pane, with no event involved. Neither plain pane uses the
    // command, so it must pass up through both and arrive exactly once.
    inner->HandleCommand(42);
    ASSERT_EQ(client_->commands.size(), 1u);
    EXPECT_EQ(client_->commands[0], 42);
}

TEST_F(InputRoutingTest, KeypadFiveFromTheMachineReachesTheClientWithTheFlag)
{
    // The machine reports the key and its text separately, and both texts are the same "5". The
    // flag must therefore be carried over from the key to the text after it, and the second pair
    // shows that it does not stick.
    platform::machine::PushKey(platform::machine::RawKey::Keypad5, true);
    platform::machine::PushText("5");
    platform::machine::PushKey(platform::machine::RawKey::Digit5, true);
    platform::machine::PushText("5");
    // Six steps are enough for the four raw events, even at one event a step.
    for (int i = 0; i < 6; ++i)
        app().EventStep();
    ASSERT_EQ(client_->keys.size(), 2u);
    EXPECT_EQ(client_->keys[0].code, '5');
    EXPECT_EQ(client_->keys[0].flag, 1);
    EXPECT_EQ(client_->keys[1].code, '5');
    EXPECT_EQ(client_->keys[1].flag, 0);
}
