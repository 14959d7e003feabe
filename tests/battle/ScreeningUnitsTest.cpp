#include "battle/ScreeningUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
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

TEST(ScreeningUnitsTest, ListedVehiclesGiveThePlainScansUnitsAsUnitsMoveAndTheListChanges)
{
    // As through a minute, with no memo open: units move and change between lines, and now and
    // then the list changes or a unit is deleted and another made in its place (often at its
    // address, and of another kind). Every answer must stay the plain scan's.
    BattleFixture f;
    Battle& battle = *f.battle;
    std::mt19937 random(31);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::uniform_real_distribution<float> step(-40.0f, 40.0f);
    std::uniform_real_distribution<float> half(1.0f, 4.0f);
    const int32_t kinds[] = {Unit::kVehicle, Unit::kInfantry, Unit::kInfantry, Unit::kVehicle,
                             Unit::kFortification};
    for (int k = 0; k < 120; ++k)
        f.Add(kinds[k % 5], static_cast<uint8_t>(k % 2), place(random), place(random))->halfX = half(random);
    auto& list = battle.UnitList();
    const auto unitAt = [&list](int i) { return static_cast<Unit*>(list.GetAt(i)); };
    const auto any = [&list, &random]() {
        return std::uniform_int_distribution<int>(0, list.Count() - 1)(random);
    };
    int sameAddress = 0;
    for (int round = 0; round < 60; ++round) {
        ExpectAsThePlainScan(battle, random, "units moving");
        for (int i = 0; i < list.Count(); ++i)
            if (i % 3 == round % 3)
                unitAt(i)->x += step(random), unitAt(i)->y += step(random);
        switch (round % 5) {
        case 0: {
            Unit* unit = unitAt(any());
            unit->active = unit->active ? 0 : 1;
            unitAt(any())->removed ^= 1;
            unitAt(any())->halfY = half(random);
            break;
        }
        case 1: {
            // Deleted, and the next unit made (of the other kind) put in its place.
            const int i = any();
            const Unit* old = unitAt(i);
            const int32_t kind = old->kind == Unit::kVehicle ? Unit::kInfantry : Unit::kVehicle;
            list.SetAt(i, nullptr, true);
            auto* made = new TestUnit(kind);
            sameAddress += made == old;
            made->x = place(random), made->y = place(random), made->active = 1, made->halfX = half(random);
            list.SetAt(i, made, false);
            break;
        }
        case 2:
            list.Swap(any(), any());
            break;
        case 3: {
            Unit* unit = unitAt(any());
            list.Remove(unit, false);
            list.InsertAt(unit, any());
            break;
        }
        default:
            break;
        }
    }
    RecordProperty("madeAtADeletedUnitsAddress", sameAddress);
}

