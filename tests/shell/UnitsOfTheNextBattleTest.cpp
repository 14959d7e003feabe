// The shipped operation's next battle, reached as a player reaches it: its first battle played
// against the computer to its end, the report's NEXT BATTLE pressed. The next battle's orders are
// read first, before anything else is said, and its forces stand apart as they are set up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "shell/AlertKinds.h"
#include "shell/BriefingTextPane.h"
#include "units/Unit.h"

namespace {

struct Place {
    Unit* unit;
    float x, y;
};

class UnitsOfTheNextBattleTest : public ShippedGameFixture {
  protected:
    // The operation taken from the list, for one player on the Allied side against the computer,
    // as the screens open it; the player leaves the units where the scenario put them and presses
    // GO each minute, and is done with each replay; after the minutes the battle ends: after its
    // last minute as every battle ends, earlier as it ends when both sides agree to a cease-fire.
    void PlayTheFirstBattle(Game& game, int minutes, uint32_t seed = 2718)
    {
        ASSERT_TRUE(LoadAsFromTheList(game, CopyShippedOperation(programDir_.Path())));
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gOperation, nullptr);
        // The Allied plate, one player, the side's briefing read: the battle screen.
        game.HandleCommand(110);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        ASSERT_EQ(game.LocalSide(), 1);
        ASSERT_EQ(game.HumanPlayers(), 1);
        SeedRandom(seed);
        for (int minute = 1; minute <= minutes && !gBattle->endReport; ++minute) {
            game.HandleCommand(9);
            game.HandleCommand(10);
        }
        if (!gBattle->endReport)
            gBattle->EndBattle(2);
        ASSERT_NE(gBattle->endReport, nullptr);
        ASSERT_EQ(gOperation->BattleNumber(), 2);
    }
};

} // namespace

// NEXT BATTLE on the first battle's report opens the second battle's set-up with its orders in
// front of the player, headed with the battle's number and where the front now stands, as the
// first battle's orders were; the news that reinforcements have come follows once the orders are
// put away.
TEST_F(UnitsOfTheNextBattleTest, TheNextBattlesOrdersAreReadFirstThenTheReinforcements)
{
    Game& game = StartToMainScreen();
    Minimise();
    ASSERT_NO_FATAL_FAILURE(PlayTheFirstBattle(game, 1));
    game.HandleCommand(120);
    ASSERT_NE(gBattle, nullptr);
    ASSERT_TRUE(gBattle->inSetup) << "the second battle begins with its set-up";
    // The idle pass that follows, as the main loop runs it.
    game.Idle();
    EXPECT_EQ(game.OpenAlert(), nullptr) << "nothing is said before the orders";
    ASSERT_NE(game.BriefingPane(), nullptr) << "the second battle's briefing opens by itself";
    ASSERT_FALSE(game.BriefingPane()->Lines().empty());
    const std::vector<std::string>& lines = game.BriefingPane()->Lines();
    EXPECT_EQ(lines.front(), "Battle #2 of 3");
    // Under it, where the first battle left the front: the middle of its 20 m cell, counted from
    // the edge the Allies attack from.
    ASSERT_GE(lines.size(), 3u);
    const int front = static_cast<int>((static_cast<float>(gOperation->advance) + 0.5f) * 20.0f);
    EXPECT_EQ(lines[1],
              "The front stands " + std::to_string(front) + " m in from the attacker's edge of the map.");
    EXPECT_EQ(lines[2], "");
    game.Idle();
    EXPECT_EQ(game.OpenAlert(), nullptr) << "nothing is put over the orders while they are read";
    // DONE on the briefing: the battlefield comes back, and with it the news.
    game.HandleCommand(87);
    game.Idle();
    EXPECT_EQ(game.BriefingPane(), nullptr);
    ASSERT_NE(game.OpenAlert(), nullptr);
    const std::vector<std::string> texts = TextsBelow(game.OpenAlert());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reinforcements have arrived."), texts.end());
}

// After NEXT BATTLE the survivors of the first battle are set up again near where it left them and
// the groups of the second day come in at their edge, each unit placed apart from those placed
// before it: no other unit within its spacing on both axes, 10 m for infantry and 15 m for the
// other kinds. So any two units of a side placed there stand 10 m apart or more on one axis at
// least, and two vehicles 15 m.
TEST_F(UnitsOfTheNextBattleTest, TheNextSetUpPlacesEveryUnitApartFromTheOthers)
{
    Game& game = StartToMainScreen();
    Minimise();
    // A first battle that leaves the operation going: one that pushes the front back far enough
    // ends the operation instead.
    bool goesOn = false;
    for (const uint32_t seed : {2718u, 1u, 2u, 3u, 4u}) {
        ASSERT_NO_FATAL_FAILURE(PlayTheFirstBattle(game, 12, seed));
        if (!gOperation->IsOver()) {
            goesOn = true;
            break;
        }
    }
    ASSERT_TRUE(goesOn);
    game.HandleCommand(120);
    ASSERT_NE(gBattle, nullptr);
    ASSERT_TRUE(gBattle->inSetup);
    std::vector<Unit*> placed;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        // Carried units ride with their carrier; units that cannot move stay where they are.
        if ((u->kind == Unit::kInfantry || u->kind == Unit::kVehicle) && u->active && u->CanMoveNow() &&
            !u->IsPassenger(false))
            placed.push_back(u);
    }
    ASSERT_GE(placed.size(), 20u);
    int pairs = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            Unit& a = *placed[i];
            Unit& b = *placed[j];
            if (a.side != b.side)
                continue;
            ++pairs;
            const float spacing = a.kind != Unit::kInfantry && b.kind != Unit::kInfantry ? 15.0f : 10.0f;
            const float apart = std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
            EXPECT_GE(apart, spacing)
                << (a.side.IsAxis() ? "Axis" : "Allied") << " kinds " << a.kind << " and " << b.kind
                << " (types " << a.typeIndex << ", " << b.typeIndex << ") at (" << a.x << ", " << a.y
                << ") and (" << b.x << ", " << b.y << ")";
        }
    }
    std::printf("%zu units placed, %d pairs of a side\n", placed.size(), pairs);
}
