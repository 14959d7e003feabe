/*
 * Raw machine input is pushed in (keys, text, mouse buttons, window changes, quit) and the
 * translated events are read back and compared. The fixture opens a headless display and empties
 * the queue before a test, then empties it again and closes the display after it. Pushes must come
 * in the order a real machine would send them, because the meaning of a text or a press depends on
 * what came before it. Most tests then drain the queue into a vector and check both the number of
 * events and their fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/MachineEvents.h"

using namespace platform;
using namespace platform::machine;

namespace {

class EventTranslationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        DisplayOptions options;
        options.headless = true;
        ASSERT_TRUE(OpenDisplay(options));
        // Leaves nothing queued by opening the display, so the exact event counts in the tests
        // hold.
        ClearEvents();
    }
    void TearDown() override
    {
        ClearEvents();
        CloseDisplay();
    }
    // Takes events in queue order until PollEvent returns false, so the vector's indices give the
    // order of arrival and a second call starts from an empty queue.
    static std::vector<Event> Drain()
    {
        std::vector<Event> out;
        Event e;
        while (PollEvent(e))
            out.push_back(e);
        return out;
    }
};

} // namespace

TEST_F(EventTranslationTest, FiveFromTheKeypadCarriesTheKeypadFlag)
{
    // The character is the same '5' both times; only the key press just before the text tells them
    // apart, so each PushText has to follow its own PushKey.
    PushKey(RawKey::Keypad5, true);
    PushText("5");
    PushKey(RawKey::Keypad5, false);
    PushKey(RawKey::Digit5, true);
    PushText("5");
    const std::vector<Event> events = Drain();
    std::vector<Event> chars;
    for (const Event& e : events)
        if (e.kind == EventKind::Char)
            chars.push_back(e);
    // An ASSERT, not an EXPECT, as the lines below index the vector and must not run if it is
    // shorter.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].character, '5');
    EXPECT_TRUE(chars[0].keypad);
    EXPECT_EQ(chars[1].character, '5');
    EXPECT_FALSE(chars[1].keypad);
}

TEST_F(EventTranslationTest, KeypadDigitsMoveLikeArrowsWithoutNumLock)
{
    // The last argument decides the outcome: false turns Keypad4 into a Left press, while true
    // yields no event here because no text follows. Three pushes therefore leave two events, the
    // second from the real arrow key.
    PushKey(RawKey::Keypad4, true, false, false);
    PushKey(RawKey::Keypad4, true, false, true);
    PushKey(RawKey::Left, true);
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].key, Key::Left);
    EXPECT_EQ(events[1].key, Key::Left);
}

TEST_F(EventTranslationTest, ControlKeysTypeTheirCharacters)
{
    PushKey(RawKey::Return, true);
    PushKey(RawKey::KeypadEnter, true);
    PushKey(RawKey::Escape, true);
    PushKey(RawKey::Tab, true);
    PushKey(RawKey::Backspace, true);
    PushKey(RawKey::F5, true);
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 6u);
    // These characters come from the presses alone, with no PushText: 13 for both Return and
    // KeypadEnter, then 27, 9 and 8. F5 has no character, so it stays a KeyDown and is checked
    // apart from the loop.
    const uint8_t expected[] = {13, 13, 27, 9, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].kind, EventKind::Char) << i;
        EXPECT_EQ(events[i].character, expected[i]) << i;
    }
    EXPECT_EQ(events[5].kind, EventKind::KeyDown);
    EXPECT_EQ(events[5].key, Key::F5);
}

TEST_F(EventTranslationTest, AltWithACharacterIsASystemCharacterOnce)
{
    // With Alt held the press itself produces the character, so the text that follows must be
    // swallowed. If both counted, the size would be 2.
    PushKey(RawKey::LetterX, true, true);
    PushText("x");
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Char);
    EXPECT_EQ(events[0].character, 'x');
    EXPECT_TRUE(events[0].alt);
}

// The key that opens a text box with Alt must not type its letter into it: Alt may be up by the time
// the queue is read, but the press's text input is still the press's.
TEST_F(EventTranslationTest, AnAltCharacterIsNotTypedAgainWhenAltIsUpBeforeTheQueueIsRead)
{
    // The first text belongs to the Alt press although the key is already released without Alt
    // when the queue is drained. The second press has no Alt, so its text counts, giving two
    // characters: one with alt set, one without.
    PushKey(RawKey::LetterX, true, true);
    PushText("x");
    PushKey(RawKey::LetterX, false, false);
    PushKey(RawKey::LetterX, true, false);
    PushText("x");
    const std::vector<Event> events = Drain();
    std::vector<Event> characters;
    for (const Event& e : events)
        if (e.kind == EventKind::Char)
            characters.push_back(e);
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_TRUE(characters[0].alt);
    EXPECT_EQ(characters[1].character, 'x');
    EXPECT_FALSE(characters[1].alt);
}

TEST_F(EventTranslationTest, TypedTextBecomesWindows1252)
{
    PushKey(RawKey::LetterX, true);
    PushText("\xC3\xA9");     // e acute
    PushText("\xE2\x82\xAC"); // euro sign
    PushText("\xE4\xB8\xAD"); // no Windows-1252 form: dropped
    std::vector<Event> events = Drain();
    // The letter press adds no event of its own, so the two characters that have a Windows-1252
    // form are all that is left.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].character, 0xE9);
    EXPECT_EQ(events[1].character, 0x80);
}

TEST_F(EventTranslationTest, OnlyTheLeftButtonDoubleClicks)
{
    // The arguments are button, pressed, click count, x and y. A click count of 2 marks a double
    // click for button 1 but not for button 3, and button 2 yields nothing, so four pushes give
    // three events.
    PushButton(1, true, 2, 10, 20);
    PushButton(1, false, 2, 10, 20);
    PushButton(3, true, 2, 10, 20);
    PushButton(2, true, 1, 10, 20); // the middle button means nothing to the game
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].button, MouseButton::Left);
    EXPECT_TRUE(events[0].doubleClick);
    EXPECT_EQ(events[0].x, 10);
    EXPECT_EQ(events[0].y, 20);
    EXPECT_EQ(events[1].kind, EventKind::MouseUp);
    EXPECT_EQ(events[2].button, MouseButton::Right);
    EXPECT_FALSE(events[2].doubleClick);
    int x = 0, y = 0;
    GetMousePosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(EventTranslationTest, MinimisingDeactivatesAndOneCloseRequestPerClose)
{
    // Five pushes give four events: Closed and the quit that follows it share a single
    // CloseRequest.
    PushWindow(WindowChange::FocusLost);
    PushWindow(WindowChange::Minimised);
    PushWindow(WindowChange::Restored);
    PushWindow(WindowChange::Closed);
    PushQuit();
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, EventKind::FocusLost);
    EXPECT_EQ(events[1].kind, EventKind::Deactivate);
    EXPECT_EQ(events[2].kind, EventKind::Activate);
    EXPECT_EQ(events[3].kind, EventKind::CloseRequest);
}

TEST_F(EventTranslationTest, WakeUpEndsAWait)
{
    // The wake comes before the wait starts, so it has to be kept until WaitEvent looks for it.
    WakeEventLoop();
    Event e;
    ASSERT_TRUE(WaitEvent(e, 1000));
    EXPECT_EQ(e.kind, EventKind::WakeUp);
}
