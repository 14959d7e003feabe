#include <gtest/gtest.h>

#include <random>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/SightCache.h"
#include "map/SightCacheDrops.h"
#include "opponent/ScoringContext.h"
#include "opponent/TargetChoice.h"
#include "tests/map/MapFixture.h"
#include "tests/opponent/ScoringFixture.h"

namespace {

constexpr int32_t kStep = 5;

class UntracedLinesTest : public ScoringFixture {
  protected:
    // A fresh 800-m map whose sight answers are cached as in the computed minute, at the step.
    Battlefield& FreshMap()
    {
        battle_->SetBattlefield(BuildMap(40, 40, CellSource()).release());
        Battlefield& map = *battle_->GetBattlefield();
        battle_->computing = 1;
        map.SetSightStep(battle_->currentTurn, kStep);
        return map;
    }
    // A wall across the whole map at the fine column, which stops every sight line crossing it.
    static void BuildWall(Battlefield& map, int32_t column)
    {
        for (int32_t j = 0; j < 400; ++j) {
            uint16_t& cell = map.FineCell(column, j);
            cell = static_cast<uint16_t>((41 << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    }
};

// One trial: what the scorer and the candidate are told about each other after the search
// offered the candidate (or, for the plain path, after the scorer only looked at it, which is
// all the search did with a candidate out of reach) and a wall then rose between them.
struct Told {
    bool scorerSees, candidateSees;
    int32_t stored;
};

} // namespace

// A search leaves out the line to a candidate out of reach only when the answer it would store
// could never be read back. Over random placements, reaches and last moves, the answers the
// two units get once a wall stands between them are those of the search that traced every line.
TEST_F(UntracedLinesTest, AnswersAfterTheSearchAreThoseOfTracingEveryLine)
{
    std::mt19937 random(92);
    std::uniform_real_distribution<float> along(30.0f, 770.0f);
    std::uniform_real_distribution<float> reach(100.0f, 800.0f);
    std::uniform_int_distribution<int> moved(0, 3);
    int left = 0, traced = 0, keptAnswers = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const float sx = along(random), sy = along(random), cx = along(random), cy = along(random);
        const float range = reach(random);
        // The last step each moved at: before the current step, at it, or (for the candidate,
        // which comes later in the list) during it after the scorer.
        const uint32_t lastMoves[4] = {0, kStep - 1, kStep, kStep + 1};
        const uint32_t scorerMoved = lastMoves[moved(random)];
        const uint32_t candidateMoved = lastMoves[moved(random)];
        const bool beforeTheMinute = trial % 10 == 9;
        const auto run = [&](bool search) {
            Battlefield& map = FreshMap();
            if (beforeTheMinute)
                map.SetSightStep(battle_->currentTurn, -1);
            ScoringUnit* first = MakeUnit(Unit::kInfantry, 0, 10.0f, 10.0f);
            ScoringUnit* second = MakeUnit(Unit::kInfantry, 0, 30.0f, 10.0f);
            ScoringUnit* scorer = MakeUnit(Unit::kInfantry, 1, sx, sy);
            ScoringUnit* candidate = MakeUnit(Unit::kInfantry, 0, cx, cy);
            scorer->weaponRange = range;
            scorer->lastMovedStep = scorerMoved;
            candidate->lastMovedStep = candidateMoved;
            first->lastMovedStep = second->lastMovedStep = 0;
            // Some other pair's answer makes the cache.
            first->CanSeeUnit(second, nullptr);
            if (search)
                ConsiderNearbyCandidate(*candidate, *scorer);
            else
                scorer->CanSee(candidate);
            const SightCache* cache = map.GetSightCache();
            const int32_t stored = cache ? cache->StoredCount() : 0;
            if (beforeTheMinute) {
                // The minute begins: every unit's last move is set back before the first step.
                scorer->lastMovedStep = candidate->lastMovedStep = static_cast<uint32_t>(-1);
                map.SetSightStep(battle_->currentTurn, 0);
            }
            BuildWall(map, static_cast<int32_t>((sx + cx) * 0.25f));
            Told told{scorer->CanSeeUnit(candidate, nullptr), candidate->CanSeeUnit(scorer, nullptr), stored};
            while (battle_->UnitList().Count() > 0)
                battle_->UnitList().RemoveAt(0, true);
            return told;
        };
        const Told plain = run(false);
        const Told searched = run(true);
        ASSERT_EQ(searched.scorerSees, plain.scorerSees) << "trial " << trial;
        ASSERT_EQ(searched.candidateSees, plain.candidateSees) << "trial " << trial;
        left += searched.stored < plain.stored;
        traced += searched.stored == plain.stored;
        // The stored answer outlived the wall: a fresh trace would have been refused.
        keptAnswers += plain.scorerSees;
    }
    // Lines were left out, lines were traced, and kept answers decided some trials.
    EXPECT_GT(left, 30);
    EXPECT_GT(traced, 30);
    EXPECT_GT(keptAnswers, 20);
}
