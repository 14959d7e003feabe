#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/EndReportPane.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "support/PngWriter.h"
#include "units/Unit.h"

namespace {

class ShippedSurrenderTest : public ShippedGameFixture {};

// The vehicles of the side still in the fight: active and not gone from the map.
int VehiclesInTheFight(Battle& battle, SideNumber side)
{
    int count = 0;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kVehicle && SideNumberOf(unit->side) == side && unit->active &&
            unit->removed == 0)
            ++count;
    }
    return count;
}

} // namespace

TEST_F(ShippedSurrenderTest, APlayerWhoGivesUpToTheComputerSeesHisVehiclesCountedLost)
{
    Game& game = StartToMainScreen();
    // The build's own program folder, whose pictures the report is drawn with.
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    // The first shipped battle whose Axis, the player's side, still has vehicles after a minute.
    bool played = false;
    for (const Shipped& shipped : shipped_) {
        if (shipped.path.size() < 4 || shipped.path.substr(shipped.path.size() - 4) != ".qve")
            continue;
        const std::filesystem::path file = std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" /
                                           std::filesystem::path(shipped.path).filename();
        ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, file.string(), 1));
        if (VehiclesInTheFight(*gBattle, kAxisSide) == 0)
            continue;
        SCOPED_TRACE(shipped.file);
        Battle& battle = *gBattle;
        const int givenUp = VehiclesInTheFight(battle, kAxisSide);

        // The player confirms the surrender, as the alert's OK sends it.
        game.HandleCommand(104);

        EXPECT_EQ(battle.sideState[kAxisSide], 2);
        EXPECT_TRUE(battle.IsOver());
        ASSERT_NE(battle.endReport, nullptr);
        EXPECT_EQ(VehiclesInTheFight(battle, kAxisSide), 0) << "every crew walked away with its hands up";
        // Row 5 of the report counts the side's vehicles lost: those knocked out in the fight and
        // every one handed over.
        EXPECT_GE(battle.reportTally[kAxisSide][5], givenUp);
        std::printf("%s: the Axis gave up %d vehicles still in the fight; the report counts %d Axis "
                    "vehicles lost, %d Allied; %d Axis men captured\n",
                    shipped.file.c_str(), givenUp, battle.reportTally[kAxisSide][5],
                    battle.reportTally[kAlliedSide][5], battle.sideCapturedMen[kAxisSide]);

        battle.endReport->SetVisible(true);
        app().RootPane()->Invalidate();
        app().DrawFrame();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565("surrendered-report.png", f.Row(0), f.width, f.height, f.pitch));
        played = true;
        break;
    }
    EXPECT_TRUE(played) << "no shipped battle left the Axis a vehicle after its first minute";
}

// The report of Hollin Forest given up at once or after a minute, by either side: the two sides'
// shares of the score, each the whole part of its percentage plus 0.499, add to 100.
TEST_F(ShippedSurrenderTest, TheReportsSharesAddToOneHundred)
{
    Game& game = StartToMainScreen();
    Minimise();
    const auto hollin = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == "Hollin Forest"; });
    ASSERT_NE(hollin, shipped_.end());
    for (const int minutes : {0, 1}) {
        for (const int32_t side : {0, 1}) {
            SCOPED_TRACE(std::to_string(minutes) + " minutes, side " + std::to_string(side) + " gives up");
            ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, hollin->path, minutes));
            game.SetLocalSide(side);
            // The player confirms the surrender, as the alert's OK sends it.
            game.HandleCommand(104);
            ASSERT_NE(gBattle->endReport, nullptr);
            float share[2] = {};
            int32_t breakdown[2][5] = {};
            gBattle->ComputeSideScores(false, true, &share[0], &share[1], breakdown);
            int percent[2] = {};
            // The shares stand under each side's column, 533 down the report.
            const int32_t column[2] = {244, 337};
            for (int s = 0; s < 2; ++s) {
                const EndReportPane::Item* item = gBattle->endReport->ItemAt(column[s], 533);
                ASSERT_NE(item, nullptr);
                percent[s] = std::atoi(item->text.CString());
                EXPECT_EQ(std::string(item->text.CString()), std::to_string(percent[s]) + "%");
                EXPECT_EQ(percent[s], static_cast<int>(std::floor(share[s] * 100.0f + 0.499f))) << share[s];
            }
            EXPECT_EQ(percent[0] + percent[1], 100) << share[0] << " and " << share[1];
        }
    }
}
