/*
 * Drives text fields, text panes and the wait indicator inside a running test application. Some
 * tests call the widgets directly, while the focus test sends clicks and keys through the
 * application, where Pump must run before their effect can be seen. The wait indicator is tested
 * on a manual clock, so its times are exact and nothing really waits.
 */
#include <gtest/gtest.h>

#include "framework/TextField.h"
#include "framework/TextPane.h"
#include "framework/WaitIndicator.h"
#include "platform/Clock.h"
#include "support/AppFixture.h"

namespace {

class TextFieldTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(client_ = new RecordingClient);
    }
    // The manual clock is global, so it is switched off after every test, or a later one would run
    // on stopped time.
    void TearDown() override
    {
        platform::SetManualClock(false, 0);
        AppFixture::TearDown();
    }
    void TypeText(TextField& field, const char* text)
    {
        for (; *text; ++text)
            field.TypeChar(static_cast<uint8_t>(*text));
    }
    RecordingClient* client_ = nullptr;
};

} // namespace

TEST_F(TextFieldTest, ColumnsAndRowsAreKeptInRange)
{
    struct Case {
        int columns, rows, keptColumns, keptRows;
    };
    // Columns are held to 1 through 255 and rows to at least 1. The capacity and height follow the
    // kept values: 20 by 3 holds 60 characters and is 3 * 12 + 6 = 42 high.
    for (const Case c : {Case{300, 1, 255, 1}, Case{10, 0, 10, 1}, Case{0, -3, 1, 1}, Case{20, 3, 20, 3}}) {
        auto* field = new TextField;
        field->Place(nullptr, 0, 0, c.columns, c.rows, false, false);
        EXPECT_EQ(field->Columns(), c.keptColumns);
        EXPECT_EQ(field->Rows(), c.keptRows);
        EXPECT_EQ(field->Capacity(), c.keptColumns * c.keptRows);
        EXPECT_EQ(field->Height(), c.keptRows * 12 + 6);
        delete field;
    }
    auto* narrow = new TextField;
    narrow->Place(nullptr, 0, 0, 10, 1, false, false);
    EXPECT_EQ(narrow->Width(), 10 * 8 + 8);
    delete narrow;
}

TEST_F(TextFieldTest, TypingTakesPrintableAsciiAndBackspaceAndDelete)
{
    auto* field = new TextField;
    field->Place(nullptr, 10, 10, 4, 1, false, false);
    field->TypeChar(8); // backspace in an empty field
    EXPECT_STREQ(field->Text(), "");
    TypeText(*field, "ab");
    // Escape, a byte above ASCII and tab are all ignored and leave the text as it was.
    field->TypeChar(0x1B);
    field->TypeChar(0xE9);
    field->TypeChar(9);
    EXPECT_STREQ(field->Text(), "ab");
    TypeText(*field, "cde"); // full at four
    EXPECT_STREQ(field->Text(), "abcd");
    // Delete (127) acts like backspace (8): both remove the last character.
    field->TypeChar(127);
    EXPECT_STREQ(field->Text(), "abc");
    field->TypeChar(8);
    EXPECT_STREQ(field->Text(), "ab");
}

TEST_F(TextFieldTest, TypingIntoAFullFieldChangesNothing)
{
    auto* field = new TextField;
    field->Place(nullptr, 10, 10, 3, 2, false, false);
    // Three columns by two rows hold six characters, and AppendText keeps what fits instead of
    // refusing the whole text.
    field->AppendText("abcdefgh"); // cut at six
    EXPECT_STREQ(field->Text(), "abcdef");
    field->TypeChar('x');
    EXPECT_STREQ(field->Text(), "abcdef");
}

TEST_F(TextFieldTest, SelectOnFocusFieldsFirstKeystrokeReplacesTheText)
{
    auto* plain = new TextField;
    plain->Place(nullptr, 10, 10, 10, 1, false, false);
    auto* field = new TextField;
    field->Place(nullptr, 10, 40, 10, 1, false, true);
    field->AppendText("Old name");
    // The click lands in the lower field, which spans y 40 to 58; a click at y 15 hits the plain
    // one.
    Click(20, 45);
    Pump();
    EXPECT_EQ(app().FocusedField(), field);
    EXPECT_TRUE(field->IsSelected());
    Type('N');
    // Only the first key replaces the text. It also clears the selection, so the second one is
    // appended.
    Type('e');
    Pump();
    EXPECT_STREQ(field->Text(), "Ne");
    EXPECT_FALSE(field->IsSelected());

    // Select again, then backspace empties it.
    Click(20, 15);
    Pump();
    EXPECT_FALSE(field->IsSelected());
    Click(20, 45);
    Pump();
    EXPECT_TRUE(field->IsSelected());
    Type(8);
    Pump();
    EXPECT_STREQ(field->Text(), "");
    // A field without select-on-focus never shows selected.
    plain->SetSelected(true);
    EXPECT_FALSE(plain->IsSelected());
}

