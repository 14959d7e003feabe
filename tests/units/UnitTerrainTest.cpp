/*
 * Checks which terrain a unit is taken to stand on, how that terrain is put into words and an
 * icon, and how bridges affect movement and elevation. Tests paint type numbers onto a small map,
 * set the unit's place and its height above ground, and ask. A negative height means under a
 * bridge, so the same spot can give two answers. The map object is not handed to the unit or to
 * the description function, so it has to exist before they are asked.
 */
#include <gtest/gtest.h>

#include <string>

#include "map/MapStructure.h"
#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"
#include "units/movement/TerrainDescription.h"

namespace {

std::string Describe(const TestUnit& unit, int32_t* icon = nullptr)
{
    PString63 text;
    unit.TerrainDescriptionText(text, icon);
    return text.CString();
}

TEST(UnitTerrainTest, UnderABridgeTheUnitMeetsWaterIceOrRoad)
{
    BattleMap field;
    field.SetType(30.0f, 30.0f, 52);
    field.SetType(70.0f, 70.0f, 54);
    TestUnit unit;
    unit.heightAboveGround = -1.0f;
    unit.x = unit.y = 30.0f;
    // Under type 52 the unit meets 37, which is water, and after settingB becomes 4 it meets 40
    // instead. Under type 54 it meets 14, road. At height 0 the bridge type itself comes back.
    EXPECT_EQ(unit.GetTerrainType(), 37);
    field.battle.settingB = 4;
    EXPECT_EQ(unit.GetTerrainType(), 40);
    unit.x = unit.y = 70.0f;
    EXPECT_EQ(unit.GetTerrainType(), 14);
    unit.heightAboveGround = 0.0f;
    EXPECT_EQ(unit.GetTerrainType(), 54);
}

TEST(UnitTerrainTest, BuildingFloorsAreDescribedByHeight)
{
    BattleMap field;
    field.SetType(30.0f, 30.0f, 48);
    TestUnit unit;
    unit.x = unit.y = 30.0f;
    // Starts at -1, a value neither answer uses, so an icon that was not written would show.
    int32_t icon = -1;
    unit.heightAboveGround = 1.0f;
    EXPECT_EQ(Describe(unit, &icon), "top floor");
    EXPECT_EQ(icon, 21);
    // At 1.0 the words are those of the top floor; at 0.5 the building's own name and icon are
    // used.
    unit.heightAboveGround = 0.5f;
    EXPECT_EQ(Describe(unit, &icon), "light building");
    EXPECT_EQ(icon, 17);
}

TEST(UnitTerrainTest, DamagedFactoryIsMarked)
{
    BattleMap field;
    field.SetCellType(50.0f, 50.0f, 46);
    auto* factory = new MapStructure(&field.map());
    factory->kind = 46;
    factory->cellX = factory->cellY = 2;
    // At 0.8 of its strength the factory gets two marks and at 0.5 one. It has to lie in the cell
    // of the point asked about, 50, 50.
    factory->damage = 0.8f * factory->Strength();
    field.map().Structures()->Append(factory);
    PString63 text;
    TerrainDescriptionText(text, 46, 50.0f, 50.0f, false, nullptr);
    EXPECT_STREQ(text.CString(), "factory**");
    // The list holds this same object, so changing it here is enough and it need not be added
    // again.
    factory->damage = 0.5f * factory->Strength();
    text.AssignCString("");
    TerrainDescriptionText(text, 46, 50.0f, 50.0f, false, nullptr);
    EXPECT_STREQ(text.CString(), "factory*");
}

TEST(UnitTerrainTest, DescriptionsAndIcons)
{
    BattleMap field;
    struct Case {
        int type;
        const char* text;
        int icon;
    };
    const Case cases[] = {{0, "open ground", 0},   {6, "crater", 23},  {8, "trench", 23},
                          {11, "barbed wire", 19}, {14, "road", 20},   {33, "wheatfield slope", 5},
                          {37, "water", 11},       {53, "bridge", 22}, {60, "wrecked bridge", 22},
                          {16, "", 5516}};
    for (const Case& c : cases) {
        PString63 text;
        int32_t icon = -1;
        TerrainDescriptionText(text, c.type, 10.0f, 10.0f, false, &icon);
        EXPECT_STREQ(text.CString(), c.text) << c.type;
        EXPECT_EQ(icon, c.icon) << c.type;
    }
    // Entrenchment is a setting of the whole map: type 6, a crater in the table above, now reads
    // as a foxhole.
    field.map().SetEntrenched(true);
    PString63 text;
    TerrainDescriptionText(text, 6, 10.0f, 10.0f, false, nullptr);
    EXPECT_STREQ(text.CString(), "foxhole");
}

TEST(UnitTerrainTest, LeavingABridgeDeckIsClosed)
{
    BattleMap field;
    field.SetType(30.0f, 30.0f, 52);
    TestUnit unit;
    unit.x = unit.y = 30.0f;
    // From the deck, a step to type 0 is closed with factor 0, while a step to bridge type 53
    // keeps the given 2.0. Under the bridge it turns round: type 0 is open and 57 is closed.
    EXPECT_EQ(unit.BridgeTransitionFactor(2.0f, 0, nullptr), 0.0f);
    EXPECT_EQ(unit.BridgeTransitionFactor(2.0f, 53, nullptr), 2.0f);
    unit.heightAboveGround = -1.0f;
    EXPECT_EQ(unit.BridgeTransitionFactor(2.0f, 57, nullptr), 0.0f);
    // Starts at 5 so that the 0 written by the open step can be told from an untouched value. The
    // earlier calls show that null is accepted here.
    float flag = 5.0f;
    EXPECT_EQ(unit.BridgeTransitionFactor(2.0f, 0, &flag), 2.0f);
    EXPECT_EQ(flag, 0.0f);
}
} // namespace

TEST(UnitTerrainTest, UnderABridgeTheElevationLiesSixOrTwelveHeightStepsDown)
{
    // Below ground (under a bridge) over types 51 and 52 the unit stands 6 height steps under the
    // ground height, over 53 and 54 12 steps; elsewhere, or on the ground, at the ground height.
    struct Case {
        int type;
        float above;
        float steps;
    };
    const Case cases[] = {{51, -1.0f, 6.0f},  {52, -1.0f, 6.0f}, {53, -1.0f, 12.0f},
                          {54, -1.0f, 12.0f}, {50, -1.0f, 0.0f}, {52, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // A new map for each case, so the type painted by the one before is gone.
        BattleMap field;
        field.SetType(30.0f, 30.0f, c.type);
        TestUnit unit;
        unit.x = unit.y = 30.0f;
        unit.heightAboveGround = c.above;
        const float ground = static_cast<float>(field.map().GroundHeight(30.0f, 30.0f));
        EXPECT_FLOAT_EQ(unit.GetElevation(), ground - c.steps * field.map().HeightUnit())
            << c.type << " " << c.above;
    }
}
