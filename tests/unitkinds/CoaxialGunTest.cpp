// A tank's machine guns in the shipped battles: the first mount is the bow gun, fired along the
// hull, the second the coaxial gun, laid with the turret and weighed as the tank's second weapon.
#include <gtest/gtest.h>

#include <cstdio>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kFirefly = 42;
constexpr uint32_t kSecondWeapon = 11;
constexpr float kRetry = 1.0f;

// The Firefly's steps, what it chose against soft targets, and the bursts of each of its mounts: a
// burst sets the mount's timer to its reload, a fruitless search to the retry time alone.
struct FireflyWatch : BattleStepObserver {
    long steps = 0;
    long softTarget = 0;
    long secondWeapon = 0;
    long bursts[3] = {};
    float lastTimer[200][3] = {};
    void AfterStep(Battle& battle, int32_t) override
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count() && i < 200; ++i) {
            auto* v = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!v || v->typeIndex != kFirefly || !v->active || v->knockedOut)
                continue;
            ++steps;
            if (v->target && !v->target->IsArmored(0, 0)) {
                ++softTarget;
                if (v->roundKind == kSecondWeapon)
                    ++secondWeapon;
            }
            for (int m = 0; m < 3; ++m) {
                const float now = v->dutyTimers[m];
                if (now > lastTimer[i][m] && now > kRetry + 0.01f)
                    ++bursts[m];
                lastTimer[i][m] = now;
            }
        }
    }
};

class CoaxialGunTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
};

} // namespace

// The Firefly carried no bow gun (its hull gunner's place held 17-pounder rounds): its one .30 is
// coaxial, and the .50 stands on the turret roof. In Hollin Forest, computer against computer, its
// .30 fires with the turret and is chosen as its second weapon against men; no gun of it ever fires
// from the bow.
TEST_F(CoaxialGunTest, TheFireflysThirtyIsCoaxialInHollinForest)
{
    std::vector<Shipped> files = CopyShipped(programDir_.Path());
    std::string hollin;
    for (const Shipped& f : files)
        if (f.file == "Hollin Forest")
            hollin = f.path;
    ASSERT_FALSE(hollin.empty());
    Game& game = StartToMainScreen();
    Minimise();
    const VehicleTypeRecord& type = gVehicleTypeTable.Row(kFirefly);
    EXPECT_EQ(type.mg1SmallArm, 73u) << "a bow gun";
    EXPECT_NE(type.mg2SmallArm, 73u) << "no coaxial gun";
    EXPECT_GT(type.mg2Count, 0);
    FireflyWatch total;
    for (const uint32_t seed : {1944u, 7u, 42u}) {
        Battle* battle = OpenAgainstTheComputer(game, hollin);
        ASSERT_NE(battle, nullptr);
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(seed);
        FireflyWatch watch;
        battle->stepObserver = &watch;
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->LeaveSetup();
        for (int turn = 0; turn < 4 && !battle->IsOver() && !battle->endReport; ++turn) {
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            battle->HandleBattleCommand(10);
        }
        battle->stepObserver = nullptr;
        std::printf("seed %u: Firefly steps %ld, soft target %ld, second weapon chosen %ld, bursts bow %ld "
                    "coaxial %ld roof %ld\n",
                    seed, watch.steps, watch.softTarget, watch.secondWeapon, watch.bursts[0], watch.bursts[1],
                    watch.bursts[2]);
        total.steps += watch.steps;
        total.softTarget += watch.softTarget;
        total.secondWeapon += watch.secondWeapon;
        for (int m = 0; m < 3; ++m)
            total.bursts[m] += watch.bursts[m];
    }
    ASSERT_GT(total.softTarget, 0) << "the Firefly never faced men: the battle no longer tests it";
    EXPECT_EQ(total.bursts[0], 0) << "a burst from a bow the Firefly does not have";
    EXPECT_GT(total.bursts[1], 0) << "the coaxial gun never fired";
    EXPECT_GT(total.secondWeapon, 0) << "the coaxial gun was never chosen against men";
}
