// Every shipped battle and operation, played by the computer on both sides for two turns: each
// loads, is set up, and fights, with shots fired on both sides and losses taken; and the shipped
// operation goes on from its first battle's report into the second battle's set-up with the men
// who survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapStructure.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/BattleChecker.h"
#include "support/ProvingGround.h"
#include "support/TempDir.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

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

// A call for fire of one of the computer's observers: where, when, and what it had then.
struct BarrageCall {
    float x = 0.0f;
    float y = 0.0f;
    int turn = 0;
    float callIn = 0.0f;
    int rounds = 0;
    bool landed = false;
    bool over = false; // the observer has called elsewhere since
};

// What the computer's observers did over one battle: the calls for fire they made, the barrages
// that came down on a called point, and those that came down later than the guns' call-in time.
struct BarrageTally {
    int calls = 0;
    int landed = 0;
    int late = 0;
    int restarted = 0;
};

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

    // Loads the file as the list starts it, against the computer, every unit in plain sight (or,
    // for the whole battles below, with the fog of war a player's game has by default).
    Battle* Load(Game& game, const ShippedFile& file, bool plainSight = true)
    {
        Battle* battle = plainSight ? OpenAgainstTheComputerInPlainSight(game, file.path)
                                    : OpenAgainstTheComputer(game, file.path);
        if (battle)
            game.SetScreenMode(kScreenModeNone);
        return battle;
    }

    // The shipped file of the battle named, or none.
    static const ShippedFile* Named(const std::vector<ShippedFile>& files, const std::string& name)
    {
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const ShippedFile& f) { return f.name == name; });
        return file == files.end() ? nullptr : &*file;
    }

    void EveryShippedBattleToItsEnd(bool plainSight);
    BarrageTally PlayBarrages(Game& game, const ShippedFile& file, uint32_t seed);
    void ObserversHoldTheirPoints(std::initializer_list<uint32_t> seeds);
    void TheShippedOperationToItsEnd(bool plainSight);
    void TheShippedOperationToItsEnd(Game& game, const ShippedFile& file, bool plainSight, uint32_t seed);

    // The computer sets up both sides and plays both for the turns, each minute ended as the player
    // ends it; a battle the minutes end stops there.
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
        battle.LeaveSetup();
        for (int turn = 1; turn <= turns && !battle.IsOver() && !battle.endReport; ++turn) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            ObjectList& events = battle.EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                if (event->kind == BattleEvent::EventShot && event->shooter)
                    ++tally.shots[event->shooter->side.IsAxis() ? 1 : 0];
            }
            EndTheComputedMinute(battle);
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            tally.losses[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
        for (int side = 0; side < 2; ++side)
            tally.losses[side] -= before[side];
        return tally;
    }

    // Each side's losses so far, per side byte: the men hit and the units out of the fight.
    static void CountLosses(Battle& battle, int losses[2])
    {
        losses[0] = losses[1] = 0;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            losses[unit->side.IsAxis() ? 1 : 0] += Losses(*unit);
        }
    }

    // One battle from its set-up to its end, the computer giving both sides' orders, turn by turn
    // as the game runs them: the computer's surrender test, the minute, and the replay's end with
    // its exhaustion test. Every road that ends the battle shows its report. With untilBothStop,
    // the battle also ends as soon as both sides want to stop, as the game's idle step ends it
    // between a replay and the next orders; without it the sides may change their minds at the
    // next end of orders. Answers the turns fought.
    static int FightToTheEnd(Battle& battle, bool untilBothStop = false,
                             const std::function<void()>& afterEachMinute = {},
                             BattleChecker* checker = nullptr, int mostTurns = Battle::kMaxLastTurn,
                             const std::function<void()>& afterComputedMinute = {})
    {
        if (checker)
            checker->Attach(battle);
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        int turns = 0;
        while (!battle.IsOver() && !battle.endReport && turns < mostTurns) {
            if (battle.TestSurrender(kAlliedSide) || battle.TestSurrender(kAxisSide))
                break;
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            if (checker)
                checker->AfterMinute();
            if (afterComputedMinute)
                afterComputedMinute();
            battle.HandleBattleCommand(10); // done with the replay
            if (checker)
                checker->AfterReplay();
            ++turns;
            if (afterEachMinute)
                afterEachMinute();
            if (untilBothStop && battle.sideState[kAxisSide] == 1 && battle.sideState[kAlliedSide] == 1)
                break;
        }
        if (checker)
            checker->Detach();
        // A battle over with no report yet shows it on the game's next idle step, one player
        // against the computer.
        if (untilBothStop && !battle.endReport &&
            (battle.IsOver() || (battle.sideState[kAxisSide] == 1 && battle.sideState[kAlliedSide] == 1)))
            battle.CheckBattleEnd(true);
        return turns;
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

// A battle played to its end by the computer on both sides, with fog of war, the shared generator
// seeded after the battle is loaded (loading seeds it). A call on a point more than 20 m from the one
// the observer called before is a new call; a barrage has come down on a call once more rounds than
// the ranging rounds (three at most) have left the guns while the observer still holds the point.
// It is late when it comes down after the time left at the call has run: the call-in time and the
// pause after a salvo, during which the call-in time waits. A call dropped and made again on the
// same point runs from when it was made again.
BarrageTally ShippedBattlesPlayTest::PlayBarrages(Game& game, const ShippedFile& file, uint32_t seed)
{
    BarrageTally tally;
    Battle* battle = Load(game, file, false);
    if (!battle)
        return tally;
    SeedRandom(seed);
    ObjectList& units = battle->UnitList();
    std::vector<std::pair<Unit*, BarrageCall>> calls;
    battle->RunComputerTurn(0);
    battle->RunComputerTurn(1);
    battle->LeaveSetup();
    for (int turn = 1; !battle->IsOver() && !battle->endReport && turn <= Battle::kMaxLastTurn; ++turn) {
        if (battle->TestSurrender(kAlliedSide) || battle->TestSurrender(kAxisSide))
            break;
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || !unit->IsArtillerySpotter() || !unit->areaTarget)
                continue;
            auto last =
                std::find_if(calls.rbegin(), calls.rend(), [&](const auto& c) { return c.first == unit; });
            // What is left before the next rounds: the call-in time and any pause after a salvo,
            // during which the call-in time waits.
            const float left = unit->aimTime + std::max(unit->nextShotDelay, 0.0f);
            if (last != calls.rend() && std::fabs(last->second.x - unit->areaX) <= 20.0f &&
                std::fabs(last->second.y - unit->areaY) <= 20.0f) {
                // A call the spotter dropped (under fire) and made again on the same point starts
                // its call-in time afresh: it runs from here.
                BarrageCall& call = last->second;
                if (!call.landed &&
                    left > call.callIn - 60.0f * static_cast<float>(turn - call.turn) + 1.0f) {
                    call.turn = turn;
                    call.callIn = left;
                    ++tally.restarted;
                }
                continue;
            }
            if (last != calls.rend())
                last->second.over = true;
            calls.push_back({unit, {unit->areaX, unit->areaY, turn, left, unit->ammunition[0]}});
        }
        battle->RunActionPhase(true, false);
        battle->HandleBattleCommand(10); // done with the replay
        for (auto& [unit, call] : calls) {
            const bool current = unit->areaTarget && std::fabs(call.x - unit->areaX) <= 20.0f &&
                                 std::fabs(call.y - unit->areaY) <= 20.0f;
            if (!call.landed && !call.over && current && call.rounds - unit->ammunition[0] > 3) {
                call.landed = true;
                ++tally.landed;
                // The call-in time runs down a minute a turn: the barrage falls in the turn the
                // time runs out.
                if (turn - call.turn + 1 > static_cast<int>(std::ceil(call.callIn / 60.0f)))
                    ++tally.late;
            }
        }
    }
    tally.calls = static_cast<int>(calls.size());
    return tally;
}

// Played by the computer on both sides, an observer who has called fire on a point holds it from
// one turn to the next while nothing better turns up, and the barrage comes down on it once the
// guns' call-in time has run, never later. Which calls are made and which of them stand long enough
// is the draws' to say, so the battle is played over several seeds: in every one the observers call
// for fire and no barrage is late, and in at least half of them barrages come down. Tollen Bridge
// is the battle whose observers, on both sides, call for fire in every seed.
void ShippedBattlesPlayTest::ObserversHoldTheirPoints(std::initializer_list<uint32_t> seeds)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const ShippedFile* file = Named(files, "Tollen Bridge");
    ASSERT_NE(file, nullptr);
    Game& game = StartMinimised();
    int seedsWithBarrages = 0;
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        const BarrageTally t = PlayBarrages(game, *file, seed);
        std::printf("seed %u: %d calls for fire, %d barrages down, %d late, %d calls made again\n", seed,
                    t.calls, t.landed, t.late, t.restarted);
        EXPECT_GT(t.calls, 0);
        EXPECT_EQ(t.late, 0);
        if (t.landed > 0)
            ++seedsWithBarrages;
    }
    EXPECT_GE(seedsWithBarrages * 2, static_cast<int>(seeds.size()));
}

