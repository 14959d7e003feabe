/*
 * Checks how a unit's quality, kind, weapon and force change a value passed through
 * ScaleByQualityAndNation. Each test feeds in 10.0, so an expected result reads directly as ten
 * times the combined factor. The fixture puts a two-entry force table in place around every test,
 * and units pick their entry through forceIndex.
 */
#include <cmath>
#include <memory>

#include "units/ForceTableForTest.h"
#include "units/UnitRulesFixture.h"

// Force 0 belongs to a nation without the national bonus, force 1 to one with it.
class QualityAndNationScaleTest : public UnitRulesTest {
  protected:
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        forces_ = std::make_unique<ForceTableForTest>(std::vector<uint32_t>{2, 0});
    }
    void TearDown() override
    {
        // The table goes before the base fixture is torn down, the reverse of the order in SetUp.
        forces_.reset();
        UnitRulesTest::TearDown();
    }
    TestUnit* Make(int32_t kind, int32_t quality, bool armed, uint8_t side = 1)
    {
        TestUnit* unit = Add(kind, side, 50, 50);
        unit->quality = quality;
        unit->hasWeapon = armed;
        return unit;
    }
    std::unique_ptr<ForceTableForTest> forces_;
};

TEST_F(QualityAndNationScaleTest, QualityBendsByKind)
{
    // Quality 2 is neutral and each level moves the base factor by 0.1, so quality 0 gives 0.8 and
    // quality 4 gives 1.2. An exponent of 1.45 widens the distance from 1 and 0.6 narrows it: at
    // quality 0, unarmed infantry gets about 7.24, an armed spotter about 8.75, and plain armed
    // infantry exactly 8.
    struct Case {
        int32_t kind;
        int32_t quality;
        bool armed;
        bool spotter;
        float expected;
    } cases[] = {
        {Unit::kInfantry, 2, true, false, 10.0f},
        {Unit::kInfantry, 0, true, false, 8.0f},
        {Unit::kInfantry, 0, false, false, 10.0f * std::pow(0.8f, 1.45f)},
        {Unit::kInfantry, 0, true, true, 10.0f * std::pow(0.8f, 0.6f)},
        {Unit::kVehicle, 0, true, false, 10.0f * std::pow(0.8f, 0.6f)},
        {Unit::kAircraft, 1, true, false, 10.0f * std::pow(0.9f, 0.6f)},
        {Unit::kFortification, 0, true, false, 8.0f},
        {Unit::kInfantry, 3, true, false, 10.0f * std::pow(1.1f, 1.45f)},
        {Unit::kVehicle, 4, true, false, 10.0f * std::pow(1.2f, 1.45f)},
    };
    for (const Case& c : cases) {
        TestUnit* unit = Make(c.kind, c.quality, c.armed);
        unit->artillerySpotter = c.spotter;
        EXPECT_FLOAT_EQ(unit->ScaleByQualityAndNation(10.0f), c.expected)
            << c.kind << " " << c.quality << " " << c.armed << " " << c.spotter;
    }
}

TEST_F(QualityAndNationScaleTest, ABetterUnitNeverScalesLess)
{
    for (int32_t kind = 0; kind < 4; ++kind)
        for (bool armed : {false, true}) {
            float previous = 0.0f;
            for (int32_t quality = 0; quality <= 8; ++quality) {
                const float value = Make(kind, quality, armed)->ScaleByQualityAndNation(10.0f);
                // Equal neighbours pass, so a level may add nothing but may not lower the result.
                EXPECT_GE(value, previous) << kind << " " << armed << " " << quality;
                previous = value;
            }
        }
}

TEST_F(QualityAndNationScaleTest, NationAndSideHabits)
{
    // Quality 2 contributes a factor of 1, which leaves the 4 percent national bonus as the only
    // change.
    TestUnit* squad = Make(Unit::kInfantry, 2, true);
    squad->forceIndex = 1;
    EXPECT_FLOAT_EQ(squad->ScaleByQualityAndNation(10.0f), 10.4f);
    for (int32_t kind : {Unit::kFortification, Unit::kAircraft}) {
        TestUnit* unit = Make(kind, 2, true);
        unit->forceIndex = 1;
        EXPECT_FLOAT_EQ(unit->ScaleByQualityAndNation(10.0f), 10.0f) << kind;
    }

    // Side byte 0 with a weapon of kind 2 or 3 scales down; other kinds and side 1 do not.
    const int32_t weapon = 10;
    for (uint32_t weaponKind : {1u, 2u, 3u, 4u})
        for (uint8_t side : {0, 1}) {
            // This changes the shared table entry, so the kind must be set before the unit is
            // scaled.
            gWeaponTable.FindMutable(weapon)->kind = weaponKind;
            TestUnit* unit = Make(Unit::kInfantry, 2, true, side);
            unit->weapon = weapon;
            const bool lowered = side == 0 && (weaponKind == 2 || weaponKind == 3);
            EXPECT_FLOAT_EQ(unit->ScaleByQualityAndNation(10.0f), lowered ? 9.0f : 10.0f)
                << weaponKind << " " << int(side);
        }
}
