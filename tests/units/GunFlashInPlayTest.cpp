// How far a gun that has just fired shows by its flash, in the shipped battles played computer
// against computer: 550 x 2^(0.38 p) m, p the weight class of its round, the base-2 logarithm of
// the round's weight in pounds (so 550 x pounds^0.38: a 20 mm round 325 m, a 75 mm shell about
// 1.4 km), times 2.5 at night and 1.5 at dusk and dawn. Read as plain pounds the flash of a 75 mm
// tank gun would carry 15 km and an 88's 100 km, and every gun that fired would stand out across
// the whole map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kAntitankInfantryType = 0x10;
// The gun's own signature is all but taken away, so that what the observer sees is the flash.
constexpr float kNoSignature = 1.0e-4f;

// Looks, after every step of the minute, at each gun (weapon kinds 2 and 3) that has just fired
// and at every unit on the map as its observer: a level of 2 or more (seen) needs the observer
// within its sight of the flash, after the observer's own modifiers, or 1.1 times that when
// contact is kept.
class FlashWatcher : public BattleStepObserver {
  public:
    explicit FlashWatcher(std::string name) : name_(std::move(name)) {}

    void AfterStep(Battle& battle, int32_t step) override
    {
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* gun = static_cast<Unit*>(units.GetAt(i));
            if (gun->fireFlash <= 0 || gun->removed != 0)
                continue;
            int32_t weapon = Unit::kNoWeapon;
            gun->GetWeapon(&weapon, nullptr, 0);
            const uint32_t kind = gWeaponTable.Row(weapon).kind;
            if (kind != 2 && kind != 3)
                continue;
            if (gun->kind == Unit::kInfantry &&
                (gInfantryTypeTable.Row(gun->typeIndex).flags & kAntitankInfantryType))
                continue;
            const int32_t roundKind = gun->roundKind == static_cast<uint32_t>(Unit::kNoRound)
                                          ? 0
                                          : static_cast<int32_t>(gun->roundKind);
            const float pounds = gRoundTable.Row(FindWeaponRound(1, weapon, roundKind, nullptr)).mass;
            float flash = 550.0f * std::exp2(0.38f * std::log2(pounds));
            if (battle.lightCondition == 3)
                flash *= 2.5f;
            else if (battle.lightCondition == 0 || battle.lightCondition == 2)
                flash *= 1.5f;
            ++guns;
            for (int j = 0; j < units.Count(); ++j) {
                auto* observer = static_cast<Unit*>(units.GetAt(j));
                // Only the enemy judges a gun by its flash: a side's own units are not spotted.
                if (observer == gun || observer->removed != 0 || observer->side == gun->side)
                    continue;
                // The observer's own modifiers (its target, stress, light, optics, bearing) on a
                // sight of the flash alone, as the observer applies them to every unit it looks at.
                float sight = flash + battle.visibilityRange * kNoSignature;
                float hearing = 0.0f;
                observer->ApplyFireModifiers(gun, &sight, &hearing);
                const float reach = 1.1f * sight;
                const float dx = observer->x - gun->x;
                const float dy = observer->y - gun->y;
                const float d = std::sqrt(dx * dx + dy * dy);
                const int32_t level = gun->ProposeSpottedLevel(0.0f, kNoSignature, observer);
                ++looks;
                if (level >= 2) {
                    ++seen;
                    // The ground distance is at most the 3-D distance the observer judges by.
                    if (d > reach && ++beyond == 1)
                        first = name_ + " step " + std::to_string(step) + ": weapon " +
                                std::to_string(weapon) + " (" + std::to_string(pounds) +
                                " lb) seen at level " + std::to_string(level) + " from " + std::to_string(d) +
                                " m, its flash reaches " + std::to_string(reach) + " m";
                }
            }
        }
    }

    std::string name_;
    int64_t guns = 0;
    int64_t looks = 0;
    int64_t seen = 0;
    int64_t beyond = 0;
    std::string first;
};

class GunFlashInPlayTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // Every shipped battle's first turns over the seeds, the computer giving both sides' orders.
    void PlayEveryShippedBattle(std::initializer_list<uint32_t> seeds)
    {
        constexpr int kTurns = 4;
        Game& game = StartToMainScreen();
        Minimise();
        int64_t guns = 0;
        int64_t seen = 0;
        int64_t beyond = 0;
        std::string first;
        for (const Shipped& file : CopyShipped(programDir_.Path())) {
            for (uint32_t seed : seeds) {
                SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
                Battle* battle = OpenAgainstTheComputer(game, file.path);
                ASSERT_NE(battle, nullptr);
                game.SetScreenMode(kScreenModeNone);
                SeedRandom(seed);
                FlashWatcher watcher(file.file + " seed " + std::to_string(seed));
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
                guns += watcher.guns;
                seen += watcher.seen;
                if (beyond == 0)
                    first = watcher.first;
                beyond += watcher.beyond;
            }
        }
        // The battles' guns fire, and are seen doing it.
        EXPECT_GT(guns, 0);
        EXPECT_GT(seen, 0);
        EXPECT_EQ(beyond, 0) << "of " << seen << " sightings; the first: " << first;
    }
};

TEST_F(GunFlashInPlayTest, AGunThatFiresIsSeenByItsFlashNoFartherThanItsRoundsWeightClassCarries)
{
    PlayEveryShippedBattle({1944});
}

// The same over three seeds: a longer run, for tools and by hand.
TEST_F(GunFlashInPlayTest, DISABLED_OverThreeSeedsAGunIsSeenByItsFlashNoFartherThanItCarries)
{
    PlayEveryShippedBattle({1944, 7, 42});
}

} // namespace