// Each seed plays Tollen Bridge to its end, the longest run of the check: two seeds there, four
// in the longer run kept for tools and by hand.
TEST_F(ShippedBattlesPlayTest, TheComputersObserversHoldTheirPointsAndTheirBarragesComeDown)
{
    ObserversHoldTheirPoints({1, 2});
}

TEST_F(ShippedBattlesPlayTest, DISABLED_OverFourSeedsTheComputersObserversHoldTheirPoints)
{
    ObserversHoldTheirPoints({1, 2, 3, 4});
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
    // The first battle is fought up to its last minute, so the front stands where the attack took
    // it; two minutes would leave it where the set-up put it, short of the operation's own line.
    PlayTurns(*battle, battle->lastTurn - 1);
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

    // Units held where they stood for the first battle's set-up (the scenario's, and those the
    // computer kept where the scenario put them).
    size_t heldBefore = 0;
    for (Unit* unit : survivors)
        if (unit->kind != Unit::kFortification && unit->setupZone == 7)
            ++heldBefore;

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

    // The computer plans the new battle afresh: the plans of the last are gone, and its set-up
    // places the newly arrived units in groups of the new plan as well (some of a side's units may
    // stay out of every group, as at a battle's first set-up: those fixed in place that no
    // garrison takes).
    EXPECT_EQ(battle->planGroups[kAxisSide], nullptr);
    EXPECT_EQ(battle->planGroups[kAlliedSide], nullptr);
    for (int side = 0; side < 2; ++side) {
        battle->RunComputerTurn(side);
        ObjectList* plan = battle->planGroups[SideNumber(side)];
        ASSERT_NE(plan, nullptr);
        int planned = 0;
        int arrived = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (SideNumberOf(unit->side) != SideNumber(side) || unit->kind == Unit::kFortification ||
                unit->IsPassenger(true) ||
                std::find(survivors.begin(), survivors.end(), unit) != survivors.end())
                continue;
            ++arrived;
            for (int g = 0; g < plan->Count(); ++g) {
                if (static_cast<ObjectList*>(plan->GetAt(g))->IndexOf(unit) >= 0) {
                    ++planned;
                    break;
                }
            }
        }
        std::printf("side %d: %d of the %d units that arrived are in the new plan\n", side, planned, arrived);
        EXPECT_EQ(planned, arrived) << "side " << side;
    }
    // The second battle is set up afresh: no survivor but a fortification is still held where the
    // first battle's set-up left it.
    size_t heldAfter = 0;
    for (Unit* unit : survivors)
        if (units.Contains(unit) && unit->kind != Unit::kFortification && unit->setupZone == 7)
            ++heldAfter;
    std::printf("survivors held in place: %zu at the first set-up, %zu at the second\n", heldBefore,
                heldAfter);
    EXPECT_EQ(heldAfter, 0u);
}

// Every shipped battle played by the computer on both sides from its set-up to its end, turn by
// turn as the game runs them: the computer's surrender test, the minute, and the replay's end with
// its exhaustion test. Prints each side's losses, its share of the points and the outcome (0 total
// Axis victory .. 8 total Allied victory). Slow and meant to be compared before and after a change to the
// rules, so it runs only when asked for: --gtest_also_run_disabled_tests --gtest_filter='*ToTheirEnd*'. The
// battles are fought under the fog of war of a player's game, as tools/coverage.sh plays them; the
// plain-sight run is kept for comparison.
// What the map and the vehicles look like after a whole battle: the largest ground mark, the share
// of the map that reads as a crater, and how the vehicles that bogged came out of it.
struct BattleMapTally {
    float largestMark = 0.0f;
    double craterShare = 0.0;
    int bogged = 0;
    int freed = 0;
    int immobilisedBogged = 0;
};

// The seeds the whole battles are played with, each set after the battle is loaded (loading
// reseeds the shared generator from the units): KESTRIN_SEEDS="1944,7,42" plays each battle three
// times; KESTRIN_BATTLE names one battle to play alone.
static std::vector<uint32_t> WholeBattleSeeds()
{
    std::vector<uint32_t> seeds;
    const char* text = std::getenv("KESTRIN_SEEDS");
    std::string list = text ? text : "1944";
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = list.find(',', at);
        const std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!one.empty())
            seeds.push_back(static_cast<uint32_t>(std::stoul(one)));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return seeds;
}

static void TallyMap(Battle& battle, BattleMapTally& tally)
{
    Battlefield* map = battle.GetBattlefield();
    if (!map)
        return;
    if (PointerList* marks = map->GroundMarks()) {
        for (int i = 0; i < marks->Count(); ++i)
            tally.largestMark =
                std::max(tally.largestMark, static_cast<GroundMark*>(marks->GetAt(i))->radius);
    }
    int64_t crater = 0;
    int64_t cells = 0;
    for (int32_t i = 0; i < map->FineWidth(); ++i) {
        for (int32_t j = 0; j < map->FineHeight(); ++j) {
            const int32_t type =
                map->TerrainAt(static_cast<float>(i) * 2.0f + 1.0f, static_cast<float>(j) * 2.0f + 1.0f);
            ++cells;
            if (type >= 5 && type <= 8)
                ++crater;
        }
    }
    tally.craterShare = cells ? static_cast<double>(crater) / static_cast<double>(cells) : 0.0;
}

void ShippedBattlesPlayTest::EveryShippedBattleToItsEnd(bool plainSight)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    ASSERT_GE(files.size(), 8u);
    const char* only = std::getenv("KESTRIN_BATTLE");
    Game& game = StartMinimised();
    for (const ShippedFile& file : files) {
        if (only && file.name != only)
            continue;
        for (const uint32_t seed : WholeBattleSeeds()) {
            SCOPED_TRACE(file.name + " seed " + std::to_string(seed));
            Battle* battle = Load(game, file, plainSight);
            ASSERT_NE(battle, nullptr);
            SeedRandom(seed);
            ObjectList& units = battle->UnitList();
            int before[2] = {0, 0};
            int men[2] = {0, 0};
            CountLosses(*battle, before);
            for (int i = 0; i < units.Count(); ++i)
                ++men[static_cast<Unit*>(units.GetAt(i))->side.IsAxis() ? 1 : 0];
            BattleMapTally map;
            std::vector<VehicleUnit*> wasBogged;
            std::vector<VehicleUnit*> everBogged;
            const auto afterEachMinute = [&]() {
                std::vector<VehicleUnit*> boggedNow;
                for (int i = 0; i < units.Count(); ++i) {
                    auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
                    if (!vehicle)
                        continue;
                    const bool was =
                        std::find(wasBogged.begin(), wasBogged.end(), vehicle) != wasBogged.end();
                    if (vehicle->bogged) {
                        boggedNow.push_back(vehicle);
                        if (std::find(everBogged.begin(), everBogged.end(), vehicle) == everBogged.end())
                            everBogged.push_back(vehicle);
                    } else if (was) {
                        if (vehicle->immobilised)
                            ++map.immobilisedBogged;
                        else
                            ++map.freed;
                    }
                }
                wasBogged = boggedNow;
            };
            BattleChecker checker(file.name + " seed " + std::to_string(seed));
            const int turns = FightToTheEnd(*battle, false, afterEachMinute, &checker);
            ExpectNoneBroken(checker);
            map.bogged = static_cast<int>(everBogged.size());
            TallyMap(*battle, map);
            int losses[2] = {0, 0};
            CountLosses(*battle, losses);
            float shares[2] = {0.0f, 0.0f};
            battle->ComputeSideScores(false, true, &shares[0], &shares[1], nullptr);
            std::printf("%-24s seed %5u turns %2d, losses Allies %3d, Axis %3d (units %d / %d), score Allies "
                        "%.0f%%, Axis %.0f%%, outcome %d, fog %d, largest mark %.1f m, crater %.2f%%, "
                        "bogged %d (freed %d, immobilised %d, still %zu)\n",
                        file.name.c_str(), seed, turns, losses[0] - before[0], losses[1] - before[1], men[0],
                        men[1], shares[1] * 100.0f, shares[0] * 100.0f, battle->OutcomeIndex(),
                        game.FogOfWar(), map.largestMark, map.craterShare * 100.0, map.bogged, map.freed,
                        map.immobilisedBogged, wasBogged.size());
            std::fflush(stdout);
            EXPECT_TRUE(battle->IsOver() || battle->endReport);
        }
    }
}

TEST_F(ShippedBattlesPlayTest, DISABLED_EveryShippedBattleComputerAgainstComputerToTheirEnd)
{
    EveryShippedBattleToItsEnd(false);
}

TEST_F(ShippedBattlesPlayTest, DISABLED_EveryShippedBattleComputerAgainstComputerToTheirEndInPlainSight)
{
    EveryShippedBattleToItsEnd(true);
}

