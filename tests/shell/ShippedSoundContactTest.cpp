// A shipped battle played against the computer with fog of war full: within its first minutes an
// enemy is heard before he is seen, his marker stands where he is believed to be, and a click on
// it (as the player makes it) selects him, so the panel shows what it may tell of him. The battle is
// the night one, where men close in under cover of the dark and are heard long before they are
// made out; in daylight a first vague contact soon turns into a sighting.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/UnitInfoPanel.h"
#include "units/Unit.h"

namespace {

class ShippedSoundContactTest : public ShippedGameFixture {};

// The enemies the local player hears but does not see.
std::vector<Unit*> HeardEnemies(Battle& battle)
{
    std::vector<Unit*> heard;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->active && !unit->IsLocalPlayers() && unit->GetVisibleStatus(true) == 1)
            heard.push_back(unit);
    }
    return heard;
}

} // namespace

constexpr const char* kBattle = "Merrow Wood by Night";
// The minutes the sides are given to come within earshot of each other.
constexpr int kMinutesToHear = 3;
// The German heavy machine gun team's type, and the point before the outposts' line where
// the German player sets it up, within earshot of the Americans' line but out of their sight.
constexpr int32_t kHeavyMachineGun = 253;
constexpr float kForwardX = 230.0f;
constexpr float kForwardY = 560.0f;

TEST_F(ShippedSoundContactTest, AClickOnAHeardEnemysMarkerSelectsHimForThePanel)
{
    Game& game = StartToMainScreen();
    // The opening window goes with a click, as the player sends it away.
    Click(400, 300);
    Pump();
    ASSERT_EQ(app().FrontWindow(), nullptr);
    const auto shipped =
        std::find_if(shipped_.begin(), shipped_.end(), [](const Shipped& s) { return s.file == kBattle; });
    ASSERT_NE(shipped, shipped_.end());
    ASSERT_TRUE(LoadAsFromTheList(game, shipped->path));
    // The course is seeded after the load, which reseeds the generator from the units: in four
    // of six seeds tried the Germans hear an American in the first minute, in the other two the
    // sides meet only by sight; this is one of the four.
    SeedRandom(1);
    // As the options screen leaves them for the Axis: one player, fog of war full.
    game.SetHumanPlayers(1);
    game.SetPlayKind(0);
    game.SetLocalSide(0);
    game.SetFogOfWar(2);
    Battle& battle = *gBattle;
    battle.OpenBattleScreen(true, false);
    game.SetScreenMode(0);

    // The moment is set rather than waited for: in the set-up the German player puts a heavy
    // machine gun forward of the outposts, within reach of the Americans' line, where its fire draws
    // theirs in the dark.
    Unit* gun = nullptr;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count() && !gun; ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u->active && u->side.IsAxis() && u->typeIndex == kHeavyMachineGun)
            gun = u;
    }
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(gun->RepositionTo(kForwardX, kForwardY, true, nullptr, false));
    gun->facing = 270.0f;
    // GO ends the set-up; nothing is heard before a minute has been fought.
    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    EXPECT_TRUE(HeardEnemies(battle).empty());
    // Each minute: GO, the replay to its end, done.
    std::vector<Unit*> heard;
    for (int minute = 0; minute < kMinutesToHear && heard.empty(); ++minute) {
        battle.HandleBattleCommand(9);
        for (int i = 0; i < 200 && battle.playbackMode == 15; ++i)
            Step(1000);
        ASSERT_EQ(battle.playbackMode, 13);
        battle.HandleBattleCommand(10);
        Step(0);
        heard = HeardEnemies(battle);
    }
    ASSERT_FALSE(heard.empty()) << "nobody heard in " << kMinutesToHear << " minutes of " << kBattle;
    Unit* contact = heard.front();

    // His marker stands on the ground where he is believed to be: the click goes just above it.
    // The player's own men within a few metres of that place would take the click first (the
    // picking prefers them): they stand aside, so that the click finds the marker alone.
    float sx = 0.0f, sy = 0.0f, h = 0.0f;
    contact->GetApparentPosition(&sx, &sy, &h);
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u != contact && u->active && u->IsLocalPlayers() && std::hypot(u->x - sx, u->y - sy) < 40.0f)
            u->x -= 100.0f;
    }
    battle.GetBattlefield()->InvalidateView();
    app().DrawFrame();
    EXPECT_TRUE(contact->positionErrorX != 0 || contact->positionErrorY != 0) << "heard only roughly";
    ASSERT_TRUE(gRenderer->ProjectPoint(&sx, &sy, h, false)) << "in the side's opening view";
    ASSERT_EQ(battle.selectedUnit, nullptr);
    Click(static_cast<int>(sx), static_cast<int>(sy) - 3);
    Pump();
    EXPECT_EQ(battle.selectedUnit, contact);
    auto* panel = static_cast<UnitInfoPanel*>(battle.statusPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->ShowsBattleSummary());
    EXPECT_EQ(contact->GetVisibleStatus(true), 1) << "selecting him tells no more";
}