TEST_F(TextFieldTest, CaretBlinksEveryHalfSecondUnlessAMenuIsOpen)
{
    auto* field = new TextField;
    field->Place(nullptr, 10, 10, 10, 1, false, false);
    EXPECT_EQ(field->IdleInterval(), 500);
    EXPECT_TRUE(field->IsCaretShown());
    field->Idle();
    EXPECT_FALSE(field->IsCaretShown());
    app().SetPopupMenuOpen(true);
    // The caret is hidden at this point, and without the open menu this call would show it again.
    field->Idle();
    EXPECT_FALSE(field->IsCaretShown());
    app().SetPopupMenuOpen(false);
}

TEST_F(TextFieldTest, TextPaneTakesItsTextAndHeight)
{
    auto* pane = new TextPane;
    // Null text is accepted and gives an empty pane with a height of 15.
    pane->PlaceWithText(nullptr, 5, 5, 100, nullptr);
    EXPECT_EQ(pane->Height(), 15);
    EXPECT_STREQ(pane->Text().CString(), "");
    pane->SetText("Hello");
    EXPECT_STREQ(pane->Text().CString(), "Hello");
    pane->SetTextResource(30003);
    EXPECT_STREQ(pane->Text().CString(), "Cancel");
}

TEST_F(TextFieldTest, WaitIndicatorStaysHiddenUnderHalfASecondThenCountsDots)
{
    platform::SetManualClock(true, 5000);
    auto* screen = MakePane(nullptr, 0, 0, 800, 600);
    auto* wait = new WaitIndicator;
    wait->Setup(screen, 30001);
    // The box is 250 by 50, centred on the 800 by 600 screen. Setup also hides the screen until
    // the wait has lasted long enough.
    EXPECT_EQ(wait->GetBounds(), (Rect{275, 275, 525, 325}));
    EXPECT_FALSE(screen->IsVisible());
    const uint32_t frames = app().FramesDrawn();
    // The delay is tested on both sides: at 499 ms nothing shows, and one more millisecond brings
    // up the screen.
    platform::AdvanceManualClock(499);
    wait->Idle();
    EXPECT_FALSE(wait->IsShown());
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(app().FramesDrawn(), frames); // nothing drawn for short work
    platform::AdvanceManualClock(1);
    wait->Idle();
    EXPECT_TRUE(wait->IsShown());
    EXPECT_TRUE(screen->IsVisible());
    // Idle draws the frame itself, since the application's own loop doesn't run during the work.
    EXPECT_EQ(app().FramesDrawn(), frames + 1); // drawn from inside the work
    EXPECT_EQ(wait->Phase(), 0);
    // The phase moves on every 800 ms and wraps after six, so seven steps also cover the return to
    // 0 and the 1 after it.
    for (int step = 1; step <= 7; ++step) {
        platform::AdvanceManualClock(799);
        wait->Idle();
        EXPECT_EQ(wait->Phase(), (step - 1) % 6);
        platform::AdvanceManualClock(1);
        wait->Idle();
        EXPECT_EQ(wait->Phase(), step % 6);
    }
}

TEST_F(TextFieldTest, RightAlignedShadowedTextEndsOnePixelLeftOfItsShadow)
{
    auto* pane = new TextPane;
    pane->PlaceWithText(nullptr, 100, 100, 200, "Wm");
    pane->SetAlignment(1);
    pane->SetTextColour(0, 255, 0);
    pane->shadowRed = 255;
    pane->shadowOn = 1;
    app().DrawFrame();
    int lastText = -1, lastShadow = -1;
    for (int y = 100; y < 115; ++y)
        for (int x = 100; x < 300; ++x) {
            const uint16_t p = app().Frame().Row(y)[x];
            // A pixel holds five bits of red at the top, then six of green, so full red reads 31
            // and full green 63. The limits below leave out blended edge pixels, which belong
            // clearly to neither colour.
            const int r = p >> 11, g = (p >> 5) & 63;
            if (g > 40 && r < 8)
                lastText = std::max(lastText, x);
            if (r > 20 && g < 16)
                lastShadow = std::max(lastShadow, x);
        }
    ASSERT_GT(lastText, 0);
    EXPECT_EQ(lastText + 1, lastShadow);
    // The pane spans x 100 to 299, so the shadow, which reaches furthest right, must still fit
    // inside it.
    EXPECT_LE(lastShadow, 299);
}
