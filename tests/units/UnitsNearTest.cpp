#include "units/UnitsNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "battle/BattleFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

// What a walk of the whole list keeps: the units within reach on both axes, in list order.
std::vector<int32_t> PlainScan(const PointerList& units, float x, float y, float reach)
{
    std::vector<int32_t> out;
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (std::fabs(unit->x - x) <= reach && std::fabs(unit->y - y) <= reach)
            out.push_back(i);
    }
    return out;
}

// What FindUnitsNear hands out that the callers' own test then keeps.
std::vector<int32_t> NearAsCallersKeep(const PointerList& units, float x, float y, float reach)
{
    std::vector<int32_t> near;
    FindUnitsNear(units, x, y, reach, near);
    std::vector<int32_t> kept;
    for (const int32_t i : near) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (std::fabs(unit->x - x) <= reach && std::fabs(unit->y - y) <= reach)
            kept.push_back(i);
    }
    return kept;
}

// Units of both kinds and sides, at random places.
void AddCrowd(BattleFixture& f, std::mt19937& random, std::uniform_real_distribution<float>& place, int count)
{
    for (int k = 0; k < count; ++k)
        f.Add(k % 2 == 0 ? Unit::kInfantry : Unit::kVehicle, static_cast<uint8_t>(k % 2), place(random),
              place(random));
}

} // namespace

// Units are moved by writing their places, as the battle's code does, and join and leave the
// list between questions: each answer, after the callers' own test, is the plain scan's.
TEST(UnitsNear, AnswersAsThePlainScanWhileUnitsMoveJoinAndLeave)
{
    BattleFixture f(40, 40);
    PointerList& units = f.battle->UnitList();
    std::mt19937 random(85);
    std::uniform_real_distribution<float> place(-20.0f, 820.0f);
    std::uniform_real_distribution<float> step(-15.0f, 15.0f);
    std::uniform_real_distribution<float> reach(0.0f, 300.0f);
    AddCrowd(f, random, place, 120);
    for (int round = 0; round < 30; ++round) {
        for (int q = 0; q < 20; ++q) {
            const float x = place(random), y = place(random), r = reach(random);
            ASSERT_EQ(NearAsCallersKeep(units, x, y, r), PlainScan(units, x, y, r)) << "round " << round;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if ((i + round) % 3 == 0) {
                unit->x += step(random);
                unit->y += step(random);
            }
        }
        if (round % 4 == 1)
            units.RemoveAt(round % units.Count(), true);
        if (round % 5 == 2)
            f.Add(Unit::kInfantry, 0, place(random), place(random));
    }
}

// While a still period lasts the grid is not brought level again; between periods units move,
// join and leave, and each period's answers are still the plain scan's of the list as it stands.
TEST(UnitsNear, AnswersAsThePlainScanInEachStillPeriodWhileUnitsMoveBetweenThem)
{
    BattleFixture f(40, 40);
    PointerList& units = f.battle->UnitList();
    std::mt19937 random(92);
    std::uniform_real_distribution<float> place(-20.0f, 820.0f);
    std::uniform_real_distribution<float> step(-60.0f, 60.0f);
    std::uniform_real_distribution<float> reach(0.0f, 200.0f);
    AddCrowd(f, random, place, 150);
    int differed = 0;
    for (int round = 0; round < 40; ++round) {
        // Now and then a question before the period opens; otherwise the period's first
        // question is the first since the moves.
        const float x0 = place(random), y0 = place(random);
        const std::vector<int32_t> before = PlainScan(units, x0, y0, 100.0f);
        if (round % 2 == 0) {
            std::vector<int32_t> near;
            FindUnitsNear(units, x0, y0, 100.0f, near);
        }
        {
            const SightLineMemo still;
            for (int q = 0; q < 25; ++q) {
                const float x = q == 0 ? x0 : place(random), y = q == 0 ? y0 : place(random);
                const float r = q == 0 ? 100.0f : reach(random);
                ASSERT_EQ(NearAsCallersKeep(units, x, y, r), PlainScan(units, x, y, r))
                    << "round " << round << " question " << q;
            }
        }
        // Between periods: moves, and now and then a unit joins or leaves.
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if ((i + round) % 2 == 0) {
                unit->x += step(random);
                unit->y += step(random);
            }
        }
        if (round % 3 == 1)
            units.RemoveAt(round % units.Count(), true);
        if (round % 4 == 2)
            f.Add(Unit::kInfantry, 0, place(random), place(random));
        // The moves change what is near the last period's first point.
        differed += PlainScan(units, x0, y0, 100.0f) != before;
    }
    EXPECT_GT(differed, 30);
}