// The short form of the whole battles above, for every run of the tests: the first turns of every
// shipped battle and of the operation's first, computer against computer under the fog of war of a
// player's game, seeded after loading, with the rules' invariants checked at every step of each
// minute, after it and after its replay.
TEST_F(ShippedBattlesPlayTest, TheFirstTurnsOfEveryShippedBattleKeepTheRulesInvariants)
{
    constexpr int kTurns = 3;
    std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const std::vector<ShippedFile> operations = CopyShippedOfKind(programDir_.Path(), ".qvf");
    ASSERT_GE(files.size(), 8u);
    files.insert(files.end(), operations.begin(), operations.end());
    Game& game = StartMinimised();
    int64_t checks = 0;
    for (const ShippedFile& file : files) {
        SCOPED_TRACE(file.name);
        Battle* battle = Load(game, file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(1944);
        BattleChecker checker(file.name + " seed 1944");
        const int turns = FightToTheEnd(*battle, false, {}, &checker, kTurns);
        EXPECT_EQ(turns, kTurns);
        ExpectNoneBroken(checker);
        checks += checker.Checks();
    }
    EXPECT_GT(checks, 0);
}

// Watches, step by step, every vehicle with a movement order that stands stopped (no speed, no
// turn) where it stood the step before while a vehicle of its own side with a movement order
// stands stopped in its way and it in that vehicle's: each stops the other dead (classification 3
// both ways). Keeps the longest such stand-off of any vehicle, and how many times two such
// friends met so, stopped or not.
class FriendsStandOffWatch : public BattleStepObserver {
  public:
    void AfterStep(Battle& battle, int32_t) override
    {
        ObjectList& units = battle.UnitList();
        std::vector<VehicleUnit*> vehicles;
        for (int i = 0; i < units.Count(); ++i)
            if (auto* v = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i))))
                vehicles.push_back(v);
        for (VehicleUnit* v : vehicles) {
            bool meets = false;
            bool held = false;
            if (HasOrder(*v)) {
                for (VehicleUnit* other : vehicles) {
                    if (other == v || other->side != v->side || !HasOrder(*other) ||
                        other->ClassifyBlocker(v) != 3 || v->ClassifyBlocker(other) != 3)
                        continue;
                    meets = true;
                    held = held || (Stopped(*v) && Stopped(*other));
                }
            }
            Seen& seen = seen_[v];
            if (meets && !seen.met)
                ++begun;
            seen.met = meets;
            held = held && seen.x == v->x && seen.y == v->y;
            seen.steps = held ? seen.steps + 1 : 0;
            if (seen.steps > longest) {
                longest = seen.steps;
                where[0] = v->x;
                where[1] = v->y;
            }
            seen.x = v->x;
            seen.y = v->y;
        }
    }
    int longest = 0;
    int begun = 0;
    float where[2] = {0.0f, 0.0f};

  private:
    static bool HasOrder(const VehicleUnit& v)
    {
        return v.waypointCount >= 2 || (v.waypointCount == 1 && v.waypoints[0].orderType != 17);
    }
    static bool Stopped(VehicleUnit& v)
    {
        return v.active && !v.bogged && v.CanMoveNow() && v.speed == 0.0f && v.turnSpeed == 0.0f;
    }
    struct Seen {
        float x = -1.0f, y = -1.0f;
        int steps = 0;
        bool met = false;
    };
    std::map<VehicleUnit*, Seen> seen_;
};

// Two vehicles of one side, each with its orders, that come within 3 m of each other nose to nose
// stop each other dead; neither is told to give way (each has its orders) and neither waits (neither
// moves nor turns), so each looks for its own way out. The way out starts from where it can
// get to: held where it stands, not from the point 5 m off its nose beyond the friend, whose line
// would send it on into the friend step after step. So each turns off along its way out at once
// and they part: no such stand-off lasts longer than the 4 s a vehicle waits for a friend. Played
// by the computer on both sides under the fog of war, seeded after loading, where such meetings
// come about (sent from the point beyond the friend, a vehicle on Ostrand Ridge, seed 7, stood so
// for 58.6 s at a stretch, and one in Hollin Forest, seed 42, for 33.5 s).
TEST_F(ShippedBattlesPlayTest, TwoFriendlyVehiclesThatStopEachOtherDeadPartWithinTheWaitOfAFriend)
{
    constexpr int kWaitSteps = 4 * 40;
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const struct {
        const char* battle;
        uint32_t seed;
    } plays[] = {{"Ostrand Ridge", 7}, {"Ostrand Ridge", 1944}, {"Ostrand Ridge", 42}, {"Hollin Forest", 42}};
    Game& game = StartMinimised();
    int begun = 0;
    for (const auto& play : plays) {
        SCOPED_TRACE(std::string(play.battle) + " seed " + std::to_string(play.seed));
        const ShippedFile* file = Named(files, play.battle);
        ASSERT_NE(file, nullptr);
        Battle* battle = Load(game, *file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(play.seed);
        FriendsStandOffWatch watch;
        battle->stepObserver = &watch;
        const int turns = FightToTheEnd(*battle);
        battle->stepObserver = nullptr;
        std::printf("%s seed %u: %d turns, %d meetings of friends nose to nose, the longest stand-off %d "
                    "steps (%.1f s) at (%.1f, %.1f)\n",
                    play.battle, play.seed, turns, watch.begun, watch.longest, watch.longest * 0.025,
                    watch.where[0], watch.where[1]);
        EXPECT_LE(watch.longest, kWaitSteps);
        begun += watch.begun;
    }
    EXPECT_GT(begun, 0) << "friends met nose to nose in these battles";
}

// Watches, step by step, every vehicle with a movement order that stays where it stood the step
// before within 3 m on each axis of an idle friend (a vehicle of its side with no movement order,
// active and able to move), which stops it whichever way it heads, and which is free to be told to
// give way (no target, no area target, no cover arc). The hold lasts while the vehicle stands and
// that friend, whether told to move or not, is still within 3 m of it. Keeps the longest hold of
// any vehicle, where it was, and whether its friend was too big to be sent aside.
class IdleFriendHoldWatch : public BattleStepObserver {
  public:
    void AfterStep(Battle& battle, int32_t) override
    {
        ObjectList& units = battle.UnitList();
        std::vector<VehicleUnit*> vehicles;
        for (int i = 0; i < units.Count(); ++i)
            if (auto* v = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i))))
                vehicles.push_back(v);
        for (VehicleUnit* v : vehicles) {
            Seen& seen = seen_[v];
            // A vehicle with something to fire at may halt by its own choice.
            const bool stands = HasOrder(*v) && v->active && !v->bogged && v->CanMoveNow() && !v->target &&
                                !v->areaTarget && seen.x == v->x && seen.y == v->y;
            if (!stands || (seen.holder && !Within(*seen.holder, *v))) {
                seen.holder = nullptr;
                seen.steps = 0;
            }
            if (stands && !seen.holder) {
                // A friend idle as the step began: one told to give way in the step holds as well.
                for (VehicleUnit* other : idle_)
                    if (other != v && other->side == v->side && Within(*other, *v))
                        seen.holder = other;
            }
            if (seen.holder && ++seen.steps > longest) {
                longest = seen.steps;
                where[0] = v->x;
                where[1] = v->y;
                bigger = seen.holder->Type().blockSize >= 0.66667f * static_cast<float>(v->Type().blockSize);
            }
            seen.x = v->x;
            seen.y = v->y;
        }
        idle_.clear();
        for (VehicleUnit* other : vehicles)
            if (!HasOrder(*other) && other->active && other->CanMoveNow() && !other->target &&
                !other->areaTarget && !other->coverArcSet)
                idle_.push_back(other);
    }
    int longest = 0;
    bool bigger = false;
    float where[2] = {0.0f, 0.0f};

  private:
    static bool HasOrder(const VehicleUnit& v)
    {
        return v.waypointCount >= 2 || (v.waypointCount == 1 && v.waypoints[0].orderType != 17);
    }
    static bool Within(const VehicleUnit& a, const VehicleUnit& b)
    {
        return std::fabs(a.x - b.x) <= 3.0f && std::fabs(a.y - b.y) <= 3.0f;
    }
    struct Seen {
        float x = -1.0f, y = -1.0f;
        int steps = 0;
        VehicleUnit* holder = nullptr;
    };
    std::map<VehicleUnit*, Seen> seen_;
    std::vector<VehicleUnit*> idle_;
};

