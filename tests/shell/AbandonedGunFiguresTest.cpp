// A gun whose crew has left it stands empty: the men are drawn with the crew on foot, none at the
// gun. Tollen Bridge as the player meets it: the computer sets up and fights both sides until a
// gun's crew is sent off as a team of its own and comes onto the field.
#include <algorithm>
#include <string>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

// A crew on the field that left a gun (an infantry unit), or null.
InfantryUnit* CrewOutOfAGun(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (crew && crew->active && crew->parentVehicle && crew->parentVehicle->kind == Unit::kInfantry)
            return crew;
    }
    return nullptr;
}

} // namespace

class AbandonedGunFiguresTest : public ShippedGameFixture {};

TEST_F(AbandonedGunFiguresTest, AGunWhoseCrewLeftShowsNoMenAtTheGun)
{
    Game& game = StartToMainScreen();
    Minimise();
    const auto tollen = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == "Tollen Bridge"; });
    ASSERT_NE(tollen, shipped_.end());
    ASSERT_TRUE(LoadAsFromTheList(game, tollen->path));
    Battle& battle = *gBattle;
    game.SetHumanPlayers(1);
    game.SetPlayKind(0);
    game.SetLocalSide(1);
    battle.OpenBattleScreen(true, false);
    game.SetScreenMode(kScreenModeNone);
    SeedRandom(2718);
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.LeaveSetup();

    InfantryUnit* crew = nullptr;
    for (int minute = 1; minute <= 4 && !crew; ++minute) {
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.RunActionPhase(true, false);
        EndTheComputedMinute(battle);
        crew = CrewOutOfAGun(battle);
    }
    ASSERT_NE(crew, nullptr) << "no gun's crew left its gun";
    auto* gun = static_cast<InfantryUnit*>(crew->parentVehicle);
    const int kind = gun->GetWeaponKind();
    ASSERT_TRUE(kind == 2 || kind == 3 || kind == 4) << kind;
    ASSERT_EQ(gun->active, 0);
    // The men are with the crew now: the gun has no figure of its own.
    EXPECT_EQ(gun->GetFigureGroupCount(), 0);
    EXPECT_GE(crew->GetFigureGroupCount(), 1);
}
