// A shipped battle with armour on both sides, played by the computer: every round that strikes a
// vehicle leaves a hit report that the replay hands to the vehicle, and the label over it then
// names a real place on the vehicle (a location and, off the top, a face), a penetration of none,
// partial or full, and no more crew than the vehicle carries, lost only where the round went in or
// the armour flaked inside.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "models/VehicleHitRecord.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

class ShippedArmourHitReportTest : public ShippedGameFixture {};

// The shipped battles with armour on both sides. Which faces the rounds strike is the luck of the
// fighting, so the battles are played in turn, each for up to a few minutes, until rounds have
// struck more than one face; every report on the way is checked.
constexpr const char* kBattles[] = {"Ostrand Ridge", "Hollin Forest"};
constexpr int kMostMinutes = 4;

} // namespace

TEST_F(ShippedArmourHitReportTest, EachStrikeOnAVehicleIsReportedWhereItStruckAndWhatItDid)
{
    Game& game = StartToMainScreen();
    int reports = 0;
    std::set<int32_t> faces;
    for (const char* name : kBattles) {
        if (faces.size() >= 2)
            break;
        SCOPED_TRACE(name);
        const Shipped* shipped = ShippedNamed(name);
        ASSERT_NE(shipped, nullptr);
        OpenAgainstTheComputer(game, shipped->path, 0, 2718);
        ASSERT_FALSE(HasFatalFailure());
        Battle& battle = *gBattle;
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();

        int minute = 1;
        for (; minute <= kMostMinutes && faces.size() < 2; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            std::vector<BattleEvent*> hitReports;
            ObjectList& events = battle.EventList();
            for (int i = 0; i < events.Count(); ++i) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(i));
                if (event->kind == BattleEvent::EventUnitAction)
                    hitReports.push_back(event);
            }
            for (BattleEvent* event : hitReports) {
                auto* vehicle = dynamic_cast<VehicleUnit*>(event->actionUnit);
                ASSERT_NE(vehicle, nullptr) << "a hit report names the vehicle struck";
                // The replay reaching the report's step hands it to the vehicle; its clock is put
                // back so that the end of the minute plays through as it would.
                const int32_t prevStep = gReplayPrevStep;
                const int32_t step = gReplayStep;
                gReplayPrevStep = event->dueStep - 1;
                gReplayStep = event->dueStep;
                battle.ExecuteEvent(event);
                gReplayPrevStep = prevStep;
                gReplayStep = step;
                const VehicleHitRecord hit = LastHitRecord(*vehicle);
                const std::string where = "minute " + std::to_string(minute) + ", step " +
                                          std::to_string(event->dueStep) + ", location " +
                                          std::to_string(hit.location) + ", face " + std::to_string(hit.face);
                EXPECT_EQ(hit.step, event->dueStep) << where;
                EXPECT_GE(hit.location, 0) << where;
                EXPECT_LE(hit.location, 6) << where;
                if (hit.location <= 2) {
                    EXPECT_GE(hit.face, 0) << where;
                    EXPECT_LE(hit.face, 2) << where;
                    faces.insert(hit.face);
                }
                EXPECT_GE(hit.penetration, 0) << where;
                EXPECT_LE(hit.penetration, 2) << where;
                EXPECT_GE(hit.casualties, 0) << where;
                EXPECT_LE(hit.casualties, vehicle->Type().crew) << where;
                // Crew fall to a round that went in, or to the armour flaking inside where it did
                // not.
                if (hit.casualties > 0) {
                    EXPECT_TRUE(hit.penetration > 0 || hit.flaking) << where;
                }
                ++reports;
            }
            EndTheComputedMinute(battle);
        }
        std::printf("%s, %d minutes: %d hit reports so far, %zu faces struck\n", name, minute - 1, reports,
                    faces.size());
    }
    EXPECT_GT(reports, 0) << "the guns struck no vehicle";
    // Rounds strike the fronts, sides and rears of the vehicles alike, not the front alone.
    EXPECT_GE(faces.size(), 2u);
}
