#include "battle/ScreeningUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "battle/BattleFixture.h"
#include "battle/BattleQueries.h"
#include "units/sight/SightLineMemo.h"

namespace {

// The battle's search must give the plain scan's units, in list order, with the same values,
// whether units stand still (a memo open: the grid answers) or not.
void ExpectAsThePlainScan(Battle& battle, std::mt19937& random, const char* what)
{
    std::uniform_real_distribution<float> any(-50.0f, 1050.0f);
    for (int k = 0; k < 150; ++k) {
        const float x1 = any(random), y1 = any(random);
        const float x2 = k % 5 == 0 ? x1 : any(random), y2 = k % 7 == 0 ? y1 : any(random);
        std::vector<UnitScreen> plain;
        ScreeningUnits::Scan(battle.UnitList(), plain, x1, y1, x2, y2);
        PointerList listed;
        listed.Initialize();
        CollectUnitsNearLine(battle.UnitList(), listed, x1, y1, x2, y2);
        ASSERT_EQ(plain.size(), static_cast<size_t>(listed.Count())) << what;
        for (int i = 0; i < listed.Count(); ++i) {
            const auto* unit = static_cast<const Unit*>(listed.GetAt(i));
            EXPECT_EQ(plain[static_cast<size_t>(i)].x, unit->x) << what;
            EXPECT_EQ(plain[static_cast<size_t>(i)].y, unit->y) << what;
        }
        listed.RemoveAll(false);
        std::vector<UnitScreen> found;
        battle.CollectUnitsNearLine(found, x1, y1, x2, y2);
        ASSERT_EQ(found.size(), plain.size()) << what;
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(found[i].x, plain[i].x) << what;
            EXPECT_EQ(found[i].y, plain[i].y) << what;
            EXPECT_EQ(found[i].radius, plain[i].radius) << what;
        }
    }
}

} // namespace

TEST(ScreeningUnitsTest, FindsThePlainScansUnitsInListOrderAsUnitsMoveComeGoAndChange)
{
    BattleFixture f;
    Battle& battle = *f.battle;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::uniform_real_distribution<float> step(-30.0f, 30.0f);
    std::uniform_real_distribution<float> half(1.0f, 4.0f);
    const int32_t kinds[] = {Unit::kVehicle, Unit::kVehicle, Unit::kInfantry, Unit::kFortification};
    for (int k = 0; k < 90; ++k) {
        TestUnit* unit = f.Add(kinds[k % 4], static_cast<uint8_t>(k % 2), place(random), place(random));
        unit->halfX = half(random), unit->halfY = half(random);
    }
    const auto unitAt = [&battle](int i) { return static_cast<Unit*>(battle.UnitList().GetAt(i)); };
    for (int round = 0; round < 10; ++round) {
        {
            const SightLineMemo still;
            ExpectAsThePlainScan(battle, random, "units standing");
            // A memo opened inside keeps the same still time.
            const SightLineMemo inner;
            ExpectAsThePlainScan(battle, random, "an inner memo");
        }
        ExpectAsThePlainScan(battle, random, "no memo open");
        // Between still times: units move, leave and return, come, go and change kind or size.
        for (int i = 0; i < battle.UnitList().Count(); ++i) {
            Unit* unit = unitAt(i);
            if (i % 3 == round % 3)
                unit->x += step(random), unit->y += step(random);
        }
        unitAt(round)->active = round % 2 == 0 ? 0 : 1;
        unitAt(round + 1)->removed = round % 2 == 0 ? 1 : 0;
        unitAt(round + 2)->kind =
            unitAt(round + 2)->kind == Unit::kVehicle ? Unit::kInfantry : Unit::kVehicle;
        unitAt(round + 3)->halfX += 2.0f;
        battle.UnitList().Remove(unitAt(round * 2 + 5), true);
        TestUnit* added = f.Add(Unit::kVehicle, 1, place(random), place(random));
        added->halfX = half(random);
        battle.UnitList().Remove(added, false);
        battle.UnitList().InsertAt(added, round * 4);
    }
}

TEST(ScreeningUnitsTest, EveryVehicleOfALongListIsWeighedWhereverItStands)
{
    // All vehicles, over several of the stretches the scan sifts at a time, so that a unit left
    // out at a stretch's end or start would be missed by some line.
    BattleFixture f;
    std::mt19937 random(23);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    for (int k = 0; k < 200; ++k)
        f.Add(Unit::kVehicle, static_cast<uint8_t>(k % 2), place(random), place(random))->halfX = 2.0f;
    ExpectAsThePlainScan(*f.battle, random, "all vehicles");
    for (int k = 0; k < 200; ++k) {
        auto* unit = static_cast<Unit*>(f.battle->UnitList().GetAt(k));
        // Each unit in turn stands on a line asked about.
        std::vector<UnitScreen> plain;
        ScreeningUnits::Scan(f.battle->UnitList(), plain, unit->x - 100.0f, unit->y, unit->x + 100.0f,
                             unit->y);
        EXPECT_TRUE(std::any_of(plain.begin(), plain.end(),
                                [unit](const UnitScreen& s) { return s.x == unit->x && s.y == unit->y; }))
            << "unit " << k;
    }
}
