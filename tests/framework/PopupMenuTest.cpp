/*
 * Drives a PopupMenu and the list it opens through simulated clicks, checking geometry, selection,
 * commands sent and the restoring of the screen. Click() provides the input and Pump() lets the
 * application act on it, so a test pumps before it looks at the result. Positions follow from rows
 * 15 pixels high inside a one-pixel border, on a screen of 800 by 600.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/PopupMenu.h"
#include "platform/Surface.h"
#include "support/AppFixture.h"

namespace {

class PopupMenuTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Comes after the base SetUp. The raw pointer is kept so that tests can read the commands
        // the client recorded.
        StartWith(client_ = new RecordingClient);
    }
    PopupMenu* MakeMenu(int x, int y, int count, int selection)
    {
        names_.clear();
        for (int i = 0; i < count; ++i)
            names_.push_back("Item " + std::to_string(i));
        // Pointers are taken only once names_ is complete, since growing it could move the
        // strings. The names are a member, so the texts stay valid after this method returns,
        // until the next call rebuilds them.
        std::vector<const char*> texts;
        for (const auto& n : names_)
            texts.push_back(n.c_str());
        auto* menu = new PopupMenu;
        menu->Setup(nullptr, x, y, count, texts.data(), selection);
        menu->SetCommand(77);
        return menu;
    }
    RecordingClient* client_ = nullptr;
    std::vector<std::string> names_;
};

} // namespace

TEST_F(PopupMenuTest, SetupClampsTheSelectionAndKeepsTheMenuOnTheScreen)
{
    // Selection 9 of three items becomes the last index, 2. A top of 599 would put a menu 17
    // pixels high off the screen, so it moves up to 583.
    PopupMenu* menu = MakeMenu(790, 599, 3, 9);
    EXPECT_EQ(menu->Selection(), 2);
    EXPECT_EQ(menu->Height(), 17);
    EXPECT_LE(menu->GetBounds().right, 800);
    EXPECT_EQ(menu->GetBounds().top, 600 - 17);
    EXPECT_GT(menu->Width(), 26);
}

TEST_F(PopupMenuTest, ListOpensWithTheSelectedRowOverTheMenu)
{
    PopupMenu* menu = MakeMenu(100, 200, 5, 2);
    Click(110, 205);
    Pump();
    PopupMenuList* list = menu->OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(app().IsPopupMenuOpen());
    // The list starts at 171: one pixel below the menu's top, then up by the two rows above the
    // selected one. Its height of 77 is five rows plus the border at top and bottom.
    EXPECT_EQ(list->GetBounds().top, 200 + 1 - 2 * 15);
    EXPECT_EQ(list->Height(), 5 * 15 + 2);
    EXPECT_EQ(app().FrontWindow(), list);
}

TEST_F(PopupMenuTest, LongListNearTheBottomMovesUpButNeverAboveZero)
{
    struct Case {
        int count;
        int expectedTop;
    };
    // Ten rows need 152 pixels and fit if the top moves to 448. Forty need 602, which would put
    // the top at -2, so it stays at 0.
    for (const Case c : {Case{10, 600 - (10 * 15 + 2)}, Case{40, 0}}) {
        PopupMenu* menu = MakeMenu(100, 560, c.count, 0);
        Click(110, 565);
        Pump();
        ASSERT_NE(menu->OpenList(), nullptr) << c.count;
        EXPECT_EQ(menu->OpenList()->GetBounds().top, c.expectedTop) << c.count;
        // Deleting the menu while its list is open must also end the application's open-menu
        // state.
        delete menu;
        EXPECT_FALSE(app().IsPopupMenuOpen());
    }
}

TEST_F(PopupMenuTest, ClickingARowSelectsItAndSendsTheCommand)
{
    PopupMenu* menu = MakeMenu(100, 200, 5, 0);
    menu->SetItemEnabled(3, false);
    Click(110, 205);
    Pump();
    const int listTop = menu->OpenList()->GetBounds().top;
    // Skips the border and two rows, then goes five pixels into the row: with the list top at 201
    // the click lands at 237.
    Click(110, listTop + 1 + 2 * 15 + 5); // row 2
    Pump();
    EXPECT_EQ(menu->OpenList(), nullptr);
    EXPECT_FALSE(app().IsPopupMenuOpen());
    EXPECT_EQ(menu->Selection(), 2);
    EXPECT_EQ(client_->commands, (std::vector<int32_t>{77}));

    // The selected row again: nothing changes, the command still goes.
    Click(110, 205);
    Pump();
    Click(110, menu->OpenList()->GetBounds().top + 1 + 2 * 15 + 5);
    Pump();
    EXPECT_EQ(menu->Selection(), 2);
    EXPECT_EQ(client_->commands.size(), 2u);

    // A disabled row is not taken.
    Click(110, 205);
    Pump();
    Click(110, menu->OpenList()->GetBounds().top + 1 + 3 * 15 + 5);
    Pump();
    EXPECT_EQ(menu->Selection(), 2);
}

TEST_F(PopupMenuTest, ClickOutsideClosesTheListAndKeepsTheSelection)
{
    PopupMenu* menu = MakeMenu(100, 200, 5, 1);
    Click(110, 205);
    Pump();
    ASSERT_NE(menu->OpenList(), nullptr);
    Click(700, 500);
    Pump();
    EXPECT_EQ(menu->OpenList(), nullptr);
    EXPECT_EQ(menu->Selection(), 1);
    // Closing without a choice sends no command, unlike choosing the selected row again.
    EXPECT_TRUE(client_->commands.empty());
}

TEST_F(PopupMenuTest, RowsAreFifteenPixelsAndKeptWithinTheItems)
{
    PopupMenu* menu = MakeMenu(100, 200, 4, 0);
    PopupMenuList list(menu);
    EXPECT_EQ(list.RowAt(-5), 0);
    EXPECT_EQ(list.RowAt(0), 0);
    // The border pixel counts towards row 0, so that row reaches down to 15 and row 1 starts at
    // 16. Positions outside are held to the first or last row.
    EXPECT_EQ(list.RowAt(15), 0);
    EXPECT_EQ(list.RowAt(16), 1);
    EXPECT_EQ(list.RowAt(500), 3);
}

// Outside every pane the screen keeps what was drawn there before (the screen behind a dialog):
// the list that covered it puts it back when it closes, by a row or by a click outside.
TEST_F(PopupMenuTest, TheClosedListLeavesTheScreenItCoveredAsItWas)
{
    for (const bool byRow : {true, false}) {
        SCOPED_TRACE(byRow ? "a row" : "a click outside");
        PopupMenu* menu = MakeMenu(100, 560, 10, 0);
        Pump();
        const uint16_t behind = app().MakePixel(90, 30, 200);
        platform::Surface565& frame = app().Frame();
        // Painted straight into the frame, with no window behind it that could redraw it. Only the
        // list itself can bring these pixels back.
        for (int y = 300; y < 560; ++y)
            std::fill(frame.Row(y), frame.Row(y) + frame.width, behind);
        Click(110, 565);
        Pump();
        ASSERT_NE(menu->OpenList(), nullptr);
        const int listTop = menu->OpenList()->GetBounds().top;
        // Makes sure that the probed row 480 really lies under the list, whose top is 448 here.
        ASSERT_LT(listTop, 480);
        EXPECT_NE(frame.Row(480)[105], behind) << "the list is drawn over the screen";
        if (byRow)
            Click(110, listTop + 1 + 2 * 15 + 5);
        else
            Click(700, 400);
        Pump();
        EXPECT_EQ(menu->OpenList(), nullptr);
        EXPECT_EQ(frame.Row(480)[105], behind);
        // Its frame to the last column.
        for (int x = 100; x <= menu->GetBounds().right; ++x)
            EXPECT_EQ(frame.Row(listTop + 20)[x], behind) << x;
        delete menu;
        Pump();
    }
}
