// The houses that fall with men inside: Tollen's east bank with the German squads at the stone
// bridge standing in the houses, and the American guns that are to bring the houses down on them
// (two 155 mm observers, three Shermans, two pack howitzers) on the map from the first minute.
// Tollen's text has a group that arrives on turn 6 and closes with an "end" of its own: the guns
// added to the battle must stand on the map, not arrive with that group from the west edge.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "shell/ShippedGameFixture.h"
#include "support/ProvingGround.h"
#include "units/Unit.h"

namespace {

class ProvingHousesUnderTheGunsTest : public ShippedGameFixture {
  protected:
    ProvingHousesUnderTheGunsTest() : ShippedGameFixture(1024, 768) {}
};

// A house, barn, shed, hall or church: every structure but a bridge (kinds 51 to 61).
bool StandsInAHouse(const Battlefield& map, const Unit& unit)
{
    PointerList* structures = map.Structures();
    for (int s = 0; structures && s < structures->Count(); ++s) {
        const auto* structure = static_cast<const MapStructure*>(structures->GetAt(s));
        if (!structure->IsBuilding() && !structure->destroyed && structure->IsOccupant(unit))
            return true;
    }
    return false;
}

} // namespace

TEST_F(ProvingHousesUnderTheGunsTest, TheGunsStandOnTheMapFromTheStartAndTheGermansInTheHouses)
{
    Game& game = StartToMainScreen();
    Minimise();
    std::string error;
    const std::string path = MakeProvingGround(programDir_.Path(), "Houses_Under_The_Guns", error);
    ASSERT_FALSE(path.empty()) << error;
    OpenAgainstTheComputer(game, path, kAlliedSide.Value(), 1944);
    ASSERT_NE(gBattle, nullptr);
    Battle& battle = *gBattle;
    // The German set-up is the computer's: the squads must still be in the houses after it.
    battle.RunComputerTurn(kAxisSide.Value());
    ASSERT_NE(battle.GetBattlefield(), nullptr);
    std::map<std::pair<int, int32_t>, int> onTheMap; // (kind, type) -> units
    int germansInHouses = 0;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (!unit->active || unit->removed != 0)
            continue;
        if (unit->side.IsAxis())
            germansInHouses +=
                unit->kind == Unit::kInfantry && StandsInAHouse(*battle.GetBattlefield(), *unit);
        else
            ++onTheMap[{unit->kind, unit->typeIndex}];
    }
    EXPECT_EQ((onTheMap[{Unit::kInfantry, 33}]), 2) << "the 155 mm observers";
    EXPECT_EQ((onTheMap[{Unit::kVehicle, 22}]), 3) << "the Shermans";
    EXPECT_EQ((onTheMap[{Unit::kInfantry, 29}]), 2) << "the pack howitzers";
    // The company and platoon headquarters, a squad and two machine-gun teams.
    EXPECT_GE(germansInHouses, 5);
}
