#include <cstring>

#include "InfantryFixture.h"

namespace {

class InfantryNamesTest : public InfantryFixture {
  protected:
    // An enemy of the viewer (side byte 0) seen at the level.
    InfantryUnit* Enemy(int level)
    {
        InfantryUnit* unit = Make(kTestType, kUsForce);
        unit->spottedLevel = level;
        return unit;
    }
    static constexpr uint32_t kRifle = 1;
};

TEST_F(InfantryNamesTest, ContactsKnownInPartReadByWhatCanBeMadeOut)
{
    struct Case {
        const char* what;
        int level;
        int category;
        int hqLevel;
        int weaponKind; // -1 no main weapon
        uint32_t armClass;
        const char* name;
    };
    const Case cases[] = {
        {"squad", 3, 1, 0, -1, 1, "Infantry Squad?"},
        {"headquarters", 3, 0, 1, -1, 1, "Infantry Squad?"},
        {"mortar", 3, 0, 0, 4, 1, "Mortar?"},
        {"machine-gun team", 3, 0, 0, -1, 3, "Machine Gun?"},
        {"rifle team", 3, 0, 0, -1, 1, "Crew?"},
        {"light gun", 3, 0, 0, 2, 1, "Light Gun?"},
        {"flame", 3, 0, 0, 6, 1, "Flamethrower?"},
        {"antitank rifle", 3, 0, 0, 9, 1, "Antitank Team?"},
        {"kind 7 by its arms", 3, 0, 0, 7, 3, "Machine Gun?"},
        {"armed at level 2", 2, 0, 0, 2, 1, "Gun?"},
        {"unarmed at level 2", 2, 0, 0, -1, 1, "Infantry?"},
        {"unarmed heard", 1, 0, 0, -1, 1, "Infantry sounds?"},
        {"gun heard", 0, 0, 0, 3, 1, "Gun sounds?"},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(4, kRifle);
        row.category = static_cast<uint8_t>(c.category);
        row.hqLevel = static_cast<uint8_t>(c.hqLevel);
        gSmallArmTable.FindMutable(kRifle)->armClass = c.armClass;
        if (c.weaponKind >= 0) {
            MakeWeapon(static_cast<uint32_t>(c.weaponKind), 5, 37.0f);
            row.weapon = kTestWeapon;
        }
        InfantryUnit* unit = Enemy(c.level);
        EXPECT_EQ(Name(*unit, true), c.name) << c.what;
    }
}

TEST_F(InfantryNamesTest, FullyIdentifiedNamesAndTheirSuffixes)
{
    InfantryTypeRecord& row = MakeTeam(9);
    row.category = 1;
    std::strcpy(row.shortName, "Short squad 14");
    InfantryUnit* squad = Enemy(4);
    EXPECT_EQ(Name(*squad, true), "Test team Squad");
    EXPECT_EQ(Name(*squad, false), "Short squad 14");

    std::strcpy(TestType().shortName, "Rifle sqd 13c");
    EXPECT_EQ(Name(*squad, false), "Rifle sqd 13c Sqd");
    squad->splitPartner = squad;
    EXPECT_EQ(Name(*squad, false), "Rifle sqd 13c");
    EXPECT_EQ(Name(*squad, true), "Test team Team");
    squad->splitPartner = nullptr;
    // A type whose name already ends in the suffix does not get it twice.
    std::strcpy(TestType().shortName, "Rifle Sqd");
    std::strcpy(TestType().name, "Rifle Squad");
    EXPECT_EQ(Name(*squad, false), "Rifle Sqd");
    EXPECT_EQ(Name(*squad, true), "Rifle Squad");
}

TEST_F(InfantryNamesTest, AnEnemySpotterIsNamedByItsRoleTheViewersOwnByItsType)
{
    InfantryTypeRecord& row = MakeTeam(2);
    MakeWeapon(5);
    row.weapon = kTestWeapon;
    InfantryUnit* enemy = Enemy(4);
    EXPECT_EQ(Name(*enemy, true), "Artillery Spotter");
    EXPECT_EQ(Name(*enemy, false), "Arty Spotter");
    InfantryUnit* own = Make(kTestType, kGermanForce);
    EXPECT_EQ(Name(*own, true), "Test team");
}

TEST_F(InfantryNamesTest, PoorlyIdentifiedUnitsShowAsTheGenericTypeOfNationAndYear)
{
    battle_->date = 4306;
    InfantryTypeRecord& row = MakeTeam(5);
    MakeWeapon(2);
    row.weapon = kTestWeapon;
    InfantryUnit* gun = Enemy(2);
    EXPECT_EQ(gun->GetApparentTypeIndex(1), 98);
    EXPECT_EQ(gun->GetApparentTypeIndex(0), kTestType);
    gun->spottedLevel = 3;
    EXPECT_EQ(gun->GetApparentTypeIndex(1), kTestType);

    MakeTeam(5);
    InfantryUnit* team = Enemy(2);
    EXPECT_EQ(team->GetApparentTypeIndex(1), 15);
    battle_->date = 4012;
    EXPECT_EQ(team->GetApparentTypeIndex(1), 11);
    battle_->date = 4701;
    EXPECT_EQ(team->GetApparentTypeIndex(1), 16);
}

TEST_F(InfantryNamesTest, WeaponQueriesOfTheMarkerAndMounts)
{
    InfantryTypeRecord& row = MakeTeam(3, 1);
    gSmallArmTable.FindMutable(1)->armClass = 3;
    InfantryUnit* team = Make(kTestType);
    EXPECT_EQ(team->GetMarkerClass(), 10);
    EXPECT_TRUE(team->HasAnyWeaponMount(1));
    EXPECT_FALSE(team->HasAnyWeaponMount(0));
    EXPECT_TRUE(team->IsUnarmed());
    int32_t weapon = 0;
    int32_t kind = -1;
    EXPECT_EQ(team->GetWeapon(&weapon, &kind, 0), 3);
    EXPECT_EQ(weapon, kNoWeapon);

    MakeWeapon(3);
    row.weapon = kTestWeapon;
    EXPECT_EQ(team->GetMarkerClass(), 2);
    EXPECT_TRUE(team->IsArmed());
    EXPECT_FALSE(team->IsUnarmed());
    EXPECT_EQ(team->GetWeapon(&weapon, &kind, 0), 0);
    EXPECT_EQ(weapon, kTestWeapon);
    EXPECT_EQ(kind, 3);
    team->kindOrderFlag = 1;
    team->GetWeapon(&weapon, &kind, 0);
    EXPECT_EQ(weapon, 200);
    EXPECT_EQ(kind, 1);
}

} // namespace