// A vehicle with orders within 3 m of an idle friend is stopped whichever way it heads, so it
// finds no way round from where it stands; a friend too big to be sent aside at once is told to
// make way then, and the vehicle is no longer held once the 4 s it waits for a friend are over.
// Played by the computer on both sides under the fog of war, seeded after loading, on Ostrand
// Ridge, where such holds come about: left standing until its friend happened to move, a vehicle
// there stood 93.2 s beside a bigger one (seed 2).
TEST_F(ShippedBattlesPlayTest, AVehicleHeldByAnIdleFriendMovesOnWithinTheWaitOfAFriend)
{
    constexpr int kWaitSteps = 4 * 40;
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const ShippedFile* file = Named(files, "Ostrand Ridge");
    ASSERT_NE(file, nullptr);
    Game& game = StartMinimised();
    for (const uint32_t seed : {2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Battle* battle = Load(game, *file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(seed);
        IdleFriendHoldWatch watch;
        battle->stepObserver = &watch;
        const int turns = FightToTheEnd(*battle);
        battle->stepObserver = nullptr;
        std::printf(
            "Ostrand Ridge seed %u: %d turns, the longest hold by an idle friend %d steps (%.1f s) at "
            "(%.1f, %.1f), the friend %s\n",
            seed, turns, watch.longest, watch.longest * 0.025, watch.where[0], watch.where[1],
            watch.bigger ? "too big to send aside" : "small enough to send aside");
        EXPECT_LE(watch.longest, kWaitSteps);
    }
}

// What a vehicle's crew on foot has to fire and throw: the rounds in its counters, its grenades,
// charges and antitank weapons.
static int CarriedRounds(const InfantryUnit& crew)
{
    int n = crew.explosiveCount + crew.assaultLevel + crew.antitankCount;
    for (const uint16_t count : crew.ammunition)
        n += count;
    return n;
}

// The crew of a knocked-out vehicle fights on with its small arms as any men do: each shot costs a
// round from its counters and, once they are empty (a crew that bails out shaken leaves with none),
// the pause after a shot is at least 39 s, drawn down by a fifth at most: two shots in a minute at
// most beyond the rounds it spends. Vessendorf at Night, played by the computer on both sides under
// the fog of war, has German tank crews bail out and fight on; each seed is set after loading and
// its battle played to its end.
TEST_F(ShippedBattlesPlayTest, ABailedOutCrewFiresNoMoreThanItsRoundsAndItsPauseAfterEachShotAllow)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const ShippedFile* file = Named(files, "Vessendorf at Night");
    ASSERT_NE(file, nullptr);
    Game& game = StartMinimised();
    constexpr int kEmptyHandedShotsPerMinute = 2;
    int crewShots = 0;
    int crewMinutes = 0;
    for (const uint32_t seed : {7u, 42u}) {
        SCOPED_TRACE(seed);
        Battle* battle = Load(game, *file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(seed);
        ObjectList& units = battle->UnitList();
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->LeaveSetup();
        for (int turn = 1; !battle->IsOver() && !battle->endReport && turn <= Battle::kMaxLastTurn; ++turn) {
            if (battle->TestSurrender(kAlliedSide) || battle->TestSurrender(kAxisSide))
                break;
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            std::vector<std::pair<InfantryUnit*, int>> carried;
            for (int i = 0; i < units.Count(); ++i) {
                auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                if (crew && crew->crewServing)
                    carried.push_back({crew, CarriedRounds(*crew)});
            }
            battle->RunActionPhase(true, false);
            // The minute's shots, counted before the replay's end clears them; the rounds spent,
            // once the replay has ended and every unit stands as the minute left it.
            std::vector<std::pair<InfantryUnit*, int>> fired;
            ObjectList& events = battle->EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                auto* crew = dynamic_cast<InfantryUnit*>(event->shooter);
                if (event->kind != BattleEvent::EventShot || !crew || !crew->crewServing)
                    continue;
                const auto shooter =
                    std::find_if(fired.begin(), fired.end(), [&](const auto& f) { return f.first == crew; });
                if (shooter == fired.end())
                    fired.push_back({crew, 1});
                else
                    ++shooter->second;
            }
            battle->HandleBattleCommand(10); // done with the replay
            bool crewsOnTheGround = false;
            for (int i = 0; i < units.Count(); ++i) {
                auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                if (!crew || !crew->crewServing)
                    continue;
                crewsOnTheGround = true;
                const auto shooter =
                    std::find_if(fired.begin(), fired.end(), [&](const auto& f) { return f.first == crew; });
                const int shots = shooter != fired.end() ? shooter->second : 0;
                // A crew that left its vehicle during the minute came out with at most a full load.
                const auto before = std::find_if(carried.begin(), carried.end(),
                                                 [&](const auto& c) { return c.first == crew; });
                const int atStart = before != carried.end()
                                        ? before->second
                                        : gInfantryTypeTable.Row(crew->typeIndex).load +
                                              crew->explosiveCount + crew->assaultLevel + crew->antitankCount;
                const int spent = atStart - CarriedRounds(*crew);
                std::printf("seed %u minute %2d: crew of type %d (%d men) fired %d, spent %d of %d\n", seed,
                            turn, crew->typeIndex, crew->GetRemainingMen(), shots, spent, atStart);
                EXPECT_LE(shots, spent + kEmptyHandedShotsPerMinute)
                    << "minute " << turn << ", crew of type " << crew->typeIndex;
                crewShots += shots;
            }
            if (crewsOnTheGround)
                ++crewMinutes;
        }
    }
    // The crews were there, and they fought on.
    EXPECT_GT(crewMinutes, 0);
    EXPECT_GT(crewShots, 0);
}

// A crew that leaves its vehicle, or its heavy weapon when it breaks or has lost half its men,
// gets out at once or after its bail-out delay and fights on as infantry: when the replay has
// shown the minute to its end, every crew made in it that still has men, is nobody's prisoner
// and has not left the field stands in the fight, and stays there in the turns after. Mortar and
// gun teams break under the shells on Tollen Bridge; vehicles burn in Vessendorf at night; in
// Calder Lane a mortar team breaks under a round that lands after the minute's last step, while
// the rounds still in flight come down.
TEST_F(ShippedBattlesPlayTest, ACrewMadeDuringTheMinuteIsInTheFightWhenTheReplayEnds)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    Game& game = StartMinimised();
    struct Case {
        const char* name;
        std::vector<uint32_t> seeds;
        int turns;
    };
    const Case cases[] = {
        {"Tollen Bridge", {1944u, 7u, 42u}, 8},
        {"Vessendorf at Night", {1944u, 7u, 42u}, 8},
        {"Calder Lane", {1944u}, 9},
    };
    int made = 0;
    int fighting = 0;
    for (const Case& c : cases) {
        const char* name = c.name;
        const ShippedFile* file = Named(files, name);
        ASSERT_NE(file, nullptr) << name;
        for (const uint32_t seed : c.seeds) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            Battle* battle = Load(game, *file, false);
            ASSERT_NE(battle, nullptr);
            SeedRandom(seed);
            ObjectList& units = battle->UnitList();
            std::set<const Unit*> crewsMade;
            int turns = 0;
            FightToTheEnd(
                *battle, false,
                [&] {
                    ++turns;
                    for (int i = 0; i < units.Count(); ++i) {
                        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                        if (!crew || !crew->crewServing || !crew->parentVehicle)
                            continue;
                        if (crewsMade.insert(crew).second)
                            ++made;
                        if (crew->GetRemainingMen() <= 0 || crew->IsCaptured() || crew->removed)
                            continue;
                        EXPECT_EQ(crew->active, 1) << "turn " << turns << ": the crew of type "
                                                   << crew->typeIndex << " with " << crew->GetRemainingMen()
                                                   << " men, out of unit " << crew->parentVehicle->typeIndex;
                        fighting += crew->active ? 1 : 0;
                    }
                },
                nullptr, c.turns);
        }
    }
    std::printf("%d crews made, %d crew-turns in the fight\n", made, fighting);
    EXPECT_GT(made, 0) << "the battles made crews";
}

// The men a vehicle lost before its crew got out fall from the crew as any loss does, and their
// arms go with them: a crew never carries more arms than it has men. Ostrand Ridge burns tanks
// with men lost inside them in every seed; each seed is set after loading.
TEST_F(ShippedBattlesPlayTest, ACrewThatLeavesItsVehicleShortOfMenCarriesOnlyItsSurvivorsArms)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const ShippedFile* file = Named(files, "Ostrand Ridge");
    ASSERT_NE(file, nullptr);
    Game& game = StartMinimised();
    std::set<const Unit*> shortCrews;
    for (const uint32_t seed : {1944u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        Battle* battle = Load(game, *file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(seed);
        ObjectList& units = battle->UnitList();
        int turn = 0;
        FightToTheEnd(
            *battle, false,
            [&] {
                ++turn;
                for (int i = 0; i < units.Count(); ++i) {
                    auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
                    if (!crew || !crew->crewServing || !crew->parentVehicle || !crew->active)
                        continue;
                    if (crew->casualties > 0)
                        shortCrews.insert(crew);
                    int arms = 0;
                    for (int slot = 0; slot < InfantryUnit::kMemberSlots; ++slot)
                        arms += crew->memberCounts[slot];
                    EXPECT_LE(arms, crew->GetRemainingMen())
                        << "turn " << turn << ": the crew of type " << crew->typeIndex;
                }
            },
            nullptr, 10);
    }
    EXPECT_GT(shortCrews.size(), 0u) << "crews left their vehicles short of men";
}

namespace {

// What a side brings to a battle: its units on the map, the vehicles among them, its men, and
// the share of its full ammunition it carries (percent, weighted by the units' values).
struct SideStrength {
    int units = 0;
    int vehicles = 0;
    int men = 0;
    int ammunition = 0;
};

// Per side number (0 the Axis, 1 the Allies), as the report's tallies count them.
void MeasureSides(Battle& battle, SideStrength sides[2])
{
    int32_t weighted[2] = {0, 0};
    int32_t full[2] = {0, 0};
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle)
            continue;
        const int side = unit->side.IsAxis() ? 0 : 1;
        ++sides[side].units;
        if (unit->kind == Unit::kVehicle)
            ++sides[side].vehicles;
        sides[side].men += unit->GetRemainingMen();
        unit->AddAmmunitionValue(&weighted[side], &full[side]);
    }
    for (int side = 0; side < 2; ++side)
        sides[side].ammunition = full[side] > 0 ? weighted[side] * 100 / full[side] : 0;
}

