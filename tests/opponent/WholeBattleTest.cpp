#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/ComputerPlayerState.h"
#include "opponent/PlanGroup.h"
#include "platform/Events.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/TempDir.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/UnitStateDigest.h"

namespace {

// A shipped scenario the build made (the first by name when none is named), copied where the game
// looks for scenarios.
std::string CopyOneShipped(const std::filesystem::path& programFolder, const std::string& name = {})
{
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().extension() == ".qve" && (name.empty() || entry.path().stem() == name))
            found.push_back(entry.path());
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end());
    std::filesystem::copy_file(found.front(), to / found.front().filename(),
                               std::filesystem::copy_options::overwrite_existing);
    return (to / found.front().filename()).string();
}

// The unit's orders as they stand: its waypoints.
uint64_t OrdersDigest(const Unit& unit)
{
    StateDigest d;
    AddUnitOrders(d, unit);
    return d.value;
}

// The state the battle view's signature also folds, the same way, with the units' links by their
// places in the list (a second run makes its units at other addresses).
uint64_t BattleStateDigest(Battle& battle)
{
    StateDigest d;
    d.Add(gRandom.State());
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        AddUnitState(d, *unit);
        d.Add(units.IndexOf(unit->target));
        d.Add(units.IndexOf(unit->headquarters));
    }
    for (ObjectList* plan : battle.planGroups.values) {
        if (!plan)
            continue;
        for (int g = 0; g < plan->Count(); ++g) {
            auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
            d.Add(group->kind);
            for (int i = 0; i < group->Count(); ++i)
                d.Add(units.IndexOf(group->GetAt(i)));
        }
    }
    return d.value;
}

// A halt point: where a unit stops, or the point it turns to face, given by the halt command; the
// unit need not be able to stand there.
constexpr int32_t kHaltRow = 17;
constexpr int32_t kHaltCommand = 37;

// Whether the cell's set-up zone code is one of the unit's own: its own code when it has one,
// else any of its side's three.
bool InOwnZone(const Unit& unit, Battlefield& map)
{
    const int i = static_cast<int>(unit.x / 20.0f);
    const int j = static_cast<int>(unit.y / 20.0f);
    if (i < 0 || j < 0 || i >= map.Width() || j >= map.Height())
        return false;
    const int32_t code = map.Cell(i, j).flags >> kCellZoneShift;
    if (unit.setupZone != 0)
        return code == static_cast<int32_t>(unit.setupZone);
    return unit.side == kAlliedByte ? code >= 1 && code <= 3 : code >= 4 && code <= 6;
}

} // namespace

