#include <gtest/gtest.h>

#include "framework/PString.h"
#include "shell/Game.h"
#include "tests/units/WeaponRulesFixture.h"
#include "units/TestUnit.h"
#include "units/weapons/WeaponTexts.h"

namespace {

using UnitApparentPositionTest = WeaponRulesTest;

TEST_F(UnitApparentPositionTest, TheEnemySeesWhereContactWasLost)
{
    TestUnit unit;
    unit.side = SideByte(1); // the player of side 0
    unit.spottedLevel = 3;
    unit.x = 100;
    unit.y = 200;
    unit.contactLost = 1;
    unit.lastKnownX = 40;
    unit.lastKnownY = 50;
    float px = 0, py = 0;
    // Side 1 is the enemy: it sees the last-known place.
    EXPECT_TRUE(unit.GetApparentPositionFor(false, &px, &py, nullptr));
    EXPECT_EQ(px, 40);
    EXPECT_EQ(py, 50);
    // Its own side sees it where it is.
    EXPECT_FALSE(unit.GetApparentPositionFor(true, &px, &py, nullptr));
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 200);
    // Found again: the stored place is no longer shown.
    unit.refound = 1;
    EXPECT_FALSE(unit.GetApparentPositionFor(false, &px, &py, nullptr));
    EXPECT_EQ(px, 100);
}

TEST_F(UnitApparentPositionTest, SpeedClassWords)
{
    struct Case {
        uint32_t speedClass;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "Immobile"}, Case{2, "Slow"}, Case{3, "Medium"}, Case{4, "Fast"}, Case{7, "Medium"}}) {
        gInfantryTypeTable.FindMutable(0)->speedClass = c.speedClass;
        TestUnit unit;
        unit.typeIndex = 0;
        PString63 text;
        text.AssignCString("Speed: ");
        SpeedClassText(unit, text);
        EXPECT_EQ(std::string(text.CString()), std::string("Speed: ") + c.text);
    }
    // A light piece that its crew can still move a little.
    class Manhandled : public TestUnit {
      public:
        int32_t GetSpeedClass() override { return 1; }
    } piece;
    gInfantryTypeTable.FindMutable(0)->speedClass = 1;
    gInfantryTypeTable.FindMutable(0)->sizeClass = 8;
    PString63 text;
    SpeedClassText(piece, text);
    EXPECT_STREQ(text.CString(), "Very Slow");
    gInfantryTypeTable.FindMutable(0)->sizeClass = 9;
    text.Clear();
    SpeedClassText(piece, text);
    EXPECT_STREQ(text.CString(), "Immobile");
}

} // namespace
