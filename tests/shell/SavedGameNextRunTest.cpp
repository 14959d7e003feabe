// A game saved through the save box in one run of the program, taken up again from the selection
// list by a second run on the same data folder: nothing is carried over in memory, only the file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "SavedGameBytes.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavePane.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataRecords.h"
#include "units/Unit.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// What a player sees of a unit, to compare between the runs besides the bytes.
struct UnitState {
    int32_t kind;
    uint8_t side;
    uint8_t present;
    float x, y, facing;
    bool operator==(const UnitState&) const = default;
};

std::vector<UnitState> UnitsOf(Battle& battle)
{
    std::vector<UnitState> units;
    ObjectList& all = battle.UnitList();
    for (int i = 0; i < all.Count(); ++i) {
        auto* u = static_cast<Unit*>(all.GetAt(i));
        units.push_back({u->kind, u->side.Raw(), u->active, u->x, u->y, u->facing});
    }
    return units;
}

// The height of each standing vehicle's smoke column, which a read rolls afresh (0 for others).
std::vector<float> SmokeHeightsOf(Battle& battle)
{
    std::vector<float> heights;
    ObjectList& all = battle.UnitList();
    for (int i = 0; i < all.Count(); ++i) {
        auto* u = static_cast<Unit*>(all.GetAt(i));
        heights.push_back(u->kind == Unit::kVehicle && u->active ? static_cast<VehicleUnit*>(u)->smokeHeight
                                                                 : 0.0f);
    }
    return heights;
}

// Each map structure's damage and ruin walls (a wall piece left standing on a side once it falls).
struct StructureState {
    float damage;
    uint8_t walls[4];
};

std::vector<StructureState> StructuresOf(Battle& battle)
{
    std::vector<StructureState> structures;
    PointerList* all = battle.GetBattlefield()->Structures();
    for (int i = 0; all && i < all->Count(); ++i) {
        auto* s = static_cast<MapStructure*>(all->GetAt(i));
        structures.push_back(
            {s->damage, {s->ruinWalls[0], s->ruinWalls[1], s->ruinWalls[2], s->ruinWalls[3]}});
    }
    return structures;
}

// The Game's side of the stream.
struct PlayState {
    int32_t humanPlayers, localSide, playKind, turnTimeLimit;
    uint16_t seed;
    std::string gameName, password0, password1, title;
    int32_t currentTurn, lastTurn;
    uint8_t inSetup;
    bool operator==(const PlayState&) const = default;
};

PlayState PlayStateOf(const Game& game, const Battle& battle)
{
    return {game.HumanPlayers(),
            game.LocalSide(),
            game.PlayKind(),
            game.TurnTimeLimit(),
            game.SharedSeed(),
            game.GameName().CString(),
            game.PasswordRecord(kAxisSide).CString(),
            game.PasswordRecord(kAlliedSide).CString(),
            battle.title.CString(),
            battle.currentTurn,
            battle.lastTurn,
            battle.inSetup};
}

class SavedGameNextRunTest : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(800, 600);
        shipped_ = CopyShipped(programDir_.Path());
    }
    // The game as the program holds it, written again to a file of its own.
    Bytes WrittenAgain()
    {
        const std::string path = userDir_.File("again.bin");
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, 6));
        game_->WriteSavedGame(out);
        EXPECT_TRUE(out.Close());
        return UnpackedSavedGame(path);
    }
    fs::path SavedFile(const char* name) const
    {
        return userDir_.Path() / "Saved Games" / (std::string(name) + ".qve");
    }
    std::vector<Shipped> shipped_;
};

} // namespace

