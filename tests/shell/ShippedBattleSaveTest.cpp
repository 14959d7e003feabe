// Every shipped battle, played by the computer on both sides and saved after its turns, reads back
// as the game it was: the game read from the file writes the very same bytes again.
#include <algorithm>
#include <string>
#include <vector>

#include "SavedGameBytes.h"
#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What a read makes afresh rather than taking from the file: the smoke column of each standing
// vehicle and the ruin walls of each undamaged house.
struct Remade {
    std::vector<float> smoke;
    std::vector<std::vector<uint8_t>> walls;
};

Remade RemadeOf(Battle& battle)
{
    Remade remade;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        remade.smoke.push_back(u->kind == Unit::kVehicle ? static_cast<VehicleUnit*>(u)->smokeHeight : 0.0f);
    }
    PointerList* structures = battle.GetBattlefield()->Structures();
    for (int i = 0; structures && i < structures->Count(); ++i) {
        auto* s = static_cast<MapStructure*>(structures->GetAt(i));
        remade.walls.emplace_back(std::begin(s->ruinWalls), std::end(s->ruinWalls));
    }
    return remade;
}

void PutBack(Battle& battle, const Remade& remade)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count() && static_cast<size_t>(i) < remade.smoke.size(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u->kind == Unit::kVehicle)
            static_cast<VehicleUnit*>(u)->smokeHeight = remade.smoke[static_cast<size_t>(i)];
    }
    PointerList* structures = battle.GetBattlefield()->Structures();
    for (int i = 0; structures && i < structures->Count() && static_cast<size_t>(i) < remade.walls.size();
         ++i) {
        auto* s = static_cast<MapStructure*>(structures->GetAt(i));
        std::copy(remade.walls[static_cast<size_t>(i)].begin(), remade.walls[static_cast<size_t>(i)].end(),
                  s->ruinWalls);
    }
}

// Men and the weapons they carry, unit by unit: what a read may not change.
std::vector<int32_t> MenAndWeaponsOf(Battle& battle)
{
    std::vector<int32_t> values;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        values.push_back(u->casualties);
        values.push_back(u->active);
        if (auto* infantry = dynamic_cast<InfantryUnit*>(u))
            for (uint8_t count : infantry->memberCounts)
                values.push_back(count);
    }
    return values;
}

class ShippedBattleSaveTest : public ShippedGameFixture {};

} // namespace

TEST_F(ShippedBattleSaveTest, EachBattlePlayedAndSavedReadsBackAsItWas)
{
    Game& game = StartToMainScreen();
    // The window is minimised: the computer's thinking draws no frames.
    Minimise();
    int battles = 0;
    for (const Shipped& battle : shipped_) {
        if (battle.path.size() < 4 || battle.path.substr(battle.path.size() - 4) != ".qve")
            continue;
        SCOPED_TRACE(battle.file);
        ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, battle.path, 2));
        // The player's side was asked at each orders phase (with one human player, without a
        // dialog); the computer's side never is.
        game.SetHasPasswordMark(kAxisSide, true);
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string first = userDir_.File("played.qve");
        Save(game, first);
        const Remade remade = RemadeOf(*gBattle);
        const std::vector<int32_t> menBefore = MenAndWeaponsOf(*gBattle);
        const Bytes saved = UnpackedSavedGame(first);
        ASSERT_FALSE(saved.empty());

        ASSERT_NO_FATAL_FAILURE(ReadBack(game, first));
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(MenAndWeaponsOf(*gBattle), menBefore);
        // A battle read past its set-up counts both sides as having passwords; the mark of the
        // computer's side means nothing to a one-player game and is put back with the rest.
        EXPECT_TRUE(game.HasPasswordMark(kAxisSide));
        EXPECT_TRUE(game.HasPasswordMark(kAlliedSide));
        game.SetHasPasswordMark(kAlliedSide, false);
        PutBack(*gBattle, remade);
        const std::string second = userDir_.File("again.qve");
        Save(game, second);
        const Bytes again = UnpackedSavedGame(second);
        EXPECT_EQ(again.size(), saved.size());
        EXPECT_EQ(FirstDifference(again, saved), saved.size());
        ++battles;
    }
    EXPECT_GE(battles, 3);
}
