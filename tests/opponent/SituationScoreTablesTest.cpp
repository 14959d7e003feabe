// The computer's grading of a unit's situation, against a model of its own sets and rule tables:
// the stress and distance sets by their trapezoids, and the primary and secondary scores as the
// centroids of the rule chains, with the secondary's kind and side-code adjustments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/Distance.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SituationAssessment.h"
#include "opponent/TargetEvaluation.h"
#include "opponent/UnitOperations.h"
#include "tests/opponent/ScoringFixture.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

using Grades = std::map<int, float>;

// A trapezoid set's weight at x (open interval, linear shoulders).
float Trap(float x, float a, float b, float c, float d)
{
    // The outer corners themselves give 0. For a triangle, where b equals c, the peak is reached
    // through the rising side: with 15, 35, 35, 65 the value 25 gives (25 - 15) / 20 = 0.5 and 35
    // gives 1.
    if (!(x > a && x < d))
        return 0.0f;
    if (x <= b)
        return (x - a) / (b - a);
    if (x < c)
        return 1.0f;
    return (d - x) / (d - c);
}
// Ends for sets that are open to one side. The outer pair differ, so the shoulder division never
// divides by zero, and ordinary values fall on the flat part with weight 1.
constexpr float kLo = -3.4e38f, kLoB = -3.366e38f, kHiC = 3.366e38f, kHi = 3.4e38f;

struct Set {
    float a, b, c, d;
};
// Keys are set indices, and sets of weight 0 are left out, so the size of the result can be
// compared with a list's count. Distance 300 gives {1: 0.6, 2: 0.4}.
Grades Fuzz(float x, const std::vector<Set>& sets)
{
    Grades g;
    for (size_t i = 0; i < sets.size(); ++i) {
        const float w = Trap(x, sets[i].a, sets[i].b, sets[i].c, sets[i].d);
        if (w > 0.0f)
            g[static_cast<int>(i)] = w;
    }
    return g;
}
// Neighbouring weights add up to 1 from 15 upwards, but not below it: set 0 ends at 5 while set 1
// peaks at 15, so stress 3 gives 0.4 and 0.2.
const std::vector<Set> kStressSets = {
    {kLo, kLoB, 0, 5}, {0, 15, 15, 35}, {15, 35, 35, 65}, {35, 65, 65, 105}, {65, 105, kHiC, kHi}};
// Each peak lies on the outer corners of the sets next to it, so a distance of exactly 200, 450 or
// 2000 belongs to one set alone.
const std::vector<Set> kDistanceSets = {
    {kLo, kLoB, 0, 200}, {0, 200, 200, 450}, {200, 450, 450, 2000}, {450, 2000, kHiC, kHi}};
const std::vector<Set> kReachSets = {
    {kLo, kLoB, 0, 200}, {0, 200, 200, 600}, {200, 600, 600, 2000}, {600, 2000, kHiC, kHi}};
const std::vector<Set> kExposureSets = {{0.5f, 0.95f, kHiC, kHi},
                                        {0.25f, 0.5f, 0.5f, 0.95f},
                                        {0.1f, 0.25f, 0.25f, 0.5f},
                                        {kLo, kLoB, 0.1f, 0.25f}};

// Rule tables as the opponent's judgement defines them.
const int kThreatExposure[4][4] = {{3, 3, 3, 3}, {5, 4, 3, 3}, {6, 5, 3, 3}, {6, 5, 4, 3}};
const int kStressExposure[5][4] = {{3, 3, 3, 3}, {3, 3, 3, 2}, {3, 3, 2, 1}, {3, 2, 1, 0}, {3, 2, 1, 0}};
const int kDistanceFirePower[4][4] = {{3, 2, 1, 0}, {3, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 1, 0}};
// Grade 3 is neutral and leaves the other grade as it is. Two grades below 3 give the lower, two
// above give the higher, and grades on opposite sides give their sum less 3, so 1 and 5 make 3.
const int kGradeCombine[7][7] = {{0, 0, 0, 0, 1, 2, 3}, {0, 1, 1, 1, 2, 3, 4}, {0, 1, 2, 2, 3, 4, 5},
                                 {0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 4, 5, 6}, {2, 3, 4, 5, 5, 5, 6},
                                 {3, 4, 5, 6, 6, 6, 6}};
const int kStressThreat[5][4] = {{3, 2, 2, 1}, {2, 2, 1, 1}, {2, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}};
const int kExposureFirePower[4][4] = {{3, 2, 1, 0}, {3, 2, 0, 0}, {2, 1, 0, 0}, {2, 1, 0, 0}};