TEST(ScreeningUnitsTest, ANumberGivenAgainMeansTheSameUnitsBesideEveryLine)
{
    // Still periods come one after another with changes between them, some of which leave every
    // screening unit as it stood (nothing, a man moving, a vehicle turned off and on again) and
    // some not (a vehicle moved by the least step a float takes, switched off, widened, of another
    // kind, taken out of the list or put back). Whenever the battle names the screening units by
    // a number it gave before, every line gets the units it got then, which are also what a fresh
    // gathering finds; a change of what screens always gives a new number, and a period in which
    // nothing screening changed keeps the number.
    BattleFixture f;
    Battle& battle = *f.battle;
    std::mt19937 random(59);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::uniform_real_distribution<float> half(1.0f, 4.0f);
    const int32_t kinds[] = {Unit::kVehicle, Unit::kInfantry, Unit::kVehicle, Unit::kInfantry,
                             Unit::kFortification};
    for (int k = 0; k < 80; ++k)
        f.Add(kinds[k % 5], static_cast<uint8_t>(k % 2), place(random), place(random))->halfX = half(random);
    auto& list = battle.UnitList();
    const auto unitAt = [&list](int i) { return static_cast<Unit*>(list.GetAt(i)); };
    struct Segment {
        float x1, y1, x2, y2;
    };
    std::vector<Segment> lines;
    for (int k = 0; k < 120; ++k)
        lines.push_back({place(random), place(random), place(random), place(random)});
    // Lines through each vehicle, so that the least move of any of them is beside some line.
    for (int i = 0; i < list.Count(); ++i)
        if (unitAt(i)->kind == Unit::kVehicle)
            lines.push_back(
                {unitAt(i)->x - 50.0f, unitAt(i)->y - 3.0f, unitAt(i)->x + 50.0f, unitAt(i)->y + 3.0f});
    const auto bits = [](const std::vector<UnitScreen>& screens) {
        std::vector<uint32_t> out;
        for (const UnitScreen& s : screens)
            for (const float v : {s.x, s.y, s.radius})
                out.push_back(std::bit_cast<uint32_t>(v));
        return out;
    };
    std::map<uint64_t, std::vector<std::vector<uint32_t>>> given;
    uint64_t last = 0;
    Unit* out = nullptr;
    int kept = 0, renamed = 0;
    for (int round = 0; round < 120; ++round) {
        bool changed = false;
        const int i = std::uniform_int_distribution<int>(0, list.Count() - 1)(random);
        Unit* unit = unitAt(i);
        const bool screens = UnitScreensSight(*unit);
        switch (round % 8) {
        case 0:
            break;
        case 1:
            if (unit->kind != Unit::kVehicle) {
                unit->x += 5.0f;
                changed = screens;
            }
            break;
        case 2:
            unit->x = std::nextafter(unit->x, 2000.0f);
            changed = screens;
            break;
        case 3:
            unit->active = unit->active ? 0 : 1;
            changed = unit->kind == Unit::kVehicle && unit->removed == 0;
            break;
        case 4:
            unit->halfX += 0.5f;
            unit->halfY = 0.0f;
            changed = screens;
            break;
        case 5:
            unit->kind = unit->kind == Unit::kVehicle ? Unit::kInfantry : Unit::kVehicle;
            changed = unit->active != 0 && unit->removed == 0;
            break;
        case 6:
            if (!out) {
                out = unit;
                list.Remove(unit, false);
                changed = screens;
            } else {
                list.InsertAt(out, i);
                changed = UnitScreensSight(*out);
                out = nullptr;
            }
            break;
        default:
            // Off and on again: the same units screen.
            unit->active = unit->active ? 0 : 1;
            unit->active = unit->active ? 0 : 1;
            break;
        }
        EXPECT_EQ(battle.ScreenGeneration(), 0u) << "no memo open";
        const SightLineMemo still;
        const uint64_t number = battle.ScreenGeneration();
        ASSERT_NE(number, 0u);
        if (round > 0) {
            EXPECT_EQ(number != last, changed) << "round " << round;
            kept += number == last;
            renamed += number != last;
        }
        last = number;
        std::vector<std::vector<uint32_t>> answers;
        for (const Segment& s : lines) {
            std::vector<UnitScreen> found, plain;
            battle.CollectUnitsNearLine(found, s.x1, s.y1, s.x2, s.y2);
            ScreeningUnits::Scan(list, plain, s.x1, s.y1, s.x2, s.y2);
            ASSERT_EQ(bits(found), bits(plain)) << "round " << round;
            answers.push_back(bits(found));
        }
        const auto before = given.find(number);
        if (before != given.end()) {
            ASSERT_EQ(before->second, answers) << "round " << round;
        }
        given[number] = answers;
        EXPECT_EQ(battle.ScreenGeneration(), number);
    }
    // A unit still taken out of the list belongs to the test.
    if (out)
        list.Append(out);
    EXPECT_GT(kept, 20) << renamed;
    EXPECT_GT(renamed, 15) << kept;
}
