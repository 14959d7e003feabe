// A unit's reaction clock hurries when an enemy stands near: the same answer whether the units
// near are found by looking at every unit or through the grid while nothing moves.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "battle/Battle.h"
#include "tests/opponent/ScoringFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

class ReactionNearEnemyTest : public ScoringFixture {};

// The rule written out plainly: the nearest active enemy team or vehicle within 200 m takes its
// share off the wait of 200 steps a unit with no target and no vehicle of its own has.
bool PlainReady(const Unit& u, const std::vector<Unit*>& all)
{
    int32_t clock = static_cast<int16_t>(u.reactionCountdown);
    if (clock % 40 == 0) {
        float best = 9e20f;
        for (const Unit* other : all) {
            if (!other->active || other->side == u.side ||
                (other->kind != Unit::kInfantry && other->kind != Unit::kVehicle))
                continue;
            const float dx = std::fabs(other->x - u.x), dy = std::fabs(other->y - u.y);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best)
                best = d;
        }
        if (best < 200.0f)
            clock = static_cast<int32_t>((1.0f - best * 0.005f) * 160.0f + static_cast<float>(clock));
    }
    return 200.0f <= static_cast<float>(clock);
}

} // namespace

// Teams, vehicles and other kinds of both sides, some not active, on a map a little wider than
// the reach; they move between rounds, some far, and every unit's clock stands at a whole or a
// broken number of seconds before the wait is up.
TEST_F(ReactionNearEnemyTest, TheHurryIsThePlainRuleOverRandomPlacementsAndMovesInAndOutOfStillPeriods)
{
    std::mt19937 random(85);
    std::uniform_real_distribution<float> along(0.0f, 700.0f);
    std::uniform_real_distribution<float> step(-30.0f, 30.0f);
    std::uniform_int_distribution<int> pick(0, 9), clockOf(0, 210);
    std::vector<Unit*> all;
    for (int i = 0; i < 160; ++i) {
        const int32_t kind =
            i % 7 == 6 ? Unit::kFortification : (i % 4 == 3 ? Unit::kVehicle : Unit::kInfantry);
        all.push_back(MakeUnit(kind, static_cast<uint8_t>(i % 2), along(random), along(random)));
    }
    int hurried = 0, ready = 0, asked = 0;
    for (int round = 0; round < 20; ++round) {
        for (Unit* u : all) {
            u->active = pick(random) != 0;
            u->reactionCountdown =
                static_cast<uint16_t>(pick(random) < 7 ? 40 * (clockOf(random) % 5) : clockOf(random));
            if (pick(random) == 0) {
                u->x = along(random), u->y = along(random);
            } else {
                u->x += step(random), u->y += step(random);
            }
        }
        for (const bool still : {false, true}) {
            const SightLineMemo* memo = still ? new SightLineMemo : nullptr;
            for (Unit* u : all) {
                const bool plain = PlainReady(*u, all);
                const bool answer = u->ReactionTimeElapsed();
                EXPECT_EQ(answer, plain) << "round " << round << (still ? " still" : "");
                ready += answer;
                // Ready only through the hurry: the clock alone is short of the wait.
                hurried += answer && static_cast<int16_t>(u->reactionCountdown) < 200;
                ++asked;
            }
            // A unit moved between questions of one round outside still periods.
            if (!still && round % 2 == 0) {
                all[static_cast<size_t>(round)]->x += 150.0f;
                for (Unit* u : all)
                    EXPECT_EQ(u->ReactionTimeElapsed(), PlainReady(*u, all)) << "round " << round << " moved";
                all[static_cast<size_t>(round)]->x -= 150.0f;
            }
            delete memo;
        }
    }
    EXPECT_GT(hurried, asked / 20);
    EXPECT_LT(ready, asked - asked / 10);
}
