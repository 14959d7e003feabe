// A gun whose crew has left it stands empty: the men are drawn with the crew on foot, none at the
// gun. Tollen Bridge as the player meets it: the computer sets up and fights both sides until a
// gun's crew is sent off as a team of its own and comes onto the field. Which minute that happens
// in depends on how the battle plays, so the battle is played on, from a few seeds in turn, until
// it does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "units/Unit.h"

namespace {

// A crew on the field that left a gun (an infantry unit) now gone from the field, or null.
InfantryUnit* CrewOutOfAGoneGun(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (!crew || !crew->active || !crew->parentVehicle || crew->parentVehicle->kind != Unit::kInfantry)
            continue;
        auto* gun = static_cast<InfantryUnit*>(crew->parentVehicle);
        const int kind = gun->GetWeaponKind();
        if (!gun->active && (kind == 2 || kind == 3 || kind == 4))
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
    const Shipped* tollen = ShippedNamed("Tollen Bridge");
    ASSERT_NE(tollen, nullptr);

    // Each seed plays the battle afresh for at most kMinutes minutes; the first crew found ends
    // the search. The first seed is one whose play has such a crew early on; the others are there
    // for when the play changes.
    constexpr uint32_t kSeeds[] = {4, 2718, 1, 2, 3, 5, 6, 7};
    constexpr int kMinutes = 8;
    InfantryUnit* crew = nullptr;
    for (const uint32_t seed : kSeeds) {
        ASSERT_NO_FATAL_FAILURE(OpenAgainstTheComputer(game, tollen->path, 1, seed));
        Battle& battle = *gBattle;
        PlayBothSides(battle, 0);
        for (int minute = 1; minute <= kMinutes && !crew; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            crew = CrewOutOfAGoneGun(battle);
            if (crew)
                std::printf("seed %u: a gun's crew has left it in minute %d\n", seed, minute);
        }
        if (crew)
            break;
    }
    ASSERT_NE(crew, nullptr) << "no gun's crew left its gun";
    auto* gun = static_cast<InfantryUnit*>(crew->parentVehicle);
    // The men are with the crew now: the gun has no figure of its own.
    EXPECT_EQ(gun->GetFigureGroupCount(), 0);
    EXPECT_GE(crew->GetFigureGroupCount(), 1);
}
