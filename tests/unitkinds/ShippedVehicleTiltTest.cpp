// The pitch and roll a vehicle's rules read (its speed up a slope, the laying of its gun, the
// angle of its armour to a round) are the ground's where the vehicle truly stands, in the shipped
// battles played computer against computer under the fog of war: an enemy vehicle the player has
// only partly made out, or has lost, is drawn at a guessed or last known place, and how the
// minute is fought must not depend on where the player believes it to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/Game.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// The slope along a heading at a point: the ground 6 m ahead against 6 m behind, both arms cut to
// a tenth when either end lies on a structure; atan(half the difference / 6) in degrees, within
// 35 either way; nothing under a vehicle standing on a structure.
float SlopeAlong(const Battlefield& map, float px, float py, float heading)
{
    constexpr float kArm = 6.0f;
    constexpr int32_t kStructure = 45;
    if (map.TerrainAt(px, py) >= kStructure)
        return 0.0f;
    const float c = std::cos(heading * 0.0174533f);
    const float s = std::sin(heading * 0.0174533f);
    float arm = kArm;
    if (map.TerrainAt(px + c * kArm, py + s * kArm) >= kStructure ||
        map.TerrainAt(px - c * kArm, py - s * kArm) >= kStructure)
        arm *= 0.1f;
    const double difference =
        map.GroundHeight(px + c * arm, py + s * arm) - map.GroundHeight(px - c * arm, py - s * arm);
    if (difference == 0.0)
        return 0.0f;
    const auto degrees = static_cast<float>(std::atan(0.5 * difference / kArm) * 57.29578);
    return std::clamp(degrees, -35.0f, 35.0f);
}

// After every step of the minute, each vehicle the player sees away from where it is (a guessed
// place, or the place where contact was lost) has its tilt asked as the gun laying asks it; the
// pitch and roll that leaves are compared with the ground's at its true place and facing.
class TiltWatcher : public BattleStepObserver {
  public:
    explicit TiltWatcher(std::string name) : name_(std::move(name)) {}

    void AfterStep(Battle& battle, int32_t step) override
    {
        const Battlefield* map = battle.GetBattlefield();
        if (!map)
            return;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!vehicle || vehicle->removed != 0)
                continue;
            float ax = vehicle->x;
            float ay = vehicle->y;
            vehicle->GetApparentPosition(&ax, &ay, nullptr);
            if (ax == vehicle->x && ay == vehicle->y)
                continue;
            ++looks;
            const float truePitch = SlopeAlong(*map, vehicle->x, vehicle->y, vehicle->facing);
            const float trueRoll = SlopeAlong(*map, vehicle->x, vehicle->y, vehicle->facing - 90.0f);
            const float seenPitch = SlopeAlong(*map, ax, ay, vehicle->facing);
            const float seenRoll = SlopeAlong(*map, ax, ay, vehicle->facing - 90.0f);
            // The looks that tell the two places apart.
            if (std::fabs(seenPitch - truePitch) > kTolerance || std::fabs(seenRoll - trueRoll) > kTolerance)
                ++telling;
            vehicle->GetTiltAlongTurret();
            const float off =
                std::max(std::fabs(vehicle->pitch - truePitch), std::fabs(vehicle->roll - trueRoll));
            if (off > kTolerance) {
                ++wrong;
                worst = std::max(worst, off);
                if (first.empty())
                    first = name_ + " step " + std::to_string(step) + ": pitch " +
                            std::to_string(vehicle->pitch) + ", roll " + std::to_string(vehicle->roll) +
                            " where it stands the ground gives " + std::to_string(truePitch) + ", " +
                            std::to_string(trueRoll);
            }
        }
    }

    static constexpr float kTolerance = 0.01f;
    std::string name_;
    int64_t looks = 0;
    int64_t telling = 0;
    int64_t wrong = 0;
    float worst = 0.0f;
    std::string first;
};

class ShippedVehicleTiltTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
};

TEST_F(ShippedVehicleTiltTest, AVehicleSeenAwayFromWhereItStandsTiltsWithTheGroundWhereItStands)
{
    constexpr int kTurns = 8;
    const char* battles[] = {"Wessel Crossing", "Ostrand Ridge", "Hollin Forest"};
    const uint32_t seeds[] = {1944, 7, 99};
    Game& game = StartToMainScreen();
    Minimise();
    int64_t looks = 0;
    int64_t telling = 0;
    int64_t wrong = 0;
    float worst = 0.0f;
    std::string first;
    for (const Shipped& file : CopyShipped(programDir_.Path())) {
        if (std::find_if(std::begin(battles), std::end(battles),
                         [&](const char* name) { return file.file == name; }) == std::end(battles))
            continue;
        for (uint32_t seed : seeds) {
            SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
            Battle* battle = OpenAgainstTheComputer(game, file.path);
            ASSERT_NE(battle, nullptr);
            ASSERT_NE(game.FogOfWar(), 0);
            game.SetScreenMode(kScreenModeNone);
            SeedRandom(seed);
            TiltWatcher watcher(file.file + " seed " + std::to_string(seed));
            battle->stepObserver = &watcher;
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->inSetup = 0;
            battle->PrepareFirstTurn();
            for (int turn = 0; turn < kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->RunActionPhase(true, false);
                EndTheComputedMinute(*battle);
            }
            battle->stepObserver = nullptr;
            std::printf(
                "%-16s seed %4u: %lld looks at vehicles seen away from their place, %lld telling the places "
                "apart, %lld tilted wrongly (worst %.2f deg)\n",
                file.file.c_str(), seed, static_cast<long long>(watcher.looks),
                static_cast<long long>(watcher.telling), static_cast<long long>(watcher.wrong),
                watcher.worst);
            looks += watcher.looks;
            telling += watcher.telling;
            wrong += watcher.wrong;
            worst = std::max(worst, watcher.worst);
            if (first.empty())
                first = watcher.first;
        }
    }
    // The battles show the player enemy vehicles away from their places, on ground that slopes
    // otherwise there.
    EXPECT_GT(looks, 0);
    EXPECT_GT(telling, 0);
    EXPECT_EQ(wrong, 0) << "of " << looks << " looks (worst " << worst << " deg); the first: " << first;
}

} // namespace
