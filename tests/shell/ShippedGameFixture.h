#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Random.h"

// The game fixture with the shipped battles copied into its program folder, at a chosen screen
// size; the Application goes at the end of each test.
class ShippedGameFixture : public GameFixture {
  protected:
    explicit ShippedGameFixture(int width = 800, int height = 600) : width_(width), height_(height) {}
    void SetUp() override
    {
        Open(width_, height_);
        shipped_ = CopyShipped(programDir_.Path());
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The battle at path taken from the list as the play command takes it, for one player on
    // side 0 against the computer, its battle screen open and no screen mode set yet; then, from
    // a fixed seed, the computer plays both sides through the set-up and the minutes.
    static void PlayAgainstTheComputer(Game& game, const std::string& path, int minutes)
    {
        OpenAgainstTheComputer(game, path, 0, 2718);
        if (!HasFatalFailure())
            PlayBothSides(*gBattle, minutes);
    }
    // The same opening with the player on the given side and the seed given, up to the set-up:
    // loaded, the battle screen open and no screen mode set yet.
    static void OpenAgainstTheComputer(Game& game, const std::string& path, int32_t localSide, uint32_t seed)
    {
        ASSERT_TRUE(LoadAsFromTheList(game, path));
        ASSERT_NE(gBattle, nullptr);
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(localSide);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(seed);
    }
    // The computer sets up and plays both sides for the minutes, each computed minute run to its
    // end and the next orders phase begun.
    static void PlayBothSides(Battle& battle, int minutes)
    {
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        for (int minute = 1; minute <= minutes; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
        }
    }

    // The computer gives the orders of the side the player does not hold, then the minute is
    // computed and run to its end as the player ends it.
    static void PlayMinuteAgainstTheComputer(Battle& battle, SideNumber player)
    {
        battle.RunComputerTurn(player.Other().Value());
        battle.RunActionPhase(true, false);
        EndTheComputedMinute(battle);
    }

    // Writes the game on hand as a saved game.
    static void Save(Game& game, const std::string& path)
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 6));
        game.WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
    }
    // Reads the saved game at path straight into the game on hand, no screen between.
    static void ReadBack(Game& game, const std::string& path)
    {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5));
        ASSERT_TRUE(game.ReadSavedGame(in, nullptr));
        in.Close();
    }

    // The shipped battle of that name, or none.
    const Shipped* ShippedNamed(const std::string& name) const
    {
        for (const Shipped& s : shipped_) {
            if (s.file == name)
                return &s;
        }
        return nullptr;
    }

    std::vector<Shipped> shipped_;

  private:
    int width_, height_;
};
