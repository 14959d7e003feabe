#include "unitkinds/HullDownMemo.h"

#include <random>
#include <vector>

#include "map/Battlefield.h"
#include "tests/support/RollingGround.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "units/sight/SightLineMemo.h"

// Its own names, apart from those of the test files compiled with it.
namespace hull_down_memo_test {

namespace {

class HullDownMemoTest : public VehicleFixture {};

// One question of the sequence: a pair, and whether it is the hull-down question or a plain look.
struct Question {
    int vehicle, other;
    bool look;
};

} // namespace

// Tanks and teams on rolling ground, some having moved this step and some not, some sitting hull
// down; between still periods they move and their hull flags change, or the step moves on and a
// wall rises while they stand. The same questions asked
// inside still periods, where answers are kept, and outside any, where each is worked out, get
// the same answers, the plain looks between them included.
TEST_F(HullDownMemoTest, KeptAnswersAreTheWorkedOutOnes)
{
    battle_->SetBattlefield(BuildRollingGround().release());
    battle_->computing = 1;
    std::mt19937 random(92);
    std::uniform_real_distribution<float> along(30.0f, 570.0f);
    std::uniform_real_distribution<float> step(-25.0f, 25.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<VehicleUnit*> tanks;
    std::vector<Unit*> units;
    for (int i = 0; i < 12; ++i) {
        VehicleUnit* tank =
            Make(i % 2 ? kSherman : kPanzerIV, i % 2 ? kUsForce : kGermanForce, along(random), along(random));
        tanks.push_back(tank);
        units.push_back(tank);
    }
    for (int i = 0; i < 6; ++i)
        units.push_back(MakeTeam(3, 1, along(random), along(random)));
    // Each period asks a few pairs several times over, as the scoring of one candidate does.
    std::vector<std::vector<Question>> periods;
    for (int p = 0; p < 40; ++p) {
        std::vector<Question> questions;
        const int tank0 = pick(random) % 10, other0 = pick(random) % 15;
        for (int q = 0; q < 30; ++q)
            questions.push_back({tank0 + pick(random) % 3, other0 + pick(random) % 4, pick(random) < 15});
        periods.push_back(questions);
    }
    struct State {
        float x, y;
        uint8_t hiddenHull;
        uint32_t lastMoved;
    };
    // Every other period the units stand as in the one before, but the step has moved on, so
    // that some kept sight answers have gone stale, and a wall has risen across the map.
    std::vector<std::vector<State>> states;
    for (int p = 0; p < 40; ++p) {
        std::vector<State> s;
        for (size_t i = 0; i < units.size(); ++i) {
            if (p % 2 == 1) {
                s.push_back(states.back()[i]);
                s.back().lastMoved = 6;
            } else {
                s.push_back({units[i]->x + step(random), units[i]->y + step(random),
                             static_cast<uint8_t>(pick(random) < 30),
                             static_cast<uint32_t>(pick(random) < 50 ? 2 : 5)});
            }
        }
        states.push_back(s);
        if (p % 2 == 1)
            periods[static_cast<size_t>(p)] = periods[static_cast<size_t>(p) - 1];
    }
    const auto run = [&](bool keep) {
        battle_->SetBattlefield(BuildRollingGround().release());
        Battlefield& map = *battle_->GetBattlefield();
        std::vector<bool> answers;
        for (size_t p = 0; p < periods.size(); ++p) {
            map.SetSightStep(battle_->currentTurn, p % 2 == 1 ? 7 : 5);
            if (p % 2 == 1)
                for (int32_t j = 0; j < 300; ++j) {
                    uint16_t& cell = map.FineCell(static_cast<int32_t>(20 + 7 * p), j);
                    cell = static_cast<uint16_t>((41 << 10) | (cell & Battlefield::kHeightIndexMask));
                }
            for (size_t i = 0; i < units.size(); ++i) {
                units[i]->x = states[p][i].x;
                units[i]->y = states[p][i].y;
                units[i]->hiddenHull = states[p][i].hiddenHull;
                units[i]->lastMovedStep = states[p][i].lastMoved;
            }
            const SightLineMemo* still = keep ? new SightLineMemo : nullptr;
            for (const Question& q : periods[p]) {
                Unit* other = units[static_cast<size_t>(q.other)];
                VehicleUnit* tank = tanks[static_cast<size_t>(q.vehicle)];
                answers.push_back(q.look ? tank->CanSeeUnit(other, nullptr) : tank->IsHullDownTo(other));
            }
            delete still;
        }
        return answers;
    };
    const std::vector<bool> worked = run(false);
    const std::vector<bool> kept = run(true);
    ASSERT_EQ(kept.size(), worked.size());
    int hullDown = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        ASSERT_EQ(kept[k], worked[k]) << "question " << k;
        hullDown += worked[k];
    }
    EXPECT_GT(hullDown, 40);
    EXPECT_LT(hullDown, static_cast<int>(worked.size()) / 2);
}

} // namespace hull_down_memo_test
