// Half-tracks facing infantry across open ground, in a battle the scenario tool makes and the
// game loads from the list: each machine-gun mount first looks for a target when its timer,
// rolled when the half-track took its type and kept in the battle's file, has run out, and a
// mount's reload after a burst runs on across a saved game as it does across a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr int kTracks = 9;
constexpr int kNoShot = 99999;

// Nine M3A1 half-tracks (a bow gun and an open mount each) in a line, each facing a German platoon
// headquarters 120 m off across dry open ground in daylight: men with rifles and machine pistols
// and no machine gun, whose fire seldom stops a half-track's, so that the first bursts of the
// second minute are the reloads' doing.
std::string MachineGunRangeSource()
{
    std::string text = R"(name "Machine Gun Range"
date 4407
turns 20
weather clear
ground dry
light day
attacker allied
seed 12
map 30 30
base 20
zone allied 1 0 0 150 600
zone axis 4 200 0 600 600
home allied west
home axis east
flag large 500 300
)";
    for (int i = 0; i < kTracks; ++i) {
        char line[200];
        const int y = 60 + i * 60;
        std::snprintf(line, sizeof line,
                      "unit vehicle 26 force 1 quality 3 at 100 %d facing 0 zone 1\n"
                      "unit infantry 258 force 29 quality 3 at 220 %d facing 180 zone 4\n",
                      y, y);
        text += line;
    }
    text += "end\n";
    return text;
}

std::vector<VehicleUnit*> HalfTracks(Battle& battle)
{
    std::vector<VehicleUnit*> tracks;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        if (auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i))))
            tracks.push_back(vehicle);
    return tracks;
}

// The step of each half-track's first shot in the minute just computed; kNoShot for none.
std::vector<int> FirstShots(Battle& battle)
{
    std::vector<int> first;
    ObjectList& events = battle.EventList();
    for (VehicleUnit* track : HalfTracks(battle)) {
        int step = kNoShot;
        for (int e = 0; e < events.Count(); ++e) {
            auto* event = static_cast<BattleEvent*>(events.GetAt(e));
            if (event->kind == BattleEvent::EventShot && event->shooter == track)
                step = std::min<int>(step, event->dueStep);
        }
        first.push_back(step);
    }
    return first;
}

class VehicleDutyTimersTest : public ShippedGameFixture {};

} // namespace

// The same battle played twice from the same seeds: once straight on into its second minute, once
// saved at the end of the first and read back. The half-tracks fire in the second minute when the
// reloads of their first minute's bursts have run out, and at the same steps either way.
TEST_F(VehicleDutyTimersTest, AMachineGunsReloadRunsOnAcrossASavedGame)
{
    Game& game = StartToMainScreen();
    Minimise();
    const std::string source = userDir_.File("range.txt");
    const std::string text = MachineGunRangeSource();
    WriteWholeFile(source, std::vector<unsigned char>(text.begin(), text.end()));
    const std::string built = userDir_.File("Machine Gun Range.qve");
    ScenarioError error;
    ASSERT_TRUE(MakeScenario(source, built, "", error)) << error.Text();

    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<int> secondMinute[2];
        for (int saved = 0; saved < 2; ++saved) {
            OpenAgainstTheComputer(game, built, kAlliedSide.Value(), seed);
            Battle* battle = gBattle;
            battle->RunComputerTurn(kAxisSide.Value());
            battle->LeaveSetup();
            // Each mount's timer was rolled within the first second when the battle was made.
            for (VehicleUnit* track : HalfTracks(*battle))
                for (float timer : track->dutyTimers) {
                    EXPECT_GE(timer, 0.0f);
                    EXPECT_LT(timer, 1.0f);
                }
            SeedRandom(seed);
            battle->RunActionPhase(true, false);
            const std::vector<int> firstMinute = FirstShots(*battle);
            // The timers differ, and so do the steps at which the half-tracks first open fire.
            EXPECT_GE(std::set<int>(firstMinute.begin(), firstMinute.end()).size(), 3u);
            EndTheComputedMinute(*battle);
            if (saved) {
                const std::string path = userDir_.File("range-saved.qve");
                ASSERT_NO_FATAL_FAILURE(Save(game, path));
                ASSERT_NO_FATAL_FAILURE(ReadBack(game, path));
                battle = gBattle;
            }
            SeedRandom(seed + 100);
            battle->RunActionPhase(true, false);
            secondMinute[saved] = FirstShots(*battle);
            EndTheComputedMinute(*battle);
        }
        int firing = 0;
        for (int i = 0; i < kTracks; ++i) {
            SCOPED_TRACE(i);
            const int on = secondMinute[0][i];
            const int read = secondMinute[1][i];
            std::printf(
                "seed %u half-track %d: first shot of the second minute at step %d, %d after a save\n", seed,
                i, on, read);
            if (on == kNoShot) {
                EXPECT_EQ(read, kNoShot);
                continue;
            }
            ++firing;
            // The file keeps a timer to a fiftieth of a second, within one step.
            EXPECT_NEAR(read, on, 1);
        }
        EXPECT_GE(firing, kTracks / 2);
    }
}
