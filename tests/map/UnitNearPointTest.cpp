#include "map/UnitNearPoint.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "battle/BattleFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

constexpr int32_t kZoneMarker = 3;

// The walk of the whole list: a zone marker of the side within 20 m of the point.
bool PlainMarkerNear(const PointerList& units, float x, float y, bool side)
{
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kFortification && unit->typeIndex == kZoneMarker &&
            unit->side.IsAxis() == side && unit->DistanceToGroundPoint(x, y) <= 20.0f)
            return true;
    }
    return false;
}

} // namespace

// Markers of both sides among other units and fortifications of other types; they move, join
// and leave between still periods. Asked inside a period or outside one, the answer is the walk's.
TEST(UnitNearPoint, AnswersAsThePlainWalkInsideAndOutsideStillPeriods)
{
    BattleFixture f(40, 40);
    PointerList& units = f.battle->UnitList();
    std::mt19937 random(92);
    std::uniform_real_distribution<float> place(0.0f, 800.0f);
    std::uniform_real_distribution<float> step(-30.0f, 30.0f);
    std::uniform_int_distribution<int> pick(0, 5);
    const auto addOne = [&] {
        const int p = pick(random);
        Unit* unit = f.Add(p < 4 ? Unit::kFortification : Unit::kInfantry, static_cast<uint8_t>(p % 2),
                           place(random), place(random));
        unit->typeIndex = p < 3 ? kZoneMarker : 1;
    };
    for (int k = 0; k < 200; ++k)
        addOne();
    int found[2] = {0, 0};
    for (int round = 0; round < 30; ++round) {
        for (const bool still : {false, true, true}) {
            const SightLineMemo* memo = still ? new SightLineMemo : nullptr;
            for (int q = 0; q < 60; ++q) {
                // Half the points beside a unit, so that markers are often found.
                const auto* near = static_cast<const Unit*>(units.GetAt(q % units.Count()));
                const float x = q % 2 ? place(random) : near->x + step(random) * 0.5f;
                const float y = q % 2 ? place(random) : near->y + step(random) * 0.5f;
                const bool side = q % 3 == 0;
                const bool plain = PlainMarkerNear(units, x, y, side);
                ASSERT_EQ(FindUnitNearPoint(x, y, side ? kAxisByte : kAlliedByte), plain)
                    << "round " << round << " question " << q;
                ++found[plain];
            }
            delete memo;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            unit->x += step(random);
            unit->y += step(random);
            if (pick(random) == 0)
                unit->side = SideByte(static_cast<uint8_t>(1 - unit->side.Raw()));
        }
        if (round % 3 == 0)
            units.RemoveAt(round % units.Count(), true);
        if (round % 4 == 1)
            addOne();
    }
    EXPECT_GT(found[true], 500);
    EXPECT_GT(found[false], 500);
}

// A target reference point (a fortification of type index 3) answers for its own side within
// 20 m of the point, 20 m itself included; nothing else stands in for it.
TEST(UnitNearPoint, AReferencePointOfTheSideWithinTwentyMetres)
{
    struct Case {
        const char* what;
        int32_t kind;
        int32_t typeIndex;
        float px, py;
        SideByte asked;
        bool found;
    };
    const Case cases[] = {
        {"20 m east", Unit::kFortification, kZoneMarker, 120.0f, 100.0f, kAxisByte, true},
        {"20 m on a slant", Unit::kFortification, kZoneMarker, 112.0f, 116.0f, kAxisByte, true},
        {"20.5 m east", Unit::kFortification, kZoneMarker, 120.5f, 100.0f, kAxisByte, false},
        {"the other side asks", Unit::kFortification, kZoneMarker, 110.0f, 100.0f, kAlliedByte, false},
        {"another fortification type", Unit::kFortification, 1, 110.0f, 100.0f, kAxisByte, false},
        {"not a fortification", Unit::kInfantry, kZoneMarker, 110.0f, 100.0f, kAxisByte, false},
    };
    for (const Case& c : cases) {
        BattleFixture f(20, 20);
        Unit* unit = f.Add(c.kind, kAxisByte.Raw(), 100.0f, 100.0f);
        unit->typeIndex = c.typeIndex;
        EXPECT_EQ(FindUnitNearPoint(c.px, c.py, c.asked), c.found) << c.what;
    }
}