class WholeBattleTest : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(1024, 768);
        scenario_ = CopyOneShipped(programDir_.Path());
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // Every placed unit stands where it may, in its own zone (units left where the scenario put
    // them, and riders, aside).
    void CheckSetup(Battle& battle)
    {
        Battlefield& map = *battle.GetBattlefield();
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || unit->setupZone == 7 || unit->IsPassenger(false))
                continue;
            EXPECT_TRUE(InOwnZone(*unit, map)) << "set-up: unit " << i << " at (" << unit->x << ", "
                                               << unit->y << ") outside its zone " << unit->setupZone;
            EXPECT_TRUE(unit->CanEnter(unit->x, unit->y, 1))
                << "set-up: unit " << i << " at (" << unit->x << ", " << unit->y << ")";
        }
    }

    // Each order given this turn is one the orders menu would have allowed the unit as it stood
    // before (its waypoints not yet replaced), and every waypoint is ground the unit may enter
    // (exit points past an edge and halt points aside). A vehicle standing where a route passes
    // is no fault of the plotting: the route search reads the ground alone, and the moving
    // vehicle waits for, sends aside or drives round the one in its way when it gets there. So a
    // point a vehicle is refused only because another vehicle stands there (the speed query names
    // it, and the ground and its burning cells would let the vehicle through) is let pass.
    void CheckGivenOrders(Battle& battle, const std::vector<uint64_t>& before, int turn)
    {
        const Battlefield& map = *battle.GetBattlefield();
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || static_cast<size_t>(i) >= before.size() || OrdersDigest(*unit) == before[i])
                continue;
            ++givenOrders_;
            const int32_t count = unit->waypointCount;
            std::set<int32_t> rows;
            for (int32_t w = 0; w < count; ++w) {
                const float x = unit->waypoints[w].x;
                const float y = unit->waypoints[w].y;
                rows.insert(unit->waypoints[w].orderType);
                if (unit->waypoints[w].orderType == kHaltRow || x < 0.0f || y < 0.0f ||
                    x >= map.WidthMetres() || y >= map.HeightMetres())
                    continue;
                gVehicleBlockingUnit = nullptr;
                const bool enters = unit->CanEnter(x, y, 1);
                const Unit* inTheWay = gVehicleBlockingUnit;
                const bool onlyAVehicleInTheWay =
                    !enters && unit->kind == Unit::kVehicle && inTheWay && !map.TestCellEffect(x, y, nullptr);
                if (onlyAVehicleInTheWay)
                    ++vehiclesInTheWay_;
                EXPECT_TRUE(enters || onlyAVehicleInTheWay)
                    << "turn " << turn << ": unit " << i << " (kind " << unit->kind << ", at " << unit->x
                    << ", " << unit->y << ") waypoint " << w << " of row " << unit->waypoints[w].orderType
                    << " at (" << x << ", " << y << ")";
            }
            // A rider takes no orders from the menu: its own moves come from its vehicle's planning,
            // and getting down is its own decision.
            const auto* rider = unit->kind == Unit::kInfantry ? dynamic_cast<InfantryUnit*>(unit) : nullptr;
            if (rider && rider->carrier)
                continue;
            unit->waypointCount = 0;
            for (int32_t row : rows) {
                const int32_t code =
                    row == kHaltRow ? kHaltCommand : static_cast<int32_t>(gOrderTypeTable.Row(row).orderCode);
                ++checkedRows_[unit->kind == Unit::kVehicle ? 1 : 0][std::clamp(row, 0, 17)];
                EXPECT_TRUE(unit->IsCommandAllowed(code))
                    << "turn " << turn << ": unit " << i << " (kind " << unit->kind << ") given row " << row
                    << ", command " << code;
            }
            unit->waypointCount = count;
        }
    }

    // No unit stands in two groups, and each side's plan written out reads back as the same
    // groups of the same units, to the last byte.
    void CheckPlans(Battle& battle, int turn)
    {
        std::set<RootObject*> grouped;
        for (ObjectList* plan : battle.planGroups.values) {
            if (!plan)
                continue;
            for (int g = 0; g < plan->Count(); ++g) {
                auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
                for (int i = 0; i < group->Count(); ++i)
                    EXPECT_TRUE(grouped.insert(group->GetAt(i)).second)
                        << "turn " << turn << ": a unit in two groups";
            }
        }
        const std::string path = dir_.File("plan.bin");
        const std::vector<unsigned char> bytes =
            WrittenBytes(path, [&](FileStream& out) { WriteComputerPlayerState(battle, out); });
        ASSERT_FALSE(bytes.empty());
        ComputerPlayerState read;
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        ASSERT_TRUE(ReadComputerPlayerState(in, read)) << "turn " << turn;
        EXPECT_EQ(in.GetRemaining(), 0u) << "turn " << turn;
        in.Close();
        for (int side = 0; side < 2; ++side) {
            ObjectList* plan = battle.planGroups[SideNumber(side)];
            ASSERT_EQ(read.present[SideNumber(side)], plan != nullptr) << "turn " << turn;
            if (!plan)
                continue;
            ASSERT_EQ(read.groups[SideNumber(side)].size(), static_cast<size_t>(plan->Count()))
                << "turn " << turn;
            for (int g = 0; g < plan->Count(); ++g) {
                auto* group = static_cast<PlanGroup*>(plan->GetAt(g));
                const ComputerPlayerState::Group& back = read.groups[SideNumber(side)][g];
                EXPECT_EQ(back.kind, group->kind) << "turn " << turn << " side " << side << " group " << g;
                std::vector<int32_t> ids;
                for (int i = 0; i < group->Count(); ++i)
                    ids.push_back(UnitRefOf(static_cast<Unit*>(group->GetAt(i))));
                EXPECT_EQ(back.unitIds, ids) << "turn " << turn << " side " << side << " group " << g;
            }
        }
        // Written again, the plan gives the very same bytes.
        EXPECT_EQ(WrittenBytes(path, [&](FileStream& out) { WriteComputerPlayerState(battle, out); }), bytes);
    }

    int OrderedUnits(Battle& battle, int32_t side)
    {
        int n = 0;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->active && (unit->side.IsAxis() ? 0 : 1) == side && unit->waypointCount > 0)
                ++n;
        }
        return n;
    }

    // One side's computer turn: the thinking window's steps draw frames only while the window is shown.
    void ComputerTurn(Battle& battle, int32_t side, bool drawFrames)
    {
        const uint32_t frames = app().FramesDrawn();
        battle.RunComputerTurn(side);
        if (drawFrames) {
            EXPECT_GT(app().FramesDrawn(), frames + 1) << "side " << side;
        } else {
            EXPECT_EQ(app().FramesDrawn(), frames) << "side " << side;
        }
    }

    // The computer plans both sides: their set-up, then turns of orders, each followed by the
    // computed minute run to its end and done with, as the player ends it. The minutes are started
    // here rather than through the end-of-orders command, so that no surrender stops the battle
    // before the turns are played.
    // The battle screen is open, as in a player's game; with drawFrames the window is shown, so
    // every progress step of the planning draws a frame of the battle, and without it the window
    // is minimised and nothing is drawn.
    std::vector<uint64_t> PlayBattle(Game& game, int turns, bool drawFrames)
    {
        platform::Event shown;
        shown.kind = drawFrames ? platform::EventKind::Activate : platform::EventKind::Deactivate;
        platform::InjectEvent(shown);
        app().EventStep();
        EXPECT_EQ(app().IsActive(), drawFrames);
        std::vector<uint64_t> digests;
        EXPECT_TRUE(LoadFromTheListSeeded(game, scenario_, 4321));
        if (!gBattle)
            return digests;
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
        game.SetFogOfWar(0);
        Battle& battle = *gBattle;
        battle.OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        EXPECT_TRUE(battle.inSetup);
        ComputerTurn(battle, 0, drawFrames);
        ComputerTurn(battle, 1, drawFrames);
        CheckSetup(battle);
        CheckPlans(battle, 0);
        battle.LeaveSetup();
        digests.push_back(BattleStateDigest(battle));
        std::printf("set-up: digest %016llx\n", static_cast<unsigned long long>(digests.back()));
        ObjectList& units = battle.UnitList();
        for (int turn = 1; turn <= turns; ++turn) {
            std::vector<uint64_t> before;
            for (int i = 0; i < units.Count(); ++i)
                before.push_back(OrdersDigest(*static_cast<Unit*>(units.GetAt(i))));
            ComputerTurn(battle, 0, drawFrames);
            ComputerTurn(battle, 1, drawFrames);
            CheckGivenOrders(battle, before, turn);
            CheckPlans(battle, turn);
            const int ordered0 = OrderedUnits(battle, 0);
            const int ordered1 = OrderedUnits(battle, 1);
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            digests.push_back(BattleStateDigest(battle));
            std::printf("turn %d: side 0 ordered %d, side 1 ordered %d, digest %016llx\n", turn, ordered0,
                        ordered1, static_cast<unsigned long long>(digests.back()));
        }
        return digests;
    }

    std::string scenario_;
    TempDir dir_;
    int givenOrders_ = 0;
    // Waypoints let pass only because another vehicle stood there.
    int vehiclesInTheWay_ = 0;
    // Order rows checked, for infantry and other units [0] and vehicles [1].
    int checkedRows_[2][18] = {};
};