// Every pair of row and column entries adds the product of its weights to the grade in its cell,
// so pairs that meet on one grade accumulate. Indices are not checked against the table, and the
// order of the two arguments must match its rows and columns. Distance {1: 0.6, 2: 0.4} with fire
// power {1: 0.4, 2: 0.6} gives {1: 0.6, 2: 0.4}.
template <class Table> Grades Rule(const Table& t, const Grades& rows, const Grades& cols)
{
    Grades out;
    for (auto [i, wi] : rows)
        for (auto [j, wj] : cols)
            out[t[i][j]] += wi * wj;
    return out;
}
// Both inputs must hold grades 0 to 6, and so does the result, which lets combinations be chained.
Grades GradeCombine(const Grades& a, const Grades& b)
{
    return Rule(kGradeCombine, a, b);
}
// No table here: the reach index is added straight to the grade. The secondary chain brings in
// grades of at most 3, so its result ends at 6.
Grades GradeReach(const Grades& grades, const Grades& reach)
{
    Grades out;
    for (auto [i, wi] : grades)
        for (auto [j, wj] : reach)
            out[i + j] += wi * wj;
    return out;
}
// Dividing by the total weight makes this a true mean even when the weights do not add up to 1; an
// empty set of grades gives 0 instead of a division by zero.
float Centroid(const Grades& g)
{
    float s = 0.0f, w = 0.0f;
    for (auto [i, wi] : g) {
        s += static_cast<float>(i) * wi;
        w += wi;
    }
    return w > 0.0f ? s / w : 0.0f;
}

// Memberships by set index, one map for each list the scores read. The cases below are initialised
// by position, so the order of the fields matters.
struct Inputs {
    Grades stress, distance, reach, threat, exposure, firePower;
};
void Fill(WeightedChoiceList& list, const Grades& g)
{
    for (auto [i, w] : g)
        list.Add(static_cast<int8_t>(i), w, false);
}
// Writes the memberships directly, bypassing FuzzifyUnitSituation, so the score tests depend on
// the rule tables and not on how a unit is measured.
void Fill(SituationSets& sets, const Inputs& in)
{
    Fill(sets.stress, in.stress);
    Fill(sets.distance, in.distance);
    Fill(sets.reach, in.reach);
    Fill(sets.threat, in.threat);
    Fill(sets.exposure, in.exposure);
    Fill(sets.firePower, in.firePower);
}
// The primary grade with no nearby opportunity (grade 3 alone), before adjustments.
float PrimaryCentroid(const Inputs& in)
{
    // Being neutral in the combine table, grade 3 passes r1 through unchanged as r2.
    const Grades opportunity = {{3, 1.0f}};
    const Grades r1 = Rule(kThreatExposure, in.threat, in.exposure);
    const Grades r2 = GradeCombine(opportunity, r1);
    const Grades r3 = Rule(kStressExposure, in.stress, in.exposure);
    const Grades r4 = Rule(kDistanceFirePower, in.distance, in.firePower);
    const Grades r5 = GradeCombine(r3, r4);
    // For kCaseA, r2 and r3 are both grade 3 alone, so r4's {1: 0.6, 2: 0.4} comes through and the
    // centroid is 1.4.
    return Centroid(GradeCombine(r5, r2));
}
float SecondaryCentroid(const Inputs& in)
{
    const Grades q1 = Rule(kStressThreat, in.stress, in.threat);
    const Grades q2 = Rule(kExposureFirePower, in.exposure, in.firePower);
    // For kCaseA, q1 is grade 2 alone and q2 is {0: 0.42, 1: 0.18, 2: 0.4}. Combining them keeps a
    // mean of 0.98, and the mean reach of 2.3 lifts the centroid to 3.28.
    return Centroid(GradeReach(GradeCombine(q1, q2), in.reach));
}

const Inputs kCaseA = {{{1, 0.5f}, {2, 0.5f}}, {{1, 0.6f}, {2, 0.4f}}, {{2, 0.7f}, {3, 0.3f}}, {{0, 1.0f}},
                       {{0, 0.3f}, {1, 0.7f}}, {{1, 0.4f}, {2, 0.6f}}};
// Threat and fire power stay neutral in the primary chain, so stress with exposure alone pulls the
// score down to 0.6.
const Inputs kCaseB = {{{3, 0.625f}, {4, 0.375f}}, {{0, 1.0f}},
                       {{0, 0.5f}, {1, 0.5f}},     {{1, 0.2f}, {2, 0.8f}},
                       {{2, 0.6f}, {3, 0.4f}},     {{0, 1.0f}}};
// Opposite extremes meet in the primary chain: threat with exposure gives 6, distance with fire
// power gives 0, and the two cancel out to 3.
const Inputs kCaseC = {{{0, 1.0f}}, {{3, 1.0f}}, {{3, 1.0f}}, {{2, 0.5f}, {3, 0.5f}},
                       {{0, 1.0f}}, {{3, 1.0f}}};
// Two entries in every list, so each rule spreads its weight over several products.
const Inputs kCaseD = {{{2, 0.3f}, {3, 0.7f}}, {{2, 0.5f}, {3, 0.5f}}, {{1, 0.25f}, {2, 0.75f}},
                       {{1, 0.6f}, {3, 0.4f}}, {{1, 0.5f}, {2, 0.5f}}, {{2, 0.2f}, {3, 0.8f}}};

