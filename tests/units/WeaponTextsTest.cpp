#include "units/weapons/WeaponTexts.h"

#include <string>

#include "framework/PString.h"
#include "tests/units/WeaponRulesFixture.h"

namespace {

using WeaponTextsTest = WeaponRulesTest;

std::string DateText(int32_t date, bool longForm)
{
    PString63 text;
    text.AssignCString("old");
    ScenarioDateText(text, date, longForm);
    return text.CString();
}

std::string Duration(int32_t seconds)
{
    PString63 text;
    text.AssignCString("Delay: ");
    DurationText(text, seconds);
    return text.CString();
}

TEST(WeaponTextTest, DatesInBothForms)
{
    EXPECT_EQ(DateText(4306, true), "June 1943");
    EXPECT_EQ(DateText(4306, false), "June 43");
    EXPECT_EQ(DateText(4112, true), "December 1941");
    EXPECT_EQ(DateText(4501, false), "January 45");
}

TEST(WeaponTextTest, DurationsInSecondsThenRoundedMinutes)
{
    EXPECT_EQ(Duration(59), "Delay: 59 sec");
    EXPECT_EQ(Duration(60), "Delay: 1 min");
    EXPECT_EQ(Duration(89), "Delay: 1 min");
    EXPECT_EQ(Duration(90), "Delay: 2 min");
    EXPECT_EQ(Duration(0), "Delay: 0 sec");
}

TEST_F(WeaponTextsTest, GunDescriptions)
{
    MakeTables(4, 2);
    Weapon(1).barrels = 2;
    Weapon(1).calibre = 20.0f;
    Weapon(1).barrelLength = 65.0f;
    Weapon(2).calibre = 75.0f;
    Weapon(2).barrelLength = 48.0f;
    Weapon(3).calibre = 7.92f;
    auto gun = [](int w, bool shortForm) {
        PString63 text;
        GunDescriptionText(text, w, shortForm);
        return std::string(text.CString());
    };
    EXPECT_EQ(gun(1, false), "2 x 20mm L/65");
    EXPECT_EQ(gun(1, true), "2x20mm L/65");
    EXPECT_EQ(gun(2, false), "75mm L/48");
    EXPECT_EQ(gun(3, false), "7.9mm");
}

TEST_F(WeaponTextsTest, GunsOfOurData)
{
    PString63 text;
    GunDescriptionText(text, 21, false);
    EXPECT_STREQ(text.CString(), "76.2mm L/55");
}

} // namespace