// Who goes on to the next battle, read off the report as the game leaves it: every unit still in
// the fight, and for a vehicle whose crew climbed out only to be counted, the vehicle (its crew
// climbs back in), with the men each has.
struct GoingOn {
    std::vector<Unit*> units;
    std::vector<int32_t> men;
    std::vector<Unit*> staying; // out of the fight, or a crew that climbs back in
};

GoingOn WhoGoesOn(Battle& battle)
{
    GoingOn going;
    ObjectList& units = battle.UnitList();
    std::vector<Unit*> crewsBackIn;
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (Unit* crew = battle.CrewOutForTheCount(unit)) {
            crewsBackIn.push_back(crew);
            going.units.push_back(unit);
            going.men.push_back(std::min(crew->GetRemainingMen(), unit->GetStartingMen()));
        }
    }
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (std::find(going.units.begin(), going.units.end(), unit) != going.units.end())
            continue;
        const bool crew = std::find(crewsBackIn.begin(), crewsBackIn.end(), unit) != crewsBackIn.end();
        if (!crew && (unit->kind == Unit::kFortification || (unit->active && !unit->IsCaptured()))) {
            going.units.push_back(unit);
            going.men.push_back(unit->GetRemainingMen());
        } else {
            going.staying.push_back(unit);
        }
    }
    return going;
}

} // namespace

// The shipped operation played by the computer on both sides from its first battle's set-up to
// its end, each battle as the game runs it: the set-up and the turns as above, the report that
// ends the battle, and the report's continue command, which sets up the next battle with those who
// came through and the groups due, until the operation is over. Prints each battle's turns, each
// side's losses from its report, the operation's standing and the front, and at the end the
// operation's result. Slow, and meant to be compared before and after a change to the rules:
// --gtest_also_run_disabled_tests --gtest_filter='*ToItsEnd*'. Under the fog of war of a player's
// game, and in plain sight for comparison.
void ShippedBattlesPlayTest::TheShippedOperationToItsEnd(bool plainSight)
{
    const std::vector<ShippedFile> operations = CopyShippedOfKind(programDir_.Path(), ".qvf");
    ASSERT_GE(operations.size(), 1u);
    Game& game = StartMinimised();
    for (const uint32_t seed : WholeBattleSeeds())
        TheShippedOperationToItsEnd(game, operations.front(), plainSight, seed);
}

void ShippedBattlesPlayTest::TheShippedOperationToItsEnd(Game& game, const ShippedFile& file, bool plainSight,
                                                         uint32_t seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<ShippedFile> operations{file};
    Battle* battle = Load(game, operations.front(), plainSight);
    ASSERT_NE(battle, nullptr);
    ASSERT_NE(gOperation, nullptr);
    SeedRandom(seed);
    Operation* op = gOperation;
    const int32_t battles = op->BattleCount();
    ASSERT_GE(battles, 1);
    std::printf("%s: %d battles, front at %d cells, fog of war %d\n", operations.front().name.c_str(),
                battles, op->advance, game.FogOfWar());
    // A battle fought again under the same number, or more battles than the operation holds, and
    // the operation would never end.
    for (int fought = 1;; ++fought) {
        ASSERT_LE(fought, battles) << "the operation reaches its end within its battles";
        const int32_t number = op->BattleNumber();
        SideStrength sides[2];
        MeasureSides(*battle, sides);
        std::printf("battle %d begins: Allies %d units (%d vehicles), %d men, ammunition %d%%; "
                    "Axis %d units (%d vehicles), %d men, ammunition %d%%; waiting groups %d / %d\n",
                    number, sides[1].units, sides[1].vehicles, sides[1].men, sides[1].ammunition,
                    sides[0].units, sides[0].vehicles, sides[0].men, sides[0].ammunition,
                    op->UnitGroups(kAlliedSide).Count(), op->UnitGroups(kAxisSide).Count());

        BattleChecker checker(operations.front().name + " battle " + std::to_string(number) + " seed " +
                              std::to_string(seed));
        const int turns = FightToTheEnd(*battle, true, {}, &checker);
        ExpectNoneBroken(checker);
        ASSERT_NE(battle->endReport, nullptr) << "battle " << number << " ends with its report";
        EXPECT_GT(op->BattleNumber(), number) << "the report counted battle " << number;

        // Per side number: men hit, men taken, units lost (infantry, vehicles, aircraft).
        int unitsLost[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            for (int row = 2; row < 7; ++row)
                unitsLost[side] += battle->reportTally[SideNumber(side)][row];
        }
        const bool over = op->IsOver();
        const int32_t outcome = battle->OutcomeIndex();
        std::printf("battle %d: turns %2d, Allies lost %3d men, %2d taken, %2d units; Axis lost %3d men, "
                    "%2d taken, %2d units; outcome %d; front %d cells%s\n",
                    number, turns, battle->reportTally[kAlliedSide][0], battle->reportTally[kAlliedSide][1],
                    unitsLost[1], battle->reportTally[kAxisSide][0], battle->reportTally[kAxisSide][1],
                    unitsLost[0], outcome, op->advance,
                    battle->sideState[kAxisSide] == 2     ? ", the Axis surrendered"
                    : battle->sideState[kAlliedSide] == 2 ? ", the Allies surrendered"
                                                          : "");
        if (over) {
            std::printf("operation over after %d battles: outcome %d (0 total Axis victory .. 8 total Allied "
                        "victory), level %d, front %d cells; losses over the operation: Allies %d men, "
                        "Axis %d men\n",
                        fought, outcome, op->OutcomeLevel(), op->advance, op->tally[kAlliedSide][0],
                        op->tally[kAxisSide][0]);
            game.HandleCommand(120);
            EXPECT_EQ(gBattle, nullptr) << "the finished operation is done with";
            EXPECT_EQ(gOperation, nullptr);
            break;
        }

        // The report's continue command: the next battle's set-up on the same field.
        const GoingOn going = WhoGoesOn(*battle);
        ObjectList& units = battle->UnitList();
        std::vector<Unit*> there;
        for (int i = 0; i < units.Count(); ++i)
            there.push_back(static_cast<Unit*>(units.GetAt(i)));
        game.HandleCommand(120);
        ASSERT_EQ(gBattle, battle) << "the next battle is fought on the same field";
        ASSERT_EQ(gOperation, op);
        ASSERT_EQ(battle->endReport, nullptr);
        EXPECT_TRUE(battle->inSetup);
        EXPECT_EQ(battle->currentTurn, 1);
        EXPECT_FALSE(battle->IsOver());
        // Everybody who came through is there, with at least the men he had; nobody else from the
        // last battle is; whoever else stands on the field arrived for this one.
        size_t arrived = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            const bool old = std::find(there.begin(), there.end(), unit) != there.end();
            if (!old) {
                ++arrived;
                continue;
            }
            const auto at = std::find(going.units.begin(), going.units.end(), unit);
            EXPECT_NE(at, going.units.end()) << "unit " << i << " was out of the fight and fights again";
            if (at == going.units.end())
                continue;
            EXPECT_GE(unit->GetRemainingMen(), going.men[static_cast<size_t>(at - going.units.begin())])
                << "unit " << i << " lost men between the battles";
            if (unit->kind == Unit::kFortification)
                continue;
            EXPECT_TRUE(unit->active) << "unit " << i;
            EXPECT_FALSE(unit->IsCaptured()) << "unit " << i;
            EXPECT_GE(unit->casualties, 0) << "unit " << i;
            EXPECT_EQ(unit->recordedCasualties, unit->casualties) << "unit " << i;
            auto* crew = dynamic_cast<InfantryUnit*>(unit);
            EXPECT_FALSE(crew && crew->parentVehicle && !units.Contains(crew->parentVehicle) &&
                         std::find(there.begin(), there.end(), crew->parentVehicle) == there.end())
                << "unit " << i << " keeps a vehicle that is gone";
        }
        size_t kept = 0;
        for (Unit* unit : going.units)
            kept += units.Contains(unit) ? 1 : 0;
        EXPECT_EQ(kept, going.units.size()) << "everybody who came through battle " << number << " goes on";
        std::printf("battle %d to %d: %zu of %zu units go on, %zu stay behind, %zu arrive\n", number,
                    op->BattleNumber(), kept, there.size(), going.staying.size(), arrived);
    }
}

TEST_F(ShippedBattlesPlayTest, DISABLED_TheShippedOperationComputerAgainstComputerToItsEnd)
{
    TheShippedOperationToItsEnd(false);
}

