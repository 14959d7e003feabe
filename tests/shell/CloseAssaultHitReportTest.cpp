// A tank assaulted at close quarters with demolition charges, in minutes the game plays: a charge
// that comes down on the tank is told over it in the replay as a demolition, with the one word
// "Hit".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScenarioBuild.h"
#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/LabelAtPoint.h"
#include "models/VehicleHitRecord.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// Vessendorf at Night with two lines changed: the German assault gun stands at the near edge of
// its set-up zone, and the British assault pioneers, who carry demolition charges, at the near
// edge of theirs, 20 m from it across the gap between the zones, facing each other.
constexpr const char* kBattleSource = "Vessendorf_at_Night.txt";
constexpr const char* kGunLine =
    "unit vehicle 4 force 30 quality 3 formation 6 1 0 at 480 350 facing 270 zone 4";
constexpr const char* kGunMoved =
    "unit vehicle 4 force 30 quality 3 formation 6 1 0 at 333 380 facing 180 zone 4";
constexpr const char* kPioneerLine =
    "unit infantry 42 force 3 quality 3 formation 1 4 1 at 285 350 facing 90 zone 1";
constexpr const char* kPioneerMoved =
    "unit infantry 42 force 3 quality 3 formation 1 4 1 at 313 380 facing 0 zone 1";
// The shipped rows: the StuG III G and the assault pioneer section.
constexpr int32_t kAssaultGunType = 4;
constexpr int32_t kPioneerType = 42;
// Charges are shot kind 8.
constexpr int32_t kChargeShot = 8;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ReplaceLine(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

Unit* FirstOfType(Battle& battle, int32_t kind, int32_t type)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == kind && unit->typeIndex == type)
            return unit;
    }
    return nullptr;
}

class CloseAssaultHitReportTest : public ShippedGameFixture {
  protected:
    // The changed battle, made by the scenario tool into the program's scenario folder.
    std::string MakeChangedBattle()
    {
        std::string text = ReadText(std::filesystem::path(KESTRIN_SCENARIO_SOURCES) / kBattleSource);
        EXPECT_TRUE(ReplaceLine(text, kGunLine, kGunMoved));
        EXPECT_TRUE(ReplaceLine(text, kPioneerLine, kPioneerMoved));
        const std::string source = (programDir_.Path() / "Close Assault.txt").string();
        std::ofstream(source) << text;
        const std::string made = (programDir_.Path() / "Scenarios" / "Close Assault.qve").string();
        ScenarioError error;
        EXPECT_TRUE(MakeScenario(source, made, "", error)) << error.Text();
        delete gBattle;
        gBattle = nullptr;
        return made;
    }
};

} // namespace

TEST_F(CloseAssaultHitReportTest, AChargeOnATankIsReportedOverItAsAHit)
{
    Game& game = StartToMainScreen();
    const std::string path = MakeChangedBattle();
    ASSERT_FALSE(HasFailure());
    // The British player orders the pioneers to take the gun as their target (the orders menu's
    // target row, the gun under the pointer) and gives no other order; the computer plays the
    // Germans.
    constexpr uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
    constexpr int kMostMinutes = 10;
    int charges = 0;
    int reports = 0;
    for (const uint32_t seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(LoadAsFromTheList(game, path));
        ASSERT_NE(gBattle, nullptr);
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(kAlliedSide.Value());
        game.SetFogOfWar(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        Battle& battle = *gBattle;
        Battlefield& map = *battle.GetBattlefield();
        auto* gun = dynamic_cast<VehicleUnit*>(FirstOfType(battle, Unit::kVehicle, kAssaultGunType));
        auto* pioneers = dynamic_cast<InfantryUnit*>(FirstOfType(battle, Unit::kInfantry, kPioneerType));
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(pioneers, nullptr);
        ASSERT_GT(pioneers->assaultLevel, 0) << "the pioneers carry charges";
        battle.RunComputerTurn(kAxisSide.Value());
        battle.LeaveSetup();
        SeedRandom(seed);
        int seedReports = 0;
        for (int minute = 1; minute <= kMostMinutes && seedReports == 0 && gun->active && pioneers->active;
             ++minute) {
            if (pioneers->target != gun) {
                battle.SelectUnit(pioneers);
                map.OpenOrdersMenu(1);
                ASSERT_TRUE(map.IsMenuOpen());
                game.HandleKey('t', 0, 0);
                map.cursorUnit = gun;
                map.cursorPoint[0] = gun->x;
                map.cursorPoint[1] = gun->y;
                map.cursorPoint[2] = gun->GetElevation();
                map.GetBattleView()->MouseUp(0, 0, false);
                game.SetScreenMode(kScreenModeNone);
                battle.SelectUnit(nullptr);
                ASSERT_EQ(pioneers->target, gun) << "minute " << minute;
            }
            const int chargesBefore = pioneers->assaultLevel;
            battle.RunComputerTurn(kAxisSide.Value());
            battle.RunActionPhase(true, false);
            ObjectList& events = battle.EventList();
            for (int i = 0; i < events.Count(); ++i) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(i));
                if (event->kind != BattleEvent::EventUnitAction || !event->actionFlags[6])
                    continue;
                ASSERT_EQ(event->actionUnit, gun) << "a charge is reported over the tank it came down on";
                // The replay reaches the report: the gun keeps it, and its label in the next four
                // seconds is the demolition's.
                const int32_t prevStep = gReplayPrevStep;
                const int32_t step = gReplayStep;
                gReplayPrevStep = event->dueStep - 1;
                gReplayStep = event->dueStep;
                battle.ExecuteEvent(event);
                const VehicleHitRecord hit = LastHitRecord(*gun);
                EXPECT_TRUE(hit.plainHit);
                gReplayStep = event->dueStep + 40;
                const int before = gLabelAtPoint.count;
                gun->HitReportText();
                EXPECT_EQ(gLabelAtPoint.count, before + 1) << "the report is drawn over the gun";
                EXPECT_EQ(gLabelAtPoint.line1, "Hit");
                EXPECT_EQ(gLabelAtPoint.line2, "");
                gReplayPrevStep = prevStep;
                gReplayStep = step;
                ++seedReports;
            }
            // The minute's end: the units stand as the replay leaves them.
            EndTheComputedMinute(battle);
            charges += std::max(chargesBefore - pioneers->assaultLevel, 0);
        }
        std::printf("seed %u: %d charge reports, %d charges thrown so far\n", seed, seedReports, charges);
        reports += seedReports;
    }
    EXPECT_GT(charges, 0) << "the pioneers threw no charge";
    EXPECT_GE(reports, 2) << "charges on the gun went unreported";
}
