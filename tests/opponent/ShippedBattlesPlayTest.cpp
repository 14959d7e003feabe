// Every shipped battle and operation, played by the computer on both sides for two turns: each
// loads, is set up, and fights, with shots fired on both sides and losses taken; and the shipped
// operation goes on from its first battle's report into the second battle's set-up with the men
// who survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

struct ShippedFile {
    std::string name;
    std::string path;
};

// The shipped files of one kind (".qve" battles, ".qvf" operations), copied where the game looks.
std::vector<ShippedFile> CopyShippedOfKind(const std::filesystem::path& programFolder,
                                           const std::string& kind)
{
    const std::filesystem::path from = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios";
    const std::filesystem::path to = programFolder / "Scenarios";
    std::filesystem::create_directories(to);
    std::vector<ShippedFile> found;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.path().extension() != kind)
            continue;
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        found.push_back({entry.path().stem().string(), (to / entry.path().filename()).string()});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return found;
}

// Per side byte (0 the Allies, 1 the Axis).
struct SideTally {
    int shots[2] = {0, 0};
    int losses[2] = {0, 0};
};

int Losses(Unit& unit)
{
    if (unit.kind != Unit::kInfantry && unit.kind != Unit::kVehicle)
        return 0;
    return unit.casualties + (unit.active ? 0 : 1);
}

} // namespace

class ShippedBattlesPlayTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The main screen with the window minimised: the frames of the computer's progress and of the
    // computed minute, which these tests never look at, are not drawn.
    Game& StartMinimised()
    {
        Game& game = StartToMainScreen();
        Minimise();
        return game;
    }

    // Loads the file as the list starts it, against the computer, every unit in plain sight.
    Battle* Load(Game& game, const ShippedFile& file)
    {
        Battle* battle = OpenAgainstTheComputerInPlainSight(game, file.path);
        if (battle)
            game.SetScreenMode(kScreenModeNone);
        return battle;
    }

    // The computer sets up both sides and plays both for the turns; the minutes are driven here so
    // that no end-of-battle rule stops the battle first.
    SideTally PlayTurns(Battle& battle, int turns)
    {
        SideTally tally;
        ObjectList& units = battle.UnitList();
        int before[2] = {0, 0};
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            before[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.inSetup = 0;
        battle.PrepareFirstTurn();
        for (int turn = 1; turn <= turns; ++turn) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            ObjectList& events = battle.EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                if (event->kind == BattleEvent::EventShot && event->shooter)
                    ++tally.shots[event->shooter->side.IsAxis() ? 1 : 0];
            }
            battle.StepReplayTo(battle.ReplayEndStep(false) + 10);
            for (int i = 0; i < units.Count(); ++i)
                static_cast<Unit*>(units.GetAt(i))->SaveTurnStartState();
            events.RemoveAll(true);
            ++battle.currentTurn;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            tally.losses[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
        for (int side = 0; side < 2; ++side)
            tally.losses[side] -= before[side];
        return tally;
    }
};

TEST_F(ShippedBattlesPlayTest, EveryShippedBattleAndOperationFightsTwoTurnsComputerAgainstComputer)
{
    std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const std::vector<ShippedFile> operations = CopyShippedOfKind(programDir_.Path(), ".qvf");
    ASSERT_GE(files.size(), 8u);
    ASSERT_GE(operations.size(), 1u);
    files.insert(files.end(), operations.begin(), operations.end());
    Game& game = StartMinimised();
    int lossesOverAll[2] = {0, 0};
    for (const ShippedFile& file : files) {
        SCOPED_TRACE(file.name);
        Battle* battle = Load(game, file);
        ASSERT_NE(battle, nullptr);
        EXPECT_TRUE(battle->inSetup);
        const SideTally t = PlayTurns(*battle, 2);
        std::printf("%s: shots %d / %d, losses %d / %d (Allies / Axis)\n", file.name.c_str(), t.shots[0],
                    t.shots[1], t.losses[0], t.losses[1]);
        // Both sides open fire; in two minutes the fire tells on at least one of them (a side well
        // dug in may still be unhurt), and over all the battles on both.
        for (int side = 0; side < 2; ++side) {
            EXPECT_GT(t.shots[side], 0) << "side byte " << side;
            lossesOverAll[side] += t.losses[side];
        }
        EXPECT_GT(t.losses[0] + t.losses[1], 0);
    }
    for (int side = 0; side < 2; ++side)
        EXPECT_GT(lossesOverAll[side], 0) << "side byte " << side;
}