TEST_F(ShippedBattlesPlayTest, DISABLED_TheShippedOperationComputerAgainstComputerToItsEndInPlainSight)
{
    TheShippedOperationToItsEnd(true);
}

// Played by the computer on both sides, the observers whose batteries carry smoke screen some of
// the ground the enemy fires from: at least one of their calls for fire over the battle is a smoke
// call, and only a battery with smoke rounds is asked for smoke.
TEST_F(ShippedBattlesPlayTest, TheComputersObserversScreenWithSmokeWhereTheirBatteriesCarryIt)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    const ShippedFile* file = Named(files, "Calder Lane");
    ASSERT_NE(file, nullptr);
    Game& game = StartMinimised();
    SeedRandom(1944);
    Battle* battle = Load(game, *file, false);
    ASSERT_NE(battle, nullptr);
    ObjectList& units = battle->UnitList();
    battle->RunComputerTurn(0);
    battle->RunComputerTurn(1);
    battle->LeaveSetup();
    int calls = 0;
    int smokeCalls = 0;
    for (int turn = 1; !battle->IsOver() && !battle->endReport && turn <= Battle::kMaxLastTurn; ++turn) {
        if (battle->TestSurrender(kAlliedSide) || battle->TestSurrender(kAxisSide))
            break;
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || !unit->IsArtillerySpotter() || !unit->areaTarget)
                continue;
            ++calls;
            if (!unit->smokeFire)
                continue;
            ++smokeCalls;
            const int32_t weapon = static_cast<int32_t>(gInfantryTypeTable.Row(unit->typeIndex).weapon);
            EXPECT_NE(FindWeaponRound(2, weapon, 5, nullptr), 0) << "weapon " << weapon;
        }
        battle->RunActionPhase(true, false);
        battle->HandleBattleCommand(10); // done with the replay
    }
    EXPECT_GT(smokeCalls, 0) << calls << " calls standing over the turns";
}

namespace {

bool IsCraterType(int32_t type)
{
    return type >= 5 && type <= 7;
}

// What the ground marks of a battle do to its map: the widest mark's radius, and the share of
// the 2 m cells whose terrain reads crater where the map was built with other ground.
struct CraterCover {
    float widest = 0.0f;
    float share = 0.0f;
};

CraterCover MeasureCraters(Battlefield& map)
{
    CraterCover cover;
    for (PointerList* list : {map.GroundMarks(), map.SecondGroundMarks()})
        for (int i = 0; i < list->Count(); ++i)
            cover.widest = std::max(cover.widest, static_cast<const GroundMark*>(list->GetAt(i))->radius);
    int64_t craters = 0;
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j) {
            const float x = static_cast<float>(i) * 2.0f + 1.0f;
            const float y = static_cast<float>(j) * 2.0f + 1.0f;
            if (IsCraterType(map.TerrainAt(x, y)) && !IsCraterType(map.BuiltTerrainAt(x, y)))
                ++craters;
        }
    cover.share = static_cast<float>(craters) / static_cast<float>(map.FineWidth() * map.FineHeight());
    return cover;
}

// A mark of the first list under the point: the point lies within the square of half-size its
// radius about it, the square the map's own look-up of a mark at a point tests.
bool MarkUnder(Battlefield& map, float x, float y)
{
    PointerList* list = map.GroundMarks();
    for (int i = 0; i < list->Count(); ++i) {
        const auto* mark = static_cast<const GroundMark*>(list->GetAt(i));
        if (mark->kind != 0 && std::fabs(mark->x - x) <= mark->radius &&
            std::fabs(mark->y - y) <= mark->radius)
            return true;
    }
    return false;
}

} // namespace

// Played by the computer on both sides under the fog of war of a player's game, turn by turn as
// the game runs them, the two battles whose observers call smoke keep their ground marks the size
// of a shell's crater: no mark wider than a heavy bomb's (6 m), and a unit reads "crater" only
// where a mark lies under it. Prints the widest mark and the share of the map that reads crater.
TEST_F(ShippedBattlesPlayTest, EightTurnsOfBarragesLeaveCratersTheSizeOfAShellsAndNoMore)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    Game& game = StartMinimised();
    for (const char* name : {"Hollin Forest", "Wessel Crossing"}) {
        const ShippedFile* file = Named(files, name);
        ASSERT_NE(file, nullptr) << name;
        for (uint32_t seed : {1944u, 7u, 2718u}) {
            SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
            Battle* battle = Load(game, *file, false);
            ASSERT_NE(battle, nullptr);
            SeedRandom(seed);
            Battlefield& map = *battle->GetBattlefield();
            ObjectList& units = battle->UnitList();
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->LeaveSetup();
            CraterCover worst;
            int turns = 0;
            while (turns < 8 && !battle->IsOver() && !battle->endReport) {
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->RunActionPhase(true, false);
                battle->HandleBattleCommand(10); // done with the replay
                ++turns;
                const CraterCover cover = MeasureCraters(map);
                worst.widest = std::max(worst.widest, cover.widest);
                worst.share = std::max(worst.share, cover.share);
                EXPECT_LE(cover.widest, 6.0f) << "after turn " << turns;
                for (int i = 0; i < units.Count(); ++i) {
                    auto* unit = static_cast<Unit*>(units.GetAt(i));
                    if (!unit->active || (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle))
                        continue;
                    if (IsCraterType(map.TerrainAt(unit->x, unit->y)) &&
                        !IsCraterType(map.BuiltTerrainAt(unit->x, unit->y)))
                        EXPECT_TRUE(MarkUnder(map, unit->x, unit->y))
                            << "unit " << i << " at " << unit->x << ", " << unit->y << " after turn "
                            << turns;
                }
            }
            std::printf("%-16s seed %4u: %d turns, widest ground mark radius %.2f m, crater on %.4f%% of the "
                        "map\n",
                        name, seed, turns, worst.widest, worst.share * 100.0f);
            EXPECT_EQ(turns, 8);
        }
    }
}

namespace {

// How a replay is watched before DONE: not at all, stepped through to its end by the forward
// command, or stepped half-way and rewound.
enum class Watching { kNot, kThrough, kHalfWayAndRewound };

// What a turn leaves once its replay is done: the shared generator, the saved game written then,
// and after the next minute the generator, the saved game and that minute's events.
struct AfterDone {
    uint32_t generator = 0;
    std::vector<unsigned char> saved;
    uint32_t nextGenerator = 0;
    std::vector<unsigned char> nextSaved;
    std::vector<unsigned char> nextEvents;
};

} // namespace

class ReplayAndSaveInvariantsTest : public ShippedBattlesPlayTest {
  protected:
    static constexpr uint32_t kReadSeed = 1943;

    std::vector<unsigned char> SaveBytes(Game& game, const std::string& name, uint32_t mode = 6)
    {
        const std::string path = userDir_.File(name);
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, mode));
        game.WriteSavedGame(out);
        EXPECT_TRUE(out.Close());
        return ReadWholeFile(path);
    }

    // The saved game as plain bytes.
    std::vector<unsigned char> ComparableBytes(Game& game, const std::string& name)
    {
        return SaveBytes(game, name, 0);
    }

    // Reads the saved game back. What a read makes afresh (a standing vehicle's smoke column) it
    // draws from the shared generator as it finds it: every read starts it alike, so that two
    // reads of one file remake alike.
    Battle* ReadBack(Game& game, const std::string& name)
    {
        SeedRandom(kReadSeed);
        FileStream in;
        if (!in.OpenPath(userDir_.File(name).c_str(), false, 5))
            return nullptr;
        const bool read = game.ReadSavedGame(in);
        in.Close();
        if (read && gBattle)
            game.SetScreenMode(kScreenModeNone);
        return read ? gBattle : nullptr;
    }

    std::vector<unsigned char> EventBytes(Battle& battle, const std::string& name)
    {
        const std::string path = userDir_.File(name);
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, 0));
        battle.WriteEventList(out);
        EXPECT_TRUE(out.Close());
        return ReadWholeFile(path);
    }

    // From the game saved between turns, with the generator set after reading: the computer's
    // orders, the minute, the replay watched so, DONE; then the next minute.
    AfterDone PlayTurnWatched(Game& game, const std::string& between, uint32_t seed, Watching watching,
                              BattleChecker& checker)
    {
        AfterDone after;
        Battle* battle = ReadBack(game, between);
        EXPECT_NE(battle, nullptr);
        if (!battle)
            return after;
        SeedRandom(seed);
        checker.Attach(*battle);
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->RunActionPhase(true, false);
        checker.AfterMinute();
        // The replay's own commands: rewind (11), forward by a jump (14).
        if (watching == Watching::kThrough) {
            battle->SetPlaybackMode(11);
            for (int i = 0; i < 40 && !battle->IsReplayFinished(); ++i)
                battle->SetPlaybackMode(14);
            EXPECT_TRUE(battle->IsReplayFinished());
        } else if (watching == Watching::kHalfWayAndRewound) {
            battle->SetPlaybackMode(11);
            for (int i = 0; i < 3; ++i)
                battle->SetPlaybackMode(14);
            battle->SetPlaybackMode(11);
        }
        battle->HandleBattleCommand(10);
        checker.AfterReplay();
        after.generator = gRandom.State();
        after.saved = ComparableBytes(game, "after-done.bin");
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->RunActionPhase(true, false);
        checker.AfterMinute();
        after.nextGenerator = gRandom.State();
        after.nextEvents = EventBytes(*battle, "events.bin");
        battle->HandleBattleCommand(10);
        checker.AfterReplay();
        after.nextSaved = ComparableBytes(game, "after-next.bin");
        checker.Detach();
        return after;
    }

    // The battles the replay is checked in: every shipped one, or those named.
    void TheReplayChangesNothing(const std::vector<std::string>& only, int turnsBefore);
};

