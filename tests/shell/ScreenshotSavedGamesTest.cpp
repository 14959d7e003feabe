// Saved games for looking at the running game's screens: Calder Lane for the British against the
// computer, the set-up over and the first Churchill knocked out with its crew still aboard. Written
// where KESTRIN_ABANDONED_OUT names (the screenshot script), else into the test's own folder, and
// read back as the list reads it.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

namespace {

class ScreenshotSavedGamesTest : public ShippedGameFixture {};

// The first vehicle of the British side in the battle's list, and its place there.
int FirstAlliedVehicle(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u->kind == Unit::kVehicle && !u->side.IsAxis())
            return i;
    }
    return -1;
}

} // namespace

TEST_F(ScreenshotSavedGamesTest, CalderLaneWithAChurchillAbandonedIsSavedAndReadBack)
{
    Game& game = StartToMainScreen();
    const auto calder = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == "Calder Lane"; });
    ASSERT_NE(calder, shipped_.end());
    ASSERT_TRUE(LoadAsFromTheList(game, calder->path));
    game.SetHumanPlayers(1);
    game.SetPlayKind(0);
    game.SetLocalSide(1);
    Battle& battle = *gBattle;
    battle.OpenBattleScreen(true, false);
    game.SetScreenMode(kScreenModeNone);
    SeedRandom(2718);
    // The computer sets the Germans up; the British orders phase begins.
    battle.RunComputerTurn(0);
    battle.LeaveSetup();
    ASSERT_FALSE(battle.inSetup);

    const int index = FirstAlliedVehicle(battle);
    ASSERT_GE(index, 0);
    auto* churchill = static_cast<Unit*>(battle.UnitList().GetAt(index));
    churchill->active = 0;
    churchill->bailedOut = 0;
    ASSERT_TRUE(churchill->IsWaitingOffMap()) << "knocked out with the crew aboard";

    PString63 name;
    name.AssignCString("Calder Lane abandoned");
    game.SetGameName(name);
    const char* wanted = std::getenv("KESTRIN_ABANDONED_OUT");
    const std::string path = wanted && *wanted ? wanted : userDir_.File("Calder Lane abandoned.qve");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 6));
        game.WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
    }
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5));
    ASSERT_TRUE(game.ReadSavedGame(in, nullptr));
    in.Close();
    ASSERT_NE(gBattle, nullptr);
    ASSERT_EQ(FirstAlliedVehicle(*gBattle), index);
    auto* read = static_cast<Unit*>(gBattle->UnitList().GetAt(index));
    EXPECT_FALSE(gBattle->inSetup);
    EXPECT_TRUE(read->IsWaitingOffMap());
}
