#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "units/ForceTableForTest.h"
#include "units/TestUnit.h"

TEST(UnitPictures, LoadedOncePerNumberIntoItsSlots)
{
    Battlefield map;
    EXPECT_FALSE(map.LoadUnitPictures(3)) << "no application to load with";
    EXPECT_EQ(map.UnitPicture(3), nullptr);

    Application application;
    gApplication = &application;
    ASSERT_TRUE(map.LoadUnitPictures(3));
    PictureResource* picture = map.UnitPicture(3);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(map.FlagPicture(3), nullptr);
    EXPECT_EQ(picture->Number(), 403u);
    EXPECT_EQ(map.FlagPicture(3)->Number(), 443u);
    EXPECT_TRUE(map.LoadUnitPictures(3));
    EXPECT_EQ(map.UnitPicture(3), picture);

    for (int32_t bad : {-1, Battlefield::kUnitPictureSlots}) {
        EXPECT_FALSE(map.LoadUnitPictures(bad));
        EXPECT_EQ(map.UnitPicture(bad), nullptr);
        EXPECT_EQ(map.FlagPicture(bad), nullptr);
    }
    map.FreeUnitPictures();
    EXPECT_EQ(map.UnitPicture(3), nullptr);
    gApplication = nullptr;
}

TEST(UnitPictures, SettingUpAUnitLoadsItsNationsPictures)
{
    ForceTableForTest forces({7, 2});
    Application application;
    gApplication = &application;
    Battle battle;
    battle.SetBattlefield(BuildMap(4, 4, CellSource()).release());
    gBattle = &battle;
    for (int32_t kind : {Unit::kInfantry, Unit::kAircraft}) {
        TestUnit unit(kind);
        unit.forceIndex = kind == Unit::kInfantry ? 0 : 1;
        unit.InitialiseForType();
    }
    EXPECT_NE(battle.GetBattlefield()->UnitPicture(7), nullptr);
    EXPECT_NE(battle.GetBattlefield()->UnitPicture(2), nullptr) << "every kind loads its pictures";
    EXPECT_EQ(battle.GetBattlefield()->UnitPicture(0), nullptr);
    gBattle = nullptr;
    gApplication = nullptr;
}
