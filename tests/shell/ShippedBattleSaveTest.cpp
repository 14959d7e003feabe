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
#include "units/Geometry.h"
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

// A unit the player turns in the set-up to face a point a hair to either side of a whole turn
// reads back facing the same way, and the game read back writes the very same bytes again: the
// record's ninetieths of a degree would round a facing a hair short of 360 up to a full turn.
TEST_F(ShippedBattleSaveTest, AUnitTurnedAHairShortOfAWholeTurnReadsBackAsItWasSaved)
{
    Game& game = StartToMainScreen();
    Minimise();
    auto battle = std::find_if(shipped_.begin(), shipped_.end(), [](const Shipped& s) {
        return s.path.size() >= 4 && s.path.substr(s.path.size() - 4) == ".qve";
    });
    ASSERT_NE(battle, shipped_.end());
    struct Case {
        const char* name;
        float across; // metres across the line 100 m ahead, negative short of the whole turn
    };
    for (const Case& c : {Case{"a hair short of a whole turn", -0.005f}, Case{"a hair past it", 0.005f}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadAsFromTheList(game, battle->path));
        ASSERT_NE(gBattle, nullptr);
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        ObjectList& units = gBattle->UnitList();
        int index = -1;
        for (int i = 0; i < units.Count() && index < 0; ++i) {
            auto* u = static_cast<Unit*>(units.GetAt(i));
            if (u->active && (u->kind == Unit::kInfantry || u->kind == Unit::kVehicle))
                index = i;
        }
        ASSERT_GE(index, 0);
        auto* unit = static_cast<Unit*>(units.GetAt(index));
        // Turned where it stands, as the set-up's facing order does.
        ASSERT_EQ(unit->RepositionTo(unit->x + 100.0f, unit->y + c.across, false, nullptr, false), 1);
        const float turnedTo = HeadingDegrees(100.0f, c.across);
        ASSERT_LT(RelativeBearing(unit->facing, 0.0f, 0.0f, 100.0f, c.across, true), 0.0001f);

        game.SetHasPasswordMark(kAxisSide, true);
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string first = userDir_.File("turned.qve");
        Save(game, first);
        const Remade remade = RemadeOf(*gBattle);
        const Bytes saved = UnpackedSavedGame(first);
        ASSERT_FALSE(saved.empty());

        ASSERT_NO_FATAL_FAILURE(ReadBack(game, first));
        ASSERT_NE(gBattle, nullptr);
        PutBack(*gBattle, remade);
        ASSERT_GT(gBattle->UnitList().Count(), index);
        const auto* back = static_cast<Unit*>(gBattle->UnitList().GetAt(index));
        EXPECT_GE(back->facing, 0.0f);
        EXPECT_LT(back->facing, 360.0f);
        EXPECT_LT(RelativeBearing(back->facing, 0.0f, 0.0f, 100.0f, c.across, true), 1.0f / 90.0f)
            << "turned to " << turnedTo << ", read back facing " << back->facing;
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string second = userDir_.File("again.qve");
        Save(game, second);
        const Bytes again = UnpackedSavedGame(second);
        EXPECT_EQ(again.size(), saved.size());
        EXPECT_EQ(FirstDifference(again, saved), saved.size());
    }
}
