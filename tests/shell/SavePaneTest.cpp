// Saving under a typed name: when the save command may open the box, the question before a file
// of another name is replaced, the one-player form of an ordinary save of an e-mail game, and a
// name that cannot be written keeping the box (and the e-mail game) for another try.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "platform/Events.h"
#include "shell/SavePane.h"

namespace fs = std::filesystem;

class SavePaneTest : public GameFixture {
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        game_ = &StartToMainScreen();
        auto* battle = new Battle;
        battle->SetBattlefield(BuildMap(4, 4, CellSource()).release());
        gBattle = battle;
        orders_ = new Pane;
        orders_->Place(nullptr, 0, 0, 10, 10);
        battle->ordersPane = orders_;
        game_->SetHumanPlayers(2);
        game_->SetPlayKind(kPlayEmail);
        game_->SetLocalSide(0);
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
    void TypeName(const char* name)
    {
        ASSERT_NE(game_->SavePaneShown(), nullptr);
        TextField* field = game_->SavePaneShown()->NameField();
        field->Clear();
        for (const char* c = name; *c; ++c)
            field->TypeChar(static_cast<uint8_t>(*c));
    }
    fs::path SavedGame(const char* name) const
    {
        return userDir_.Path() / "Saved Games" / (std::string(name) + ".qve");
    }
    Game* game_ = nullptr;
    Pane* orders_ = nullptr;
};

TEST_F(SavePaneTest, TheSaveCommandOpensTheBoxOnlyWhileOrdersAreGiven)
{
    const struct {
        const char* name;
        bool withBattle;
        bool ordersUp;
        int32_t screenMode;
        bool opens;
    } cases[] = {
        {"orders up", true, true, kScreenModeNone, true},
        {"orders hidden", true, false, kScreenModeNone, false},
        {"replay running", true, true, kScreenModeBattle, false},
        {"no battle", false, true, kScreenModeNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withBattle)
            DeleteAndNull(gBattle);
        else
            orders_->SetVisible(c.ordersUp);
        game_->SetScreenMode(c.screenMode);
        const unsigned beeps = platform::BeepCount();
        game_->HandleCommand(90);
        EXPECT_EQ(game_->SavePaneShown() != nullptr, c.opens);
        EXPECT_EQ(platform::BeepCount(), beeps + (c.opens ? 0u : 1u));
        if (c.opens) {
            EXPECT_FALSE(game_->EmailSaveMark());
            EXPECT_EQ(gBattle->GetBattlefield()->ViewState(), 1);
            game_->HandleCommand(93);
            EXPECT_EQ(game_->SavePaneShown(), nullptr);
            ASSERT_NE(gBattle, nullptr) << "closing an ordinary save keeps the game";
        }
    }
}

TEST_F(SavePaneTest, AnotherGamesFileIsReplacedOnlyAfterTheQuestion)
{
    game_->SetPlayKind(kPlayOneMachine);
    game_->ShowSavePane(false);
    TypeName("Hill Farm");
    game_->HandleCommand(91);
    ASSERT_TRUE(fs::exists(SavedGame("Hill Farm")));
    EXPECT_EQ(std::string(game_->SaveName().CString()), "Hill Farm");
    EXPECT_EQ(game_->SavePaneShown(), nullptr);

    // Its own name again: replaced without asking.
    game_->ShowSavePane(false);
    game_->HandleCommand(91);
    EXPECT_EQ(game_->OpenAlert(), nullptr);
    EXPECT_EQ(game_->SavePaneShown(), nullptr);

    // Another game's file: the question, the box hidden; no brings the box back.
    fs::copy_file(SavedGame("Hill Farm"), SavedGame("Old Mill"));
    fs::resize_file(SavedGame("Old Mill"), 5);
    game_->ShowSavePane(false);
    TypeName("Old Mill.qve");
    game_->HandleCommand(91);
    ASSERT_NE(game_->OpenAlert(), nullptr);
    ASSERT_NE(game_->SavePaneShown(), nullptr);
    EXPECT_FALSE(game_->SavePaneShown()->IsVisible());
    game_->SetScreenMode(kScreenModeNone);
    game_->HandleCommand(100);
    ASSERT_NE(game_->SavePaneShown(), nullptr);
    EXPECT_TRUE(game_->SavePaneShown()->IsVisible());
    EXPECT_EQ(fs::file_size(SavedGame("Old Mill")), 5u);
    // Yes replaces it.
    game_->HandleCommand(91);
    game_->SetScreenMode(kScreenModeNone);
    game_->HandleCommand(92);
    EXPECT_GT(fs::file_size(SavedGame("Old Mill")), 5u);
    EXPECT_EQ(game_->SavePaneShown(), nullptr);
}

TEST_F(SavePaneTest, AnOrdinarySaveOfAnEmailGameReloadsAsAOnePlayerGame)
{
    game_->ShowSavePane(false);
    TypeName("By Post");
    game_->HandleCommand(91);
    // The two players go on here.
    EXPECT_EQ(game_->HumanPlayers(), 2);
    EXPECT_EQ(game_->PlayKind(), kPlayEmail);
    ASSERT_NE(gBattle, nullptr);
    // The play settings follow the plain head.
    FileStream in;
    ASSERT_TRUE(in.OpenPath(SavedGame("By Post").string().c_str(), false, 5));
    in.Skip(3 + 4 + 4 + 2 + 2);
    in.Skip(in.ReadUInt8());
    in.Skip(1024);
    EXPECT_EQ(in.ReadUInt8(), 1) << "human players";
    EXPECT_EQ(in.ReadUInt8(), 0) << "local side";
    EXPECT_FALSE(in.HasError());
    in.Close();
}

TEST_F(SavePaneTest, ANameThatCannotBeWrittenKeepsTheBoxAndTheGame)
{
    game_->ShowSavePane(true);
    ASSERT_TRUE(game_->EmailSaveMark());
    TypeName("   ");
    const unsigned beeps = platform::BeepCount();
    game_->HandleCommand(91);
    EXPECT_EQ(platform::BeepCount(), beeps + 1u);
    ASSERT_NE(game_->SavePaneShown(), nullptr);
    EXPECT_TRUE(game_->EmailSaveMark());
    EXPECT_NE(gBattle, nullptr);
    EXPECT_EQ(game_->PlayKind(), kPlayEmail);

    // A good name: the turn file in the e-mail folder, and the game gone from this machine.
    TypeName("turn 1");
    game_->HandleCommand(91);
    EXPECT_TRUE(fs::exists(userDir_.Path() / "PBEM" / "turn 1.txt"));
    EXPECT_EQ(game_->SavePaneShown(), nullptr);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(game_->HumanPlayers(), 1);
    EXPECT_EQ(game_->PlayKind(), kPlayOneMachine);
}
