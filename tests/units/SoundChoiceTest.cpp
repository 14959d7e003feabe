/*
 * Checks how explosions are sorted into a size class and a loud flag, by round mass or by weapon
 * number, and which sound numbers and voice counts the lookups return. The explosion tests use the
 * weapon rules fixture; the lookup test runs without it.
 */
#include "units/sound/SoundChoice.h"

#include "framework/Random.h"
#include "tests/units/WeaponRulesFixture.h"

namespace {

using SoundChoiceTest = WeaponRulesTest;

TEST_F(SoundChoiceTest, BurstSizeByRoundMass)
{
    MakeTables(222, 4);
    SetRound(1, 0, 4101, 4512, 3.9f);
    SetRound(2, 0, 4101, 4512, 130.0f);
    SetRound(3, 0, 4101, 4512, 1.7f);
    // Each pair ties a weapon and round kind to one of the rounds above, so weapon 11 with round
    // kind 0 reaches the 130.0 mass and expects class 4.
    SetPair(10, 0, 1, 300.0f);
    SetPair(11, 0, 2, 300.0f);
    SetPair(12, 0, 3, 300.0f);
    int32_t sizeClass = -1;
    bool loud = false;
    ASSERT_TRUE(ExplosionSoundClass(10, 0, sizeClass, loud));
    EXPECT_EQ(sizeClass, 0);
    EXPECT_TRUE(loud);
    ASSERT_TRUE(ExplosionSoundClass(11, 0, sizeClass, loud));
    EXPECT_EQ(sizeClass, 4);
    EXPECT_TRUE(loud);
    ASSERT_TRUE(ExplosionSoundClass(12, 0, sizeClass, loud));
    EXPECT_EQ(sizeClass, 0);
    // Same class as the 3.9 round but not loud: size and loudness are judged apart, and the 1.7
    // mass falls short for loudness.
    EXPECT_FALSE(loud);
    // Armour-piercing shot and smoke burst small whatever their mass.
    ASSERT_TRUE(ExplosionSoundClass(11, 1, sizeClass, loud));
    EXPECT_EQ(sizeClass, 0);
}

TEST_F(SoundChoiceTest, NamedWeapons)
{
    int32_t sizeClass = -1;
    bool loud = true;
    // False means the weapon has no explosion class, so the two outputs are not looked at.
    EXPECT_FALSE(ExplosionSoundClass(200, 0, sizeClass, loud));
    ASSERT_TRUE(ExplosionSoundClass(195, 3, sizeClass, loud));
    EXPECT_EQ(sizeClass, 2);
    EXPECT_FALSE(loud);
    ASSERT_TRUE(ExplosionSoundClass(kNoWeapon, 0, sizeClass, loud));
    EXPECT_EQ(sizeClass, 2);
    EXPECT_TRUE(loud);
    // The antitank rifle's round makes no burst worth hearing.
    ASSERT_TRUE(ExplosionSoundClass(185, 1, sizeClass, loud));
    EXPECT_EQ(sizeClass, 0);
    EXPECT_FALSE(loud);
}

TEST(SoundChoiceTableTest, ReportsAndVoices)
{
    SeedRandom(4);
    // Kinds 3 and 4 draw from a range, both ends included, so they are asked repeatedly; kind 0
    // must give 398 each time.
    for (int i = 0; i < 50; ++i) {
        const int32_t mg = SmallArmReportSound(3);
        EXPECT_GE(mg, 380);
        EXPECT_LE(mg, 383);
        EXPECT_EQ(SmallArmReportSound(0), 398);
        const int32_t other = SmallArmReportSound(4);
        EXPECT_GE(other, 401);
        EXPECT_LE(other, 405);
    }
    // The count depends on both arguments: 44 has no variants for 0 but two for 5.
    EXPECT_EQ(VoiceVariants(0, 18), 6);
    EXPECT_EQ(VoiceVariants(0, 44), 0);
    EXPECT_EQ(VoiceVariants(5, 44), 2);
    EXPECT_EQ(VoiceVariants(5, 20), 5);
    EXPECT_EQ(VoiceVariants(3, 18), 0);
    EXPECT_EQ(VoiceVariants(0, 45), 0);
}

} // namespace