TEST_F(SavedGameNextRunTest, AGameSavedInOneRunLoadsInTheNextAsItWas)
{
    // First run: a shipped battle on the battle screen, one unit moved in the set-up, the orders
    // phase's save key and a typed name.
    Game& first = StartToMainScreen();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    const auto ridge = std::find_if(shipped_.begin(), shipped_.end(),
                                    [](const Shipped& s) { return s.file == "Ostrand Ridge"; });
    ASSERT_NE(ridge, shipped_.end());
    ASSERT_TRUE(LoadAsFromTheList(first, ridge->path));
    first.SetHumanPlayers(1);
    first.SetPlayKind(kPlayOneMachine);
    first.SetLocalSide(0);
    PString63 password;
    password.AssignCString("ridge");
    first.SetPasswordRecord(kAxisSide, password);
    first.SetTurnTimeLimit(300000);
    gBattle->OpenBattleScreen(true, false);
    first.SetScreenMode(kScreenModeNone);
    ASSERT_NE(gBattle->ordersPane, nullptr);
    ASSERT_TRUE(gBattle->ordersPane->IsVisible());
    auto* moved = static_cast<Unit*>(gBattle->UnitList().GetAt(0));
    moved->x += 7.5f;
    // Headings are kept to a ninetieth of a degree.
    moved->facing = 121.5f;
    // A house takes a shell: its damage and the walls it would leave go into the file.
    PointerList* structures = gBattle->GetBattlefield()->Structures();
    ASSERT_NE(structures, nullptr);
    ASSERT_GT(structures->Count(), 1);
    auto* hit = static_cast<MapStructure*>(structures->GetAt(0));
    hit->damage = 2.5f;
    const uint8_t walls[4] = {1, 0, 1, 0};
    std::copy(std::begin(walls), std::end(walls), hit->ruinWalls);

    gBattle->HandleKey('s', true, false);
    SavePane* box = first.SavePaneShown();
    ASSERT_NE(box, nullptr);
    box->NameField()->Clear();
    for (const char c : std::string("Ridge at dusk"))
        box->NameField()->TypeChar(static_cast<uint8_t>(c));
    first.HandleCommand(91);
    ASSERT_EQ(first.SavePaneShown(), nullptr);
    ASSERT_TRUE(fs::exists(SavedFile("Ridge at dusk")));
    const Bytes saved = UnpackedSavedGame(SavedFile("Ridge at dusk").string());
    const std::vector<UnitState> unitsBefore = UnitsOf(*gBattle);
    const PlayState playBefore = PlayStateOf(first, *gBattle);
    const std::vector<float> smokeBefore = SmokeHeightsOf(*gBattle);
    const std::vector<StructureState> structuresBefore = StructuresOf(*gBattle);
    EXPECT_EQ(std::string(first.SaveName().CString()), "Ridge at dusk");

    // The program ends; the second run starts on the same data folder and begins from the list.
    Shutdown();
    ASSERT_EQ(gBattle, nullptr);
    SetProgramFolder(programDir_.Path());
    Open(800, 600);
    Game& second = StartToMainScreen();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    second.HandleCommand(66);
    second.HandleCommand(67);
    GameSelectionScreen* list = second.SelectionScreen();
    ASSERT_NE(list, nullptr);
    // Saved games come before the scenarios, after the custom-battle row.
    list->MouseDown(40, GameSelectionScreen::kFirstRowTop + GameSelectionScreen::kRowHeight + 4, false, false,
                    false);
    ASSERT_EQ(list->Selected(0), 1);
    second.HandleCommand(72);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(std::string(second.SaveName().CString()), "Ridge at dusk");

    EXPECT_EQ(PlayStateOf(second, *gBattle), playBefore);
    EXPECT_EQ(UnitsOf(*gBattle), unitsBefore);
    // A standing vehicle's size roll is rolled again when it is read, within its type's range;
    // with the first run's heights put back, everything the file carries is written alike.
    ObjectList& all = gBattle->UnitList();
    int vehicles = 0;
    for (int i = 0; i < all.Count(); ++i) {
        auto* u = static_cast<Unit*>(all.GetAt(i));
        if (u->kind != Unit::kVehicle || !u->active)
            continue;
        auto* vehicle = static_cast<VehicleUnit*>(u);
        const float base = 0.75f * (vehicle->Type().size + 0.8f);
        EXPECT_GE(vehicle->smokeHeight, 2.0f * base - 0.01f) << "unit " << i;
        EXPECT_LE(vehicle->smokeHeight, 3.0f * base + 0.01f) << "unit " << i;
        vehicle->smokeHeight = smokeBefore[static_cast<size_t>(i)];
        ++vehicles;
    }
    EXPECT_GT(vehicles, 0);
    // The damaged house comes back as it was, and every undamaged one with the ruin walls it
    // would leave in the first run (the map, built again, rolls them afresh; the file keeps them).
    const std::vector<StructureState> structuresAfter = StructuresOf(*gBattle);
    ASSERT_EQ(structuresAfter.size(), structuresBefore.size());
    EXPECT_EQ(structuresAfter[0].damage, 2.5f);
    EXPECT_TRUE(std::equal(std::begin(walls), std::end(walls), structuresAfter[0].walls));
    int wallsDiffer = 0;
    for (size_t i = 1; i < structuresAfter.size(); ++i) {
        EXPECT_EQ(structuresAfter[i].damage, 0.0f) << "structure " << i;
        const uint8_t* before = structuresBefore[i].walls;
        wallsDiffer += std::equal(before, before + 4, structuresAfter[i].walls) ? 0 : 1;
    }
    EXPECT_EQ(wallsDiffer, 0) << "of " << structuresAfter.size() - 1 << " undamaged structures";
    const Bytes again = WrittenAgain();
    EXPECT_EQ(again.size(), saved.size());
    EXPECT_EQ(FirstDifference(again, saved), saved.size());
}
