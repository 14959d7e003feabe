#include <gtest/gtest.h>

#include "SoldierFixture.h"
#include "map/LabelAtPoint.h"

namespace {

class InfantryStatusText : public SoldierFixture {
  protected:
    static constexpr int kWeaponType = 702;
    // Weapon 4 is a gun the fire rules treat as the main weapon; weapon 30 of kind 5 calls in
    // artillery. German units are the local player's here.
    InfantryUnit* Armed(uint32_t weapon, int16_t load, int force = kGermanForce)
    {
        InfantryTypeRecord& t = MakeType(0, weapon, kWeaponType);
        t.load = load;
        InfantryUnit* unit = Add(kWeaponType, 200.0f, 200.0f, 0.0f, force);
        for (uint16_t& a : unit->ammunition)
            a = 0;
        unit->stress = 0.0f;
        unit->aimTime = 0.0f;
        return unit;
    }
    // The label the unit asks for, or "none" when it asks for none.
    std::string Label(InfantryUnit& unit)
    {
        const int before = gLabelAtPoint.count;
        unit.AppendStatusText();
        if (gLabelAtPoint.count == before)
            return "none";
        return gLabelAtPoint.line1 + "/" + std::to_string(gLabelAtPoint.style1) + "|" + gLabelAtPoint.line2 +
               "/" + std::to_string(gLabelAtPoint.style2);
    }
};

TEST_F(InfantryStatusText, AmmunitionMoraleAndJam)
{
    InfantryUnit* unit = Armed(4, 10);
    unit->ammunition[0] = 1;
    unit->ammunition[4] = 1;
    EXPECT_EQ(Label(*unit), "/0|Low Ammo/2") << "10 / 4 = 2";
    unit->ammunition[1] = 1;
    EXPECT_EQ(Label(*unit), "/0|/0");
    unit->stress = 40.0f;
    EXPECT_EQ(unit->GetMoraleState(), 2);
    EXPECT_EQ(Label(*unit), "/0|/0") << "morale 2 with ammunition: two empty lines";
    unit->stress = 100.0f;
    EXPECT_EQ(Label(*unit), "Pinned/1|/0");
    unit->stress = 60.0f;
    EXPECT_EQ(Label(*unit), "Shaken/2|/0");
    unit->stress = 900.0f;
    unit->aimTime = 99.0f;
    EXPECT_EQ(Label(*unit), "Routed/0|Jam/1");
    unit->aimTime = 98.5f;
    for (uint16_t& a : unit->ammunition)
        a = 0;
    EXPECT_EQ(Label(*unit), "Routed/0|Out of Ammo/0");

    // Without a main weapon an empty pouch is only low.
    InfantryUnit* rifles = Armed(221, 10);
    EXPECT_EQ(Label(*rifles), "/0|Low Ammo/1");

    // A spotter's timer of 99 is no jam.
    InfantryUnit* spotter = Armed(30, 10);
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    spotter->aimTime = 99.0f;
    spotter->ammunition[0] = 9;
    EXPECT_EQ(Label(*spotter).find("Jam"), std::string::npos);
}

TEST_F(InfantryStatusText, EnemiesByFogOfWar)
{
    InfantryUnit* enemy = Armed(4, 10, kUsForce);
    ASSERT_FALSE(enemy->IsLocalPlayers());
    enemy->ammunition[0] = 9;
    enemy->stress = 100.0f;
    game_->SetFogOfWar(1);
    EXPECT_EQ(Label(*enemy), "Pinned/1|/0");
    game_->SetFogOfWar(2);
    EXPECT_EQ(Label(*enemy), "none");
    game_->SetFogOfWar(3);
    EXPECT_EQ(Label(*enemy), "none");
}

TEST_F(InfantryStatusText, AGoneGunItsFate)
{
    // Weapon 6 is an infantry gun (kind 3), which keeps the unit armed; weapon 4 is an antitank
    // gun (kind 1), which the armed test does not count.
    struct Case {
        uint32_t weapon;
        bool armed;
        const char* label;
    };
    const Case cases[] = {{6, true, "Knocked out/0|/0"}, {4, false, "Eliminated/0|/0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        InfantryTypeRecord& t = MakeType(9, c.weapon, kWeaponType);
        t.category = 0;
        InfantryUnit* gun = Add(kWeaponType, 200.0f, 200.0f, 0.0f);
        gun->ammunition[0] = 20;
        gun->active = 0;
        gun->weaponKnockedOut = 1;
        EXPECT_EQ(gun->IsArmed(), c.armed);
        EXPECT_FALSE(gun->IsWaitingOffMap());
        EXPECT_EQ(Label(*gun), c.label);
        gun->weaponKnockedOut = 0;
        if (gun->IsWaitingOffMap()) {
            EXPECT_EQ(Label(*gun), "Abandoned/0|/0");
        }
        // An enemy gun seen no better than status 1 has no label.
        ASSERT_FALSE(gun->IsLocalPlayers());
        gun->spottedLevel = 1;
        EXPECT_EQ(Label(*gun), "none");
    }
}

} // namespace
