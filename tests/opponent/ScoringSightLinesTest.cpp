// The computer's target scoring traces each candidate's sight line once for the questions it
// asks about it; its answers and draws must be those of tracing every question alone.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ScoringContext.h"
#include "opponent/TargetChoice.h"
#include "opponent/TargetEvaluation.h"
#include "tests/map/MapFixture.h"
#include "tests/unitkinds/UnitKindsFixture.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/sight/SightLineMemo.h"

namespace {

// What a scoring leaves behind: the best candidate and its score, the kind chosen, the score of
// kind 0 and where the simulation's generator stands.
struct Outcome {
    Unit* best = nullptr;
    uint32_t bestScore = 0;
    uint32_t roundKind = 0;
    uint32_t kindZero = 0;
    uint32_t random = 0;
    bool operator==(const Outcome&) const = default;
};

class ScoringSightLinesTest : public UnitKindsFixture {
  protected:
    static constexpr int kPanzerIV = 1;
    static constexpr int kSherman = 20;

    ScoringSightLinesTest() : UnitKindsFixture(77) {}

    // Two lines of infantry 180 m apart on rolling ground with patches of trees and brush, a tank
    // on each side, and some units already firing, so that the scoring meets seen and hidden
    // candidates, its own and other units' lines.
    void SetUp() override
    {
        UnitKindsFixture::SetUp();
        CellSource source;
        source.elevation = [](int x, int y) {
            return 20.0f +
                   6.0f * std::sin(static_cast<float>(x) * 0.31f) * std::cos(static_cast<float>(y) * 0.23f);
        };
        source.code = [](int x, int y) { return (x / 3 + y / 2) % 4 == 0 ? 20 + (x + y) % 3 : 0; };
        battle_->SetBattlefield(BuildMap(30, 30, source).release());
        int32_t type = -1;
        for (int32_t i = 0; i < gInfantryTypeTable.Count() && type < 0; ++i) {
            const InfantryTypeRecord& row = gInfantryTypeTable.Row(i);
            if (row.men >= 4 && row.slots >= 1 && row.date <= 4406 &&
                row.weapon == static_cast<uint32_t>(kNoWeapon))
                type = i;
        }
        ASSERT_GE(type, 0);
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < 6; ++i) {
                auto* unit = new InfantryUnit();
                unit->InitialiseFromType(type, side == 0 ? kGermanForce : kUsForce, 3, 120.0f + 70.0f * i,
                                         side == 0 ? 210.0f + 7.0f * i : 390.0f - 5.0f * i, 0.0f);
                unit->active = 1;
                unit->spottedLevel = 2;
                battle_->AddUnit(unit);
                units_.push_back(unit);
            }
            auto* tank = new VehicleUnit();
            tank->InitialiseFromType(side == 0 ? kPanzerIV : kSherman, side == 0 ? kGermanForce : kUsForce, 3,
                                     300.0f, side == 0 ? 180.0f : 420.0f, 0.0f);
            tank->active = 1;
            tank->spottedLevel = 2;
            battle_->AddUnit(tank);
            units_.push_back(tank);
        }
        // Three of each side already fire at the enemy facing them.
        for (int i = 0; i < 3; ++i) {
            units_[i]->target = units_[7 + i];
            units_[7 + i]->target = units_[i];
        }
    }
    void TearDown() override
    {
        for (Unit* unit : units_)
            unit->target = nullptr;
        UnitKindsFixture::TearDown();
    }

    Battlefield& Map() { return *battle_->GetBattlefield(); }

    // Everything scoring reads or leaves behind, set as at the start of a search.
    void StartSearch(Unit& scorer)
    {
        Map().DeleteSightCache();
        SeedRandom(2024);
        gScoring = ScoringContext();
        gBestTargetScore = -1.0f;
        gBestTargetUnit = nullptr;
        scorer.roundKind = 0;
    }
    Outcome Finish(Unit& scorer, float kindZero)
    {
        Outcome o;
        o.best = gBestTargetUnit;
        o.bestScore = std::bit_cast<uint32_t>(gBestTargetScore);
        o.roundKind = scorer.roundKind;
        o.kindZero = std::bit_cast<uint32_t>(kindZero);
        o.random = gRandom.State();
        return o;
    }

    // The scorer's search over one candidate (or all, with none given), with the lines shared or
    // each question traced alone; shared counts the lines answered without tracing.
    Outcome Search(Unit& scorer, Unit* candidate, bool share, int32_t* shared = nullptr)
    {
        StartSearch(scorer);
        std::optional<SightLineMemo> memo;
        if (share)
            memo.emplace();
        float kindZero = 0.0f;
        if (candidate) {
            ConsiderNearbyCandidate(*candidate, scorer);
            if (candidate != &scorer)
                kindZero = EvaluateScore(scorer, *candidate, 0);
        } else {
            for (Unit* unit : units_)
                ConsiderNearbyCandidate(*unit, scorer);
        }
        if (shared)
            *shared = memo ? memo->SharedCount() : 0;
        return Finish(scorer, kindZero);
    }

    std::vector<Unit*> units_;
};

} // namespace

TEST_F(ScoringSightLinesTest, EachCandidateScoresAsWhenEveryQuestionIsTracedAlone)
{
    int32_t sharedInAll = 0;
    int scored = 0;
    int valued = 0;
    for (Unit* scorer : units_) {
        for (Unit* candidate : units_) {
            const Outcome plain = Search(*scorer, candidate, false);
            int32_t shared = 0;
            const Outcome once = Search(*scorer, candidate, true, &shared);
            EXPECT_TRUE(plain == once) << scorer->IndexIn(battle_->UnitList()) << " scoring "
                                       << candidate->IndexIn(battle_->UnitList());
            sharedInAll += shared;
            scored += plain.best ? 1 : 0;
            valued += plain.kindZero != 0 ? 1 : 0;
        }
    }
    // Candidates were taken, many scored above nothing, and their lines were shared.
    EXPECT_GE(scored, 3);
    EXPECT_GE(valued, 20);
    EXPECT_GE(sharedInAll, 100);
}

TEST_F(ScoringSightLinesTest, AWholeSearchFindsWhatItFindsWhenEveryQuestionIsTracedAlone)
{
    int found = 0;
    int32_t sharedInAll = 0;
    for (Unit* scorer : units_) {
        const Outcome plain = Search(*scorer, nullptr, false);
        int32_t shared = 0;
        const Outcome once = Search(*scorer, nullptr, true, &shared);
        EXPECT_TRUE(plain == once) << scorer->IndexIn(battle_->UnitList());
        found += plain.best ? 1 : 0;
        sharedInAll += shared;
        if (plain.best) {
            EXPECT_GE(shared, 2);
        }
    }
    EXPECT_GE(found, 3);
    EXPECT_GE(sharedInAll, 30);
}