TEST_F(WholeBattleTest, TheComputerPlaysBothSidesAlikeFromOneSeed)
{
    ASSERT_FALSE(scenario_.empty());
    Game& game = StartToMainScreen();
    const std::vector<uint64_t> first = PlayBattle(game, 3, false);
    ASSERT_GE(first.size(), 2u);
    EXPECT_GT(givenOrders_, 0);
    std::printf("orders given %d; rows checked (row: infantry and others / vehicles):", givenOrders_);
    for (int row = 0; row < 18; ++row)
        if (checkedRows_[0][row] + checkedRows_[1][row] > 0)
            std::printf(" %d: %d/%d", row, checkedRows_[0][row], checkedRows_[1][row]);
    std::printf("\n");
    // The second run draws the battle at every progress step of the planning: what the computer
    // decides does not depend on the frames drawn.
    const std::vector<uint64_t> second = PlayBattle(game, 3, true);
    EXPECT_EQ(first, second);
}

// A battle with vehicles on both sides: their set-up and orders pass the same checks.
TEST_F(WholeBattleTest, TheComputersVehicleOrdersPassTheOrdersChecks)
{
    scenario_ = CopyOneShipped(programDir_.Path(), "Ostrand Ridge");
    ASSERT_FALSE(scenario_.empty());
    Game& game = StartToMainScreen();
    ASSERT_EQ(PlayBattle(game, 2, false).size(), 3u);
    int vehicleRows = 0;
    for (int row = 0; row < 18; ++row)
        vehicleRows += checkedRows_[1][row];
    EXPECT_GT(vehicleRows, 0);
    std::printf("orders given %d; rows checked (row: infantry and others / vehicles):", givenOrders_);
    for (int row = 0; row < 18; ++row)
        if (checkedRows_[0][row] + checkedRows_[1][row] > 0)
            std::printf(" %d: %d/%d", row, checkedRows_[0][row], checkedRows_[1][row]);
    std::printf("; waypoints with a vehicle in the way %d\n", vehiclesInTheWay_);
}
