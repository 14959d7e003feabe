// A vehicle that turns on the spot aims as badly as one on the move: its chance of striking a
// vehicle is cut by 1.2 / (vs x (T + 0.75)^2), vs its speed in metres a second but at least 3, T the
// flight time in seconds, and its shots spread wider. Watched in a shipped battle played computer against
// computer, where the vehicles turn toward their targets by their own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "units/Unit.h"

namespace {

// The flight time given to every chance asked here, in steps; the battle's accuracy condition
// stretches it as it stretches any other.
constexpr int32_t kFlightSteps = 40;

float FlightSeconds(int32_t accuracyCondition)
{
    static const float kStretch[4] = {1.0f, 1.01f, 1.07f, 1.25f};
    const float stretch = kStretch[std::clamp(accuracyCondition, 0, 3)];
    return 0.025f * static_cast<float>(static_cast<int32_t>(static_cast<float>(kFlightSteps) * stretch));
}

// After every step: each vehicle standing and turning, with a vehicle as its target, has its chance
// against that target compared with the chance from the same spot had it stopped turning.
class TurningWatcher : public BattleStepObserver {
  public:
    void AfterStep(Battle& battle, int32_t) override
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* shooter = static_cast<Unit*>(units.GetAt(i));
            Unit* target = shooter->target;
            if (shooter->kind != Unit::kVehicle || !shooter->active || shooter->removed != 0 || !target ||
                target->kind != Unit::kVehicle || target->removed != 0 || shooter->speed != 0.0f ||
                shooter->turnSpeed == 0.0f)
                continue;
            const int32_t roundKind = shooter->ChooseAmmunition(target, 0);
            if (roundKind == Unit::kNoRound)
                continue;
            const float turning = shooter->EstimateFireChance(roundKind, kFlightSteps, target, 0, 0);
            // The reference: the same question with the turn stopped for the call.
            const float turnSpeed = shooter->turnSpeed;
            shooter->turnSpeed = 0.0f;
            const float still = shooter->EstimateFireChance(roundKind, kFlightSteps, target, 0, 0);
            shooter->turnSpeed = turnSpeed;
            if (still <= 0.0f || still >= 0.999f)
                continue;
            int32_t weapon = Unit::kNoWeapon;
            int32_t shotKind = 0;
            shooter->GetWeapon(&weapon, &shotKind, 0);
            // Two tries of a kind-3 shot: undo P = 1 - (1 - P)^2 to compare the single tries.
            const auto single = [&](float p) { return shotKind == 3 ? 1.0f - std::sqrt(1.0f - p) : p; };
            const float t = FlightSeconds(battle.accuracyCondition);
            const float expected = single(still) * 1.2f / (3.0f * (t + 0.75f) * (t + 0.75f));
            ++cases;
            sumTurning += turning;
            sumStill += still;
            if (std::fabs(single(turning) - expected) > 1e-4f + 1e-3f * expected && ++wrong == 1)
                first = "unit " + std::to_string(i) + ": chance " + std::to_string(turning) + " turning, " +
                        std::to_string(still) + " still, expected " + std::to_string(expected);
            if (shotKind == 2 || shotKind == 3)
                CompareSpread(*shooter, *target, shotKind, roundKind);
        }
    }

    // The spread of a gun's shot, as the fire rules expect it, turning and with the turn stopped
    // for the call: wider while turning (the base spread times 2.5 (T + 0.75)^2), never narrower.
    // The generator is put back after each call, so that the watching leaves the battle's draws as
    // they were.
    void CompareSpread(Unit& shooter, Unit& target, int32_t shotKind, int32_t roundKind)
    {
        const uint32_t state = gRandom.State();
        float dx = 0.0f, dy = 0.0f;
        shooter.ComputeShotDispersion(true, false, &target, target.x, target.y, kFlightSteps, shotKind, false,
                                      roundKind, &dx, &dy);
        const float turning = std::hypot(dx, dy);
        gRandom.Seed(state);
        const float turnSpeed = shooter.turnSpeed;
        shooter.turnSpeed = 0.0f;
        shooter.ComputeShotDispersion(true, false, &target, target.x, target.y, kFlightSteps, shotKind, false,
                                      roundKind, &dx, &dy);
        shooter.turnSpeed = turnSpeed;
        gRandom.Seed(state);
        const float still = std::hypot(dx, dy);
        ++spreads;
        if (turning > still * 1.01f)
            ++wider;
        else if (turning < still * 0.999f)
            ++narrower;
    }

    int64_t spreads = 0;
    int64_t wider = 0;
    int64_t narrower = 0;
    int64_t cases = 0;
    int64_t wrong = 0;
    double sumTurning = 0.0;
    double sumStill = 0.0;
    std::string first;
};

class TurningShooterHitChanceTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
};

TEST_F(TurningShooterHitChanceTest, AVehicleTurningOnTheSpotAimsAsOneOnTheMove)
{
    constexpr int kTurns = 3;
    const uint32_t seeds[] = {1944, 7, 42};
    Game& game = StartToMainScreen();
    Minimise();
    for (const Shipped& file : CopyShipped(programDir_.Path())) {
        if (file.file.find("Ostrand") == std::string::npos)
            continue;
        for (uint32_t seed : seeds) {
            SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
            Battle* battle = OpenAgainstTheComputer(game, file.path);
            ASSERT_NE(battle, nullptr);
            game.SetScreenMode(kScreenModeNone);
            SeedRandom(seed);
            TurningWatcher watcher;
            battle->stepObserver = &watcher;
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->LeaveSetup();
            for (int turn = 0; turn < kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->RunActionPhase(true, false);
                EndTheComputedMinute(*battle);
            }
            battle->stepObserver = nullptr;
            std::printf(
                "%s seed %u: %lld steps of a vehicle turning on the spot at a vehicle, mean chance %.3f "
                "turning against %.3f still\n",
                file.file.c_str(), seed, static_cast<long long>(watcher.cases),
                watcher.cases ? watcher.sumTurning / watcher.cases : 0.0,
                watcher.cases ? watcher.sumStill / watcher.cases : 0.0);
            // The battle's vehicles do turn on the spot at vehicle targets.
            EXPECT_GT(watcher.cases, 0);
            EXPECT_EQ(watcher.wrong, 0) << "of " << watcher.cases << "; the first: " << watcher.first;
            std::printf("  gun shots: spread wider while turning in %lld of %lld, narrower in %lld\n",
                        static_cast<long long>(watcher.wider), static_cast<long long>(watcher.spreads),
                        static_cast<long long>(watcher.narrower));
            EXPECT_GT(watcher.spreads, 0);
            EXPECT_GE(2 * watcher.wider, watcher.spreads);
            EXPECT_EQ(watcher.narrower, 0);
        }
    }
}

} // namespace
