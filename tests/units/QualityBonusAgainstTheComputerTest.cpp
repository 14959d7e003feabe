// The experience bonus a player chooses on the battle options before a battle against the computer
// raises the quality of the player's own units and calls their observers' fire closer, and only
// theirs: also while the computer plans its turn, when the game lends its local side to the side
// being planned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "shell/ShippedGameFixture.h"
#include "units/Unit.h"

namespace {

// What the quality levels read at one moment: units looked at and those off the rule, for the
// player's units and for the computer's.
struct LevelTally {
    int32_t player = 0, playerWrong = 0;
    int32_t computer = 0, computerWrong = 0;
};

// The Game as the rules see it, passed through unchanged; whenever a rule asks for the number of
// players, the quality levels of every unit in the battle are read there and then, while the
// computer plans and while the minute is computed.
class LevelWatch : public GameContext {
  public:
    LevelWatch(Game& game, SideNumber player, int32_t bonus) : game_(game), player_(player), bonus_(bonus) {}

    int32_t ViewingSide() const override { return game_.ViewingSide(); }
    int32_t LocalSide() const override { return game_.LocalSide(); }
    int8_t Option(int offset) const override { return game_.Option(offset); }
    int32_t FogOfWar() const override { return game_.FogOfWar(); }
    bool RevealBySight() const override { return game_.RevealBySight(); }
    bool OrbitCamera() const override { return game_.OrbitCamera(); }
    int32_t ModelDetail() const override { return game_.ModelDetail(); }
    int32_t ScreenMode() const override { return game_.ScreenMode(); }
    int32_t HumanPlayers() const override
    {
        if (!reading_ && gBattle && (gBattle->busy || gBattle->computing))
            Read(gBattle->busy ? planning : minute);
        return game_.HumanPlayers();
    }
    int32_t PlayKind() const override { return game_.PlayKind(); }
    bool IsNetExchangeBusy() const override { return game_.IsNetExchangeBusy(); }
    void ResetCameraAngle() override { game_.ResetCameraAngle(); }
    void StepWaitIndicator() override { game_.StepWaitIndicator(); }

    mutable LevelTally planning, minute;

  private:
    // The first question and every fiftieth after it are enough to see the planning through; each
    // reads all units.
    void Read(LevelTally& tally) const
    {
        if (asked_++ % 50 != 0)
            return;
        reading_ = true;
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || unit->kind == Unit::kAircraft)
                continue;
            const int32_t quality = std::clamp(unit->quality, 0, 8);
            // The level and the favour of an observer's call both follow the bonus.
            if (unit->IsOwnedByLocalSide(player_)) {
                ++tally.player;
                tally.playerWrong += unit->GetQualityLevel() != std::min(quality + bonus_, 8) ||
                                     !unit->HasPlayersExperienceBonus();
            } else {
                ++tally.computer;
                tally.computerWrong +=
                    unit->GetQualityLevel() != quality || unit->HasPlayersExperienceBonus();
            }
        }
        reading_ = false;
    }

    Game& game_;
    SideNumber player_;
    int32_t bonus_;
    mutable bool reading_ = false;
    mutable int64_t asked_ = 0;
};

class QualityBonusAgainstTheComputerTest : public ShippedGameFixture {
  protected:
    // The battle taken from the list to its briefing, as the play command opens it; done, the
    // experience bonus chosen by its text in the options' pop-up, the side taken, one player, and
    // the side's briefing, up to the set-up.
    static void OpenWithBonus(Game& game, const std::string& path, const std::string& entry, int32_t side)
    {
        auto* stream = new FileStream;
        if (!stream->OpenPath(path.c_str(), false, 5)) {
            delete stream;
            FAIL() << path << " does not open";
        }
        game.SetStartingFromList(true);
        game.StartScenarioFromFile(stream);
        game.SetStartingFromList(false);
        game.HandleCommand(85);
        PopupMenu* experience = game.BattleOptionsPopup(Game::kChoiceExperience);
        ASSERT_NE(experience, nullptr);
        int32_t chosen = -1;
        for (int32_t i = 0; i < experience->Count(); ++i)
            if (std::string(experience->ItemText(i).CString()) == entry)
                chosen = i;
        ASSERT_GE(chosen, 0) << entry;
        experience->SetSelection(chosen);
        game.HandleCommand(109 + side);
        if (game.PlayModeGroup())
            game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
    }
};

} // namespace

// The rule's own case: with one human player and a bonus of 2, the player's unit of quality 7 is
// at 8 and the computer's units keep their quality; the computer's set-up and its first turn are
// run by GO as the player presses it, and the levels are read all through its planning and the
// minute that follows.
TEST_F(QualityBonusAgainstTheComputerTest, OnlyThePlayersUnitsCarryTheBonusWhileTheComputerPlans)
{
    Game& game = StartToMainScreen();
    Minimise();
    constexpr int32_t kGo = 9;
    const struct {
        const char* battle;
        int32_t side;
        const char* entry;
        int32_t bonus;
        uint32_t seed;
    } cases[] = {
        {"Brennet Crossroads", 0, "+2", 2, 1944u},
        {"Calder Lane", 1, "+3", 3, 2718u},
        {"Hollin Forest", 0, "+1", 1, 31337u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.battle);
        const Shipped* shipped = ShippedNamed(c.battle);
        ASSERT_NE(shipped, nullptr);
        game.SetHumanPlayers(1);
        ASSERT_NO_FATAL_FAILURE(OpenWithBonus(game, shipped->path, c.entry, c.side));
        ASSERT_EQ(gBattle->qualityBonus, c.bonus);
        ASSERT_EQ(game.HumanPlayers(), 1);
        SeedRandom(c.seed);
        LevelWatch watch(game, SideNumber(c.side), c.bonus);
        gGameContext = &watch;
        gBattle->HandleBattleCommand(kGo);
        ASSERT_FALSE(gBattle->inSetup);
        gBattle->HandleBattleCommand(kGo);
        gGameContext = &game;
        std::printf(
            "%s: planning %d of %d player's levels off, %d of %d computer's; minute %d of %d, %d of %d\n",
            c.battle, watch.planning.playerWrong, watch.planning.player, watch.planning.computerWrong,
            watch.planning.computer, watch.minute.playerWrong, watch.minute.player,
            watch.minute.computerWrong, watch.minute.computer);
        EXPECT_GT(watch.planning.computer, 0);
        EXPECT_GT(watch.minute.computer, 0);
        EXPECT_EQ(watch.planning.playerWrong, 0);
        EXPECT_EQ(watch.planning.computerWrong, 0);
        EXPECT_EQ(watch.minute.playerWrong, 0);
        EXPECT_EQ(watch.minute.computerWrong, 0);
    }
}
