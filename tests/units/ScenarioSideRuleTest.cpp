/*
 * Runs ScenarioSideTest over a table of battle situations. Each row builds a fresh battle, plus an
 * operation when its battle number is above 0, publishes them through the globals gBattle and
 * gOperation, and clears both before the next row.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "units/TestUnit.h"

namespace {
struct SideRuleCase {
    const char* name;
    bool battle;
    bool started;
    int32_t sideCode;
    int flagSide;         // -1: no side's flag set
    int32_t battleNumber; // 0: no operation
    int32_t cycleLength;
    // Runs opposite to the side numbers of flagSide: byte 1 is side number 0. With side 0 named,
    // byte 1 therefore expects false and byte 0 true.
    uint8_t unitSide;
    bool expected;
};

// A side counts as named only when side code and flag agree. After an operation's first battle the
// day cycle decides instead: battle 3 with cycle 2 is true even for byte 1.
const SideRuleCase kCases[] = {
    {"no battle", false, true, 0, 0, 0, 0, 0, false},
    {"set-up phase", true, false, 0, 0, 0, 0, 0, false},
    {"neither side named", true, true, 2, 0, 0, 0, 0, false},
    {"only the other side's flag", true, true, 0, 1, 0, 0, 0, false},
    {"unit of the named side", true, true, 0, 0, 0, 0, 1, false},
    {"unit of the other side", true, true, 0, 0, 0, 0, 0, true},
    {"side 1 named, its unit", true, true, 1, 1, 0, 0, 0, false},
    {"side 1 named, other unit", true, true, 1, 1, 0, 0, 1, true},
    {"first battle uses the sides", true, true, 0, 0, 1, 2, 0, true},
    {"nightfall battle", true, true, 0, 0, 3, 2, 1, true},
    {"daylight battle", true, true, 0, 0, 2, 2, 0, false},
    {"no day cycle", true, true, 0, 0, 2, 0, 0, false},
};
} // namespace

TEST(ScenarioSideRule, Table)
{
    for (const SideRuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Battle battle;
        Operation operation;
        battle.inSetup = c.started ? 0 : 1;
        battle.sideCode = c.sideCode;
        if (c.flagSide >= 0)
            battle.sideFlag[SideNumber(c.flagSide)] = 1;
        gBattle = c.battle ? &battle : nullptr;
        if (c.battleNumber > 0) {
            operation.currentTurn = c.battleNumber;
            operation.dayCycleLength = c.cycleLength;
            gOperation = &operation;
        }
        TestUnit unit;
        unit.side = SideByte(c.unitSide);
        EXPECT_EQ(unit.ScenarioSideTest(), c.expected);
        // Both objects die at the end of this pass, so the globals must let go of them first.
        gBattle = nullptr;
        gOperation = nullptr;
    }
}
