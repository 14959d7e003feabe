// Tanks driven across soft ground in deep mud, in a battle the scenario tool makes and the game
// loads from the list: some bog down, and a bogged tank is in time either freed, when it drives
// on, or immobilised for good, at the chances its crew's quality gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

constexpr int kLanes = 16;
constexpr int kMoveCode = 20;
constexpr int kBogSoundCode = 20;
// The two crew qualities the lanes take in turn.
constexpr int kQualities[2] = {0, 3};

// A field of soft ground in deep mud, 1,000 m across, with a PzKpfw IV at the west end of each
// lane; a lone squad of the other side waits in the far corner, out of sight in the fog.
std::string BogFieldSource()
{
    std::string text = R"(name "Bog Field"
date 4407
turns 20
weather thickfog
ground deepmud
light day
attacker axis
seed 11
map 50 50
base 20
soft 0 0 1000 0 1000 1000 0 1000
zone allied 1 900 900 1000 1000
zone axis 4 0 0 100 1000
home allied east
home axis west
flag large 950 950
unit infantry 20 force 0 formation 1 1 1 at 980 980 facing 180 zone 1
)";
    for (int lane = 0; lane < kLanes; ++lane) {
        char line[160];
        std::snprintf(line, sizeof line, "unit vehicle 1 force 30 quality %d at 30 %d facing 0 zone 4\n",
                      kQualities[lane % 2], 40 + lane * 55);
        text += line;
    }
    text += "end\n";
    return text;
}

struct QualityTally {
    int bogs = 0;
    // Tanks standing bogged at the end of a minute, and what became of them in the next.
    int samples = 0;
    int outcomes = 0;
    int immobilised = 0;
    double expected = 0.0;
    double variance = 0.0;
};

class BoggedVehiclesTest : public ShippedGameFixture {};

} // namespace

// A bogged vehicle that is not immobilised gets free, or has its running gear wrecked, with the
// chance (0.002 q + 0.01) x 0.025 each step (q its crew's quality level); the wreck is one draw
// in q + 2. A tank that stands bogged at the end of a minute has 2,401 steps of the next minute
// for it: at quality 0 a chance of 1 - (1 - 0.00025)^2401 = 45 % to be free or wrecked by the
// minute's end, a wreck one time in two; at quality 3, 1 - (1 - 0.0004)^2401 = 62 %, one in five.
TEST_F(BoggedVehiclesTest, ABoggedTankIsFreedOrImmobilisedAtItsCrewsChances)
{
    Game& game = StartToMainScreen();
    Minimise();
    const std::string source = userDir_.File("bog.txt");
    const std::string text = BogFieldSource();
    WriteWholeFile(source, std::vector<unsigned char>(text.begin(), text.end()));
    const std::string built = userDir_.File("Bog Field.qve");
    ScenarioError error;
    ASSERT_TRUE(MakeScenario(source, built, "", error)) << error.Text();

    QualityTally tallies[2];
    auto tallyOf = [&](const Unit& tank) -> QualityTally& {
        return tallies[tank.GetQualityLevel() == kQualities[0] ? 0 : 1];
    };
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        OpenAgainstTheComputer(game, built, kAxisSide.Value(), seed);
        Battle& battle = *gBattle;
        battle.RunComputerTurn(kAlliedSide.Value());
        battle.LeaveSetup();
        SeedRandom(seed);
        std::vector<VehicleUnit*> tanks;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i)
            if (auto* tank = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i))))
                tanks.push_back(tank);
        ASSERT_EQ(tanks.size(), static_cast<size_t>(kLanes));
        // Each sent down its lane to the far side, as the player plots the move.
        for (VehicleUnit* tank : tanks) {
            ASSERT_TRUE(tank->GetQualityLevel() == kQualities[0] || tank->GetQualityLevel() == kQualities[1]);
            tank->IssueOrder(980.0f, tank->y, kMoveCode, nullptr, true, false, true, true);
            ASSERT_EQ(tank->waypointCount, 1);
        }
        struct Seen {
            bool bogged = false;
            float x = 0.0f;
            float y = 0.0f;
        };
        std::vector<Seen> last(tanks.size());
        for (int minute = 0; minute < 8; ++minute) {
            battle.RunActionPhase(true, false);
            // The sound of a vehicle sinking in is posted where it stands; each lane's tank drives
            // straight along its lane.
            ObjectList& events = battle.EventList();
            for (int e = 0; e < events.Count(); ++e) {
                auto* event = static_cast<BattleEvent*>(events.GetAt(e));
                if (event->kind != BattleEvent::EventSound || event->soundCode != kBogSoundCode)
                    continue;
                const int lane = static_cast<int>(std::lround((event->y - 40.0f) / 55.0f));
                ASSERT_TRUE(lane >= 0 && lane < kLanes) << event->y;
                ++tallies[lane % 2].bogs;
            }
            EndTheComputedMinute(battle);
            for (size_t i = 0; i < tanks.size(); ++i) {
                VehicleUnit& tank = *tanks[i];
                const bool moved = tank.x != last[i].x || tank.y != last[i].y;
                if (last[i].bogged) {
                    QualityTally& tally = tallyOf(tank);
                    const double q = tank.GetQualityLevel();
                    const double perStep = (q * 0.002 + 0.01) * 0.025;
                    const double p = 1.0 - std::pow(1.0 - perStep, Battle::kMinuteSteps + 1);
                    ++tally.samples;
                    tally.expected += p;
                    tally.variance += p * (1.0 - p);
                    // Freed and bogged again within the minute, it stands elsewhere.
                    if (tank.immobilised || !tank.bogged || moved)
                        ++tally.outcomes;
                    if (tank.immobilised)
                        ++tally.immobilised;
                }
                last[i] = {tank.bogged && !tank.immobilised, tank.x, tank.y};
            }
        }
    }

    for (int k = 0; k < 2; ++k) {
        const QualityTally& t = tallies[k];
        const int q = kQualities[k];
        std::printf(
            "quality %d: %d bogged, %d standing bogged at a minute's end, %d freed or immobilised in the "
            "next minute (expected %.1f, sd %.1f), %d immobilised\n",
            q, t.bogs, t.samples, t.outcomes, t.expected, std::sqrt(t.variance), t.immobilised);
        SCOPED_TRACE(q);
        ASSERT_GE(t.samples, 25) << "too few tanks bogged for the count to mean anything";
        // Four and a half standard deviations: a sound rule passes all but once in 100,000 runs.
        EXPECT_NEAR(t.outcomes, t.expected, 4.5 * std::sqrt(t.variance));
        const double wreck = 1.0 / (q + 2);
        EXPECT_NEAR(t.immobilised, t.outcomes * wreck,
                    4.5 * std::sqrt(t.outcomes * wreck * (1.0 - wreck)) + 0.5);
    }
}