void ReplayAndSaveInvariantsTest::TheReplayChangesNothing(const std::vector<std::string>& only,
                                                          int turnsBefore)
{
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    Game& game = StartMinimised();
    for (const ShippedFile& file : files) {
        if (!only.empty() && std::find(only.begin(), only.end(), file.name) == only.end())
            continue;
        SCOPED_TRACE(file.name);
        Battle* battle = Load(game, file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(1944);
        BattleChecker checker(file.name + " replay");
        FightToTheEnd(*battle, false, {}, &checker, turnsBefore);
        ASSERT_FALSE(battle->IsOver());
        SaveBytes(game, "between.qvf");
        const uint32_t seed = gRandom.State();
        const AfterDone atOnce = PlayTurnWatched(game, "between.qvf", seed, Watching::kNot, checker);
        for (const Watching watching : {Watching::kThrough, Watching::kHalfWayAndRewound}) {
            SCOPED_TRACE(watching == Watching::kThrough ? "stepped through" : "half-way and rewound");
            const AfterDone watched = PlayTurnWatched(game, "between.qvf", seed, watching, checker);
            EXPECT_EQ(watched.generator, atOnce.generator) << "the shared generator after DONE";
            EXPECT_TRUE(watched.saved == atOnce.saved) << "the saved game after DONE";
            EXPECT_EQ(watched.nextGenerator, atOnce.nextGenerator) << "the generator after the next minute";
            EXPECT_TRUE(watched.nextEvents == atOnce.nextEvents) << "the next minute's events";
            EXPECT_TRUE(watched.nextSaved == atOnce.nextSaved) << "the saved game after the next minute";
        }
        ExpectNoneBroken(checker);
    }
}

// A minute's replay watched or not, whole or half-way and rewound, leaves the battle where DONE
// at once leaves it: the shared generator, the game saved after DONE, and the next minute.
TEST_F(ReplayAndSaveInvariantsTest, TheReplayWatchedOrNotLeavesTheBattleAlike)
{
    TheReplayChangesNothing({"Tollen Bridge", "Calder Lane"}, 2);
}

TEST_F(ReplayAndSaveInvariantsTest, DISABLED_TheReplayWatchedOrNotLeavesEveryShippedBattleAlike)
{
    TheReplayChangesNothing({}, 4);
}

// A game saved between turns and read back writes the same bytes again, after every turn, and
// the battle goes on from what was read.
TEST_F(ReplayAndSaveInvariantsTest, AGameSavedBetweenTurnsAndReadBackWritesTheSameBytes)
{
    constexpr int kTurns = 3;
    const std::vector<ShippedFile> files = CopyShippedOfKind(programDir_.Path(), ".qve");
    Game& game = StartMinimised();
    for (const ShippedFile& file : files) {
        SCOPED_TRACE(file.name);
        Battle* battle = Load(game, file, false);
        ASSERT_NE(battle, nullptr);
        SeedRandom(1944);
        BattleChecker checker(file.name + " saved and read");
        FightToTheEnd(*battle, false, {}, &checker, 0);
        for (int turn = 1; turn <= kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
            checker.Attach(*battle);
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            checker.AfterMinute();
            battle->HandleBattleCommand(10);
            checker.AfterReplay();
            checker.Detach();
            const uint32_t generator = gRandom.State();
            SaveBytes(game, "turn.qvf");
            battle = ReadBack(game, "turn.qvf");
            ASSERT_NE(battle, nullptr) << "turn " << turn;
            // The first read sets what the file leaves to the reader (both has-password marks of
            // a battle under way); from then on a game saved and read back writes the same bytes.
            const std::vector<unsigned char> read = ComparableBytes(game, "read.bin");
            SaveBytes(game, "read.qvf");
            battle = ReadBack(game, "read.qvf");
            ASSERT_NE(battle, nullptr) << "turn " << turn;
            EXPECT_TRUE(ComparableBytes(game, "again.bin") == read) << "turn " << turn;
            SeedRandom(generator);
        }
        ExpectNoneBroken(checker);
    }
}

namespace {

// The proving grounds: battles for the tests only, each a shipped battle with a few lines changed
// so that a situation the shipped battles never create happens in play. Skis have none: a unit's
// skis come from its force's row of the game data, which every battle shares, and a battle's text
// names its units' forces by number only, so no line of a battle can give a force skis (and no
// force row the game ships has them: its forces are line infantry, armour and airborne).
const std::vector<std::string> kProvingGrounds = {
    "Air_Over_The_Column",       "Deep_Mud",
    "Fire_In_The_Dry_Wheat",     "Flak_Over_The_Bridge",
    "Houses_Under_The_Guns",     "Leaving_For_Points",
    "Mines_On_The_Road",         "Prisoners_In_Vessendorf",
    "Rain_On_The_Ridge",         "Riders_In_Soft_Carriers",
    "Snowfall_Over_The_Forest",  "Over_The_Farm_Bridge",
    "A_Tank_Leaving_For_Points", "Roadblocks_Behind_The_Lines",
    "Fire_Bombs_On_The_Ridge",
};

// What a proving ground reached over one battle: the rare situations its changes are there for.
struct GroundReach {
    double vehicleMetres = 0.0;
    int bogged = 0;
    int freed = 0;
    int immobilised = 0;
    int minesOnVehicles = 0;
    int minesOnMen = 0;
    int mostInHouses = 0;
    float mostDamage = 0.0f;
    float mostDamageComputed = 0.0f;
    int housesDamaged = 0;
    int housesFallen = 0;
    int housesFallenOnMen = 0;
    int menInFallenHouses = 0;
    int occupantsLost = 0;
    int burningCells = 0;
    int mostBurningAtOnce = 0;
    int surrenders = 0;
    int liberations = 0;
    int mostOnSkis = 0;
    int aircraftDamaged = 0;
    int ridersInWrecks = 0;
    int leftForPoints = 0;
};

// A house, barn, shed, hall or church: every map structure but a bridge and its approaches, the
// kinds the rules call "buildings" (51 to 61) because they stamp their footprint with a height.
bool IsHouse(const MapStructure& structure)
{
    return !structure.IsBuilding();
}

std::pair<int32_t, int32_t> CellOf(const MapStructure& structure)
{
    return {structure.cellX, structure.cellY};
}

// Follows a battle minute by minute and tallies what its ground reached; read after each minute's
// replay, when the map and the units stand as the next turn starts from.
class GroundWatch {
  public:
    explicit GroundWatch(Battle& battle) : battle_(battle)
    {
        // Ruins the map was made with have not fallen in this battle.
        if (Battlefield* map = battle_.GetBattlefield())
            if (PointerList* structures = map->Structures())
                for (int s = 0; s < structures->Count(); ++s) {
                    auto* structure = static_cast<MapStructure*>(structures->GetAt(s));
                    if (structure->destroyed)
                        fallen_.insert(CellOf(*structure));
                }
        Look();
    }

    // The shots of the minute just computed (the mines' detonations are shots of the mine field).
    void CountMinuteEvents()
    {
        ObjectList& events = battle_.EventList();
        for (int e = 0; e < events.Count(); ++e) {
            auto* event = static_cast<BattleEvent*>(events.GetAt(e));
            if (event->kind != BattleEvent::EventShot || !event->shooter || !event->targetUnit ||
                event->shooter->kind != Unit::kFortification)
                continue;
            ++(event->targetUnit->kind == Unit::kVehicle ? reach_.minesOnVehicles : reach_.minesOnMen);
        }
        // The buildings as the minute left them, before the replay plays it again from its start.
        if (Battlefield* map = battle_.GetBattlefield())
            if (PointerList* structures = map->Structures())
                for (int s = 0; s < structures->Count(); ++s) {
                    auto* structure = static_cast<MapStructure*>(structures->GetAt(s));
                    if (IsHouse(*structure))
                        reach_.mostDamageComputed = std::max(reach_.mostDamageComputed, structure->Ratio());
                }
    }

    void Look()
    {
        ObjectList& units = battle_.UnitList();
        std::vector<VehicleUnit*> boggedNow;
        int onSkis = 0;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (auto* vehicle = dynamic_cast<VehicleUnit*>(unit)) {
                const auto last = lastPlace_.find(vehicle);
                if (last != lastPlace_.end() && vehicle->active)
                    reach_.vehicleMetres +=
                        std::hypot(vehicle->x - last->second.first, vehicle->y - last->second.second);
                lastPlace_[vehicle] = {vehicle->x, vehicle->y};
                const bool was = std::find(bogged_.begin(), bogged_.end(), vehicle) != bogged_.end();
                if (vehicle->bogged && !vehicle->immobilised) {
                    boggedNow.push_back(vehicle);
                    if (everBogged_.insert(vehicle).second)
                        ++reach_.bogged;
                } else if (was) {
                    ++(vehicle->immobilised ? reach_.immobilised : reach_.freed);
                }
            } else if (auto* infantry = dynamic_cast<InfantryUnit*>(unit)) {
                const bool wasCaptured = captured_.count(infantry) != 0;
                if (infantry->captured && !wasCaptured) {
                    ++reach_.surrenders;
                    captured_.insert(infantry);
                } else if (!infantry->captured && wasCaptured) {
                    if (infantry->freed)
                        ++reach_.liberations;
                    captured_.erase(infantry);
                }
                onSkis += infantry->onSkis ? 1 : 0;
            } else if (auto* aircraft = dynamic_cast<AirUnit*>(unit); aircraft && aircraft->damage > 0) {
                damagedAircraft_.insert(unit);
            }
        }
        bogged_ = boggedNow;
        reach_.mostOnSkis = std::max(reach_.mostOnSkis, onSkis);
        reach_.aircraftDamaged = static_cast<int>(damagedAircraft_.size());

        Battlefield* map = battle_.GetBattlefield();
        if (!map)
            return;
        int burningNow = 0;
        for (int32_t j = 0; j < map->Height(); ++j)
            for (int32_t i = 0; i < map->Width(); ++i) {
                uint8_t level = 0;
                map->TestCellEffect(static_cast<float>(i) * 20.0f + 10.0f,
                                    static_cast<float>(j) * 20.0f + 10.0f, &level);
                if (level == 0)
                    continue;
                ++burningNow;
                if (burned_.insert(j * map->Width() + i).second)
                    ++reach_.burningCells;
            }
        reach_.mostBurningAtOnce = std::max(reach_.mostBurningAtOnce, burningNow);
        // A building that has fallen since the last look, and the men who stood in it then.
        int inHouses = 0;
        if (PointerList* structures = map->Structures()) {
            for (int s = 0; s < structures->Count(); ++s) {
                auto* structure = static_cast<MapStructure*>(structures->GetAt(s));
                if (!IsHouse(*structure))
                    continue;
                // The turn's replay puts back copies of the map's structures: a house is known by
                // its cell.
                const std::pair<int32_t, int32_t> cell = CellOf(*structure);
                auto occupants = occupants_.find(cell);
                if (structure->destroyed && fallen_.insert(cell).second) {
                    ++reach_.housesFallen;
                    if (occupants != occupants_.end() && !occupants->second.empty()) {
                        ++reach_.housesFallenOnMen;
                        for (const auto& [unit, men] : occupants->second) {
                            reach_.menInFallenHouses += men;
                            reach_.occupantsLost += unit->active ? 0 : 1;
                        }
                    }
                }
                std::vector<std::pair<const Unit*, int>> inside;
                if (!structure->destroyed)
                    for (int i = 0; i < units.Count(); ++i) {
                        auto* unit = static_cast<Unit*>(units.GetAt(i));
                        if (unit->active && unit->kind == Unit::kInfantry && structure->IsOccupant(*unit))
                            inside.emplace_back(unit, unit->GetRemainingMen());
                    }
                inHouses += static_cast<int>(inside.size());
                reach_.mostDamage = std::max(reach_.mostDamage, structure->Ratio());
                if (structure->damage > 0.0f && damaged_.insert(cell).second)
                    ++reach_.housesDamaged;
                occupants_[cell] = inside;
            }
        }
        reach_.mostInHouses = std::max(reach_.mostInHouses, inHouses);
    }

    // At the battle's end: riders still aboard a knocked-out carrier, and units gone for points.
    GroundReach Finish()
    {
        ObjectList& units = battle_.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (auto* infantry = dynamic_cast<InfantryUnit*>(unit))
                if (infantry->active && infantry->carrier && !infantry->carrier->active)
                    ++reach_.ridersInWrecks;
            if (unit->exitFlag && unit->removed != 0 && unit->active)
                ++reach_.leftForPoints;
        }
        return reach_;
    }

  private:
    Battle& battle_;
    GroundReach reach_;
    std::vector<VehicleUnit*> bogged_;
    std::set<const VehicleUnit*> everBogged_;
    std::map<const VehicleUnit*, std::pair<float, float>> lastPlace_;
    std::set<const InfantryUnit*> captured_;
    std::set<const Unit*> damagedAircraft_;
    std::set<int32_t> burned_;
    std::set<std::pair<int32_t, int32_t>> fallen_;
    std::set<std::pair<int32_t, int32_t>> damaged_;
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<const Unit*, int>>> occupants_;
};

