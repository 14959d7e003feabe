// The count of units made as vehicles lets the search for units that screen a sight line skip
// the unit list in a battle of men alone. These follow the count through every way units come
// and go, and ask the battle's search against the plain scan of the list at each stage.
#include <gtest/gtest.h>

#include <vector>

#include "battle/BattleFixture.h"
#include "battle/BattleQueries.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// How many screens the battle's search finds for the line (0, 0)-(80, 60), after checking that
// the plain scan of the list finds the same units.
size_t ScreensFound(Battle& battle)
{
    std::vector<UnitScreen> screens;
    battle.CollectUnitsNearLine(screens, 0, 0, 80, 60);
    PointerList plain;
    plain.Initialize();
    CollectUnitsNearLine(battle.UnitList(), plain, 0, 0, 80, 60);
    EXPECT_EQ(screens.size(), static_cast<size_t>(plain.Count()));
    plain.RemoveAll(false);
    return screens.size();
}

} // namespace

TEST(ScreeningVehicleCount, CountsEveryUnitMadeAsAVehicleUntilItIsDeleted)
{
    const int32_t before = Unit::VehiclesAlive();
    struct Case {
        const char* what;
        int32_t kind;
        int32_t counted;
    };
    const Case cases[] = {{"a test vehicle", Unit::kVehicle, 1},
                          {"infantry", Unit::kInfantry, 0},
                          {"a fortification", Unit::kFortification, 0},
                          {"an aircraft", Unit::kAircraft, 0}};
    for (const Case& c : cases) {
        auto* unit = new TestUnit(c.kind);
        EXPECT_EQ(Unit::VehiclesAlive(), before + c.counted) << c.what;
        delete unit;
        EXPECT_EQ(Unit::VehiclesAlive(), before) << c.what;
    }
    // The kind classes themselves.
    auto* vehicle = new VehicleUnit();
    auto* infantry = new InfantryUnit();
    EXPECT_EQ(Unit::VehiclesAlive(), before + 1);
    delete infantry;
    EXPECT_EQ(Unit::VehiclesAlive(), before + 1);
    delete vehicle;
    EXPECT_EQ(Unit::VehiclesAlive(), before);
}

TEST(ScreeningVehicleCount, TheSearchAnswersAsThePlainScanAsUnitsComeAndGo)
{
    const int32_t before = Unit::VehiclesAlive();
    BattleFixture f;
    Battle& battle = *f.battle;
    // Men alone, one of them on the line: nothing screens.
    f.Add(Unit::kInfantry, 1, 40, 30);
    f.Add(Unit::kInfantry, 0, 20, 15);
    EXPECT_EQ(ScreensFound(battle), 0u);

    // A vehicle joins on the line, and one far from it.
    TestUnit* near = f.Add(Unit::kVehicle, 1, 40 - 15.0f, 30 + 20.0f);
    f.Add(Unit::kVehicle, 0, 300, 300);
    EXPECT_EQ(Unit::VehiclesAlive(), before + 2);
    EXPECT_EQ(ScreensFound(battle), 1u);

    // Out of the battle for now, then back.
    near->active = 0;
    EXPECT_EQ(ScreensFound(battle), 0u);
    near->active = 1;
    EXPECT_EQ(ScreensFound(battle), 1u);

    // Taken out of the list but kept (as a merge or a withdrawal keeps it): still counted, and
    // the search, which then reads the list, finds nothing.
    battle.UnitList().Remove(near, false);
    EXPECT_EQ(Unit::VehiclesAlive(), before + 2);
    EXPECT_EQ(ScreensFound(battle), 0u);
    delete near;
    EXPECT_EQ(Unit::VehiclesAlive(), before + 1);

    // Two new vehicles on the line.
    f.Add(Unit::kVehicle, 0, 40 + 15.0f, 30 - 20.0f);
    f.Add(Unit::kVehicle, 1, 60, 45);
    EXPECT_EQ(Unit::VehiclesAlive(), before + 3);
    EXPECT_EQ(ScreensFound(battle), 2u);

    // Every vehicle deleted from the list: the count falls back and the search skips the list.
    for (int i = battle.UnitList().Count() - 1; i >= 0; --i) {
        auto* unit = static_cast<Unit*>(battle.UnitList().GetAt(i));
        if (unit->kind == Unit::kVehicle)
            battle.UnitList().Remove(unit, true);
    }
    EXPECT_EQ(Unit::VehiclesAlive(), before);
    EXPECT_EQ(ScreensFound(battle), 0u);
}