void ExpectList(const WeightedChoiceList& list, const Grades& expected, const char* what)
{
    SCOPED_TRACE(what);
    // The loop below visits expected entries only; the count is what catches an extra one.
    EXPECT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (auto [i, w] : expected)
        EXPECT_NEAR(list.WeightOf(static_cast<int8_t>(i)), w, 1e-5f) << "set " << i;
}

class SituationScoreTablesTest : public ScoringFixture {
  protected:
    void SetUp() override
    {
        ScoringFixture::SetUp();
        battle_->SetBattlefield(BuildMap(40, 40, CellSource()).release());
        // These globals outlive the fixture, so TearDown puts them back for the tests that follow.
        savedOpponent_ = gSideCodeIsOpponent;
        savedSide_ = gPlannedSide;
        gSideCodeIsOpponent = false;
        battle_->sideCode = 2;
        battle_->currentTurn = 8;
        battle_->lastTurn = 10;
    }
    void TearDown() override
    {
        gSideCodeIsOpponent = savedOpponent_;
        gPlannedSide = savedSide_;
        ScoringFixture::TearDown();
    }
    bool savedOpponent_ = false;
    SideNumber savedSide_;
};

// ---------------------------------------------------------------------------------------------

// Situation grading: the measured quantities become sets.

// Stress fills its five sets and the distance argument its four (corners give no entry).
TEST_F(SituationScoreTablesTest, StressAndDistanceFillTheirSetsByTheTrapezoids)
{
    // Mixes corner values such as stress 35 and 105 or distance 200 and 2000, which must fill one
    // set, with values on the slopes, which fill two.
    const std::pair<float, float> rows[] = {{0.0f, 0.0f},     {3.0f, 200.0f},    {25.0f, 300.0f},
                                            {80.0f, 450.0f},  {105.0f, 1000.0f}, {50.0f, 2000.0f},
                                            {200.0f, 150.0f}, {35.0f, 2500.0f}};
    for (auto [stress, distance] : rows) {
        SCOPED_TRACE(testing::Message() << "stress " << stress << " distance " << distance);
        ScoringUnit* unit = MakeUnit(Unit::kFortification, 0, 200.0f, 200.0f);
        unit->armoured = true;
        unit->SetStress(stress, false);
        SituationSets sets;
        FuzzifyUnitSituation(*unit, sets, distance);
        // The expectation uses the stress the unit holds after SetStress, not the row's figure, so
        // it is the grading that is tested and not the setter.
        ExpectList(sets.stress, Fuzz(unit->stress, kStressSets), "stress");
        ExpectList(sets.distance, Fuzz(distance, kDistanceSets), "distance");
    }
}

// Reach allowance of a unit that is not infantry: armoured 300 with a weapon, 550 without,

TEST_F(SituationScoreTablesTest, PrimaryScoreIsTheCentroidOfTheRuleChain)
{
    for (const Inputs* in : {&kCaseA, &kCaseB, &kCaseC, &kCaseD}) {
        ScoringUnit* unit = MakeUnit(Unit::kFortification, 0, 200.0f, 200.0f);
        unit->firingWeapon = true;
        SituationSets sets;
        Fill(sets, *in);
        // The bare centroid is expected, so this unit and its surroundings must bring in neither a
        // nearby opportunity nor an adjustment.
        EXPECT_NEAR(ScoreSituationPrimary(*unit, sets), PrimaryCentroid(*in), 1e-4f);
    }
}

// The secondary score: the centroid of its rule chain, less 0.5 for a unit of another kind with
// no firing weapon and no carried unit, plus 1.5 while the side code is 2.
TEST_F(SituationScoreTablesTest, SecondaryScoreIsTheCentroidOfItsRuleChainWithKindAdjustments)
{
    for (const Inputs* in : {&kCaseA, &kCaseB, &kCaseC, &kCaseD}) {
        for (bool firing : {true, false}) {
            for (int sideCode : {2, 0}) {
                SCOPED_TRACE(testing::Message() << "firing " << firing << " side code " << sideCode);
                battle_->sideCode = sideCode;
                ScoringUnit* unit = MakeUnit(Unit::kFortification, 0, 200.0f, 200.0f);
                unit->firingWeapon = firing;
                SituationSets sets;
                Fill(sets, *in);
                // The two adjustments are independent and add up: kCaseA without a firing weapon
                // under side code 2 expects 3.28 - 0.5 + 1.5 = 4.28.
                const float expected =
                    SecondaryCentroid(*in) + (firing ? 0.0f : -0.5f) + (sideCode == 2 ? 1.5f : 0.0f);
                EXPECT_NEAR(ScoreSituationSecondary(*unit, sets, 500.0f), expected, 1e-4f);
            }
        }
    }
}

// A unit whose speed class is below 2 scores 0.0 on both; at 2 it is graded.

} // namespace