std::string ReachText(const GroundReach& r)
{
    char text[700];
    std::snprintf(
        text, sizeof text,
        "vehicles drove %.0f m, bogged %d (freed %d, immobilised %d), mines on vehicles %d / on men %d, "
        "most units in houses %d, houses damaged %d, most damaged house %.1f%% (%.1f%% as a minute left it), "
        "houses fallen %d (with men inside %d: %d men, %d units put out of the fight), fire cells %d (most "
        "at "
        "once %d), surrenders %d, liberations %d, on skis %d, aircraft damaged %d, riders in wrecks %d, left "
        "for points %d",
        r.vehicleMetres, r.bogged, r.freed, r.immobilised, r.minesOnVehicles, r.minesOnMen, r.mostInHouses,
        r.housesDamaged, r.mostDamage * 100.0f, r.mostDamageComputed * 100.0f, r.housesFallen,
        r.housesFallenOnMen, r.menInFallenHouses, r.occupantsLost, r.burningCells, r.mostBurningAtOnce,
        r.surrenders, r.liberations, r.mostOnSkis, r.aircraftDamaged, r.ridersInWrecks, r.leftForPoints);
    return text;
}

} // namespace

class ProvingGroundsPlayTest : public ShippedBattlesPlayTest {
  protected:
    // Every proving ground (or the one KESTRIN_GROUND names), made by the scenario tool and played
    // computer against computer under the fog of war a player's game has by default, once for each
    // seed, set after loading; at most the turns given. Prints per ground and seed the checker's
    // tally and what the ground reached.
    void EveryProvingGround(const std::vector<uint32_t>& seeds, int mostTurns)
    {
        Game& game = StartMinimised();
        const char* only = std::getenv("KESTRIN_GROUND");
        std::vector<ShippedFile> grounds;
        for (const std::string& name : kProvingGrounds) {
            if (only && name != only)
                continue;
            std::string error;
            const std::string path = MakeProvingGround(programDir_.Path(), name, error);
            ASSERT_FALSE(path.empty()) << name << ": " << error;
            grounds.push_back({name, path});
        }
        ASSERT_FALSE(grounds.empty());
        int64_t checks = 0;
        for (const ShippedFile& ground : grounds) {
            for (const uint32_t seed : seeds) {
                SCOPED_TRACE(ground.name + " seed " + std::to_string(seed));
                Battle* battle = Load(game, ground, false);
                ASSERT_NE(battle, nullptr);
                SeedRandom(seed);
                GroundWatch watch(*battle);
                BattleChecker checker(ground.name + " seed " + std::to_string(seed));
                const int turns = FightToTheEnd(
                    *battle, false, [&]() { watch.Look(); }, &checker, mostTurns,
                    [&]() { watch.CountMinuteEvents(); });
                const GroundReach reach = watch.Finish();
                std::printf("%-26s seed %5u turns %2d, checks %lld, broken %lld; %s\n", ground.name.c_str(),
                            seed, turns, static_cast<long long>(checker.Checks()),
                            static_cast<long long>(checker.Broken()), ReachText(reach).c_str());
                ExpectNoneBroken(checker);
                checks += checker.Checks();
                EXPECT_GT(turns, 0);
            }
        }
        EXPECT_GT(checks, 0);
    }
};

// The whole battles of every proving ground, over four seeds (KESTRIN_SEEDS sets others): seed 1
// brings a liberation in Vessendorf, 7 an aircraft hit by the flak gun.
TEST_F(ProvingGroundsPlayTest, DISABLED_EveryProvingGroundComputerAgainstComputerToItsEnd)
{
    std::vector<uint32_t> seeds = {1944, 1, 7, 42};
    if (std::getenv("KESTRIN_SEEDS"))
        seeds = WholeBattleSeeds();
    EveryProvingGround(seeds, Battle::kMaxLastTurn);
}

// The short form for every run of the tests: the first turns of every proving ground, seed 1944.
TEST_F(ProvingGroundsPlayTest, TheFirstTurnsOfEveryProvingGroundKeepTheRulesInvariants)
{
    EveryProvingGround({1944}, 3);
}