TEST_F(ShippedBattlesPlayTest, TheShippedOperationGoesOnFromTheFirstReportToTheSecondSetUp)
{
    const std::vector<ShippedFile> operations = CopyShippedOfKind(programDir_.Path(), ".qvf");
    ASSERT_GE(operations.size(), 1u);
    Game& game = StartMinimised();
    Battle* battle = Load(game, operations.front());
    ASSERT_NE(battle, nullptr);
    ASSERT_NE(gOperation, nullptr);
    Operation& op = *gOperation;
    EXPECT_GE(op.BattleCount(), 3);
    EXPECT_EQ(op.BattleNumber(), 1);
    const int32_t firstFront = op.advance;
    PlayTurns(*battle, 2);
    // The vehicles still in the fight, crews aboard; and those their crews left in the fight.
    std::vector<Unit*> vehiclesInTheFight;
    std::vector<int16_t> vehicleCasualties;
    std::vector<Unit*> vehiclesLost;
    for (int i = 0; i < battle->UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle->UnitList().GetAt(i));
        if (unit->kind != Unit::kVehicle)
            continue;
        if (unit->active && !unit->IsCaptured() && unit->GetRemainingMen() > 0) {
            vehiclesInTheFight.push_back(unit);
            vehicleCasualties.push_back(static_cast<int16_t>(unit->casualties));
        } else {
            vehiclesLost.push_back(unit);
        }
    }
    ASSERT_FALSE(vehiclesInTheFight.empty());

    // The battle ends as the game ends it: past its last turn, then the report.
    battle->currentTurn = battle->lastTurn + 1;
    battle->inSetup = 0;
    battle->ShowEndReport(false, false);
    ASSERT_NE(battle->endReport, nullptr);
    EXPECT_EQ(op.BattleNumber(), 2) << "the report counted the first battle";
    EXPECT_FALSE(op.IsOver());
    // Who comes through: the units still in the fight, each with the men it has left.
    ObjectList& units = battle->UnitList();
    std::vector<Unit*> survivors;
    std::vector<int16_t> casualties;
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kFortification || (unit->active && !unit->IsCaptured())) {
            // The report counts the crew of a vehicle still in the fight on the ground; the
            // vehicle, not its crew, is the survivor.
            auto* crew = dynamic_cast<InfantryUnit*>(unit);
            const auto vehicle = std::find(vehiclesInTheFight.begin(), vehiclesInTheFight.end(),
                                           crew ? crew->parentVehicle : nullptr);
            if (crew && vehicle != vehiclesInTheFight.end()) {
                survivors.push_back(*vehicle);
                casualties.push_back(
                    vehicleCasualties[static_cast<size_t>(vehicle - vehiclesInTheFight.begin())]);
                continue;
            }
            survivors.push_back(unit);
            casualties.push_back(unit->casualties);
        }
    }
    ASSERT_LT(survivors.size(), static_cast<size_t>(units.Count())) << "somebody fell in the first battle";
    const size_t waiting =
        static_cast<size_t>(op.UnitGroups(kAxisSide).Count() + op.UnitGroups(kAlliedSide).Count());

    ASSERT_TRUE(battle->ContinueOperation());
    EXPECT_EQ(battle->endReport, nullptr);
    EXPECT_TRUE(battle->inSetup);
    EXPECT_EQ(battle->currentTurn, 1);
    EXPECT_EQ(op.BattleNumber(), 2);
    std::printf("front %d -> %d cells; %zu of the first battle's units go on\n", firstFront, op.advance,
                survivors.size());
    // The survivors are there with their losses, less the wounded who came back and the crews
    // made up, as the battle's starting casualties; the groups due for the second battle have come
    // in as well.
    size_t kept = 0;
    int32_t before = 0;
    int32_t after = 0;
    for (size_t k = 0; k < survivors.size(); ++k) {
        if (!units.Contains(survivors[k]))
            continue;
        ++kept;
        EXPECT_LE(survivors[k]->casualties, casualties[k]);
        EXPECT_GE(survivors[k]->casualties, 0);
        EXPECT_EQ(survivors[k]->recordedCasualties, survivors[k]->casualties);
        before += casualties[k];
        after += survivors[k]->casualties;
    }
    std::printf("the survivors' losses %d -> %d with the wounded back\n", before, after);
    // Every vehicle that came through the first battle stands in the second's set-up with its crew
    // aboard, and its crew is not a team of its own; those left in the fight stay behind.
    size_t vehiclesKept = 0;
    for (Unit* vehicle : vehiclesInTheFight) {
        EXPECT_TRUE(units.Contains(vehicle));
        if (!units.Contains(vehicle))
            continue;
        ++vehiclesKept;
        EXPECT_TRUE(vehicle->active);
        EXPECT_GT(vehicle->GetRemainingMen(), 0);
        for (int i = 0; i < units.Count(); ++i) {
            auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
            EXPECT_FALSE(crew && crew->parentVehicle == vehicle) << "a vehicle's crew is not a second unit";
        }
    }
    for (Unit* vehicle : vehiclesLost)
        EXPECT_FALSE(units.Contains(vehicle)) << "a vehicle lost in the fight stays behind";
    std::printf("%zu of the first battle's %zu vehicles in the fight go on\n", vehiclesKept,
                vehiclesInTheFight.size());
    EXPECT_EQ(kept, survivors.size());
    EXPECT_GT(static_cast<size_t>(units.Count()), survivors.size()) << "the second day's groups arrived";
    EXPECT_LT(static_cast<size_t>(op.UnitGroups(kAxisSide).Count() + op.UnitGroups(kAlliedSide).Count()),
              waiting);
}

// Every shipped battle played by the computer on both sides from its set-up to its end, turn by
// turn as the game runs them: the computer's surrender test, the minute, and the replay's end with
// its exhaustion test. Prints each side's losses and the outcome (0 total Axis victory .. 8 total
// Allied victory). Slow and meant to be compared before and after a change to the rules, so it
// runs only when asked for: --gtest_also_run_disabled_tests --gtest_filter='*ToTheirEnd*'.
TEST_F(ShippedBattlesPlayTest, DISABLED_EveryShippedBattleComputerAgainstComputerToTheirEnd)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    ASSERT_GE(files.size(), 8u);
    Game& game = StartMinimised();
    for (const ShippedFile& file : files) {
        SCOPED_TRACE(file.name);
        SeedRandom(1944);
        Battle* battle = Load(game, file);
        ASSERT_NE(battle, nullptr);
        ObjectList& units = battle->UnitList();
        int before[2] = {0, 0};
        int men[2] = {0, 0};
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            before[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
            ++men[unit->side.IsAxis() ? 1 : 0];
        }
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->inSetup = 0;
        battle->PrepareFirstTurn();
        int turns = 0;
        while (!battle->IsOver() && !battle->endReport && turns < Battle::kMaxLastTurn) {
            if (battle->TestSurrender(1) || battle->TestSurrender(0))
                break;
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            battle->HandleBattleCommand(10); // done with the replay
            ++turns;
        }
        int losses[2] = {0, 0};
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            losses[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
        std::printf("%-28s turns %2d, losses Allies %3d, Axis %3d (units %d / %d), outcome %d\n",
                    file.name.c_str(), turns, losses[0] - before[0], losses[1] - before[1], men[0], men[1],
                    battle->OutcomeIndex());
        EXPECT_TRUE(battle->IsOver() || battle->endReport);
    }
}
