#include <cstring>

#include "InfantryFixture.h"

namespace {

class InfantryPicturesTest : public InfantryFixture {
  protected:
    // Numbers every uniform entry of the period row apart: piece k of entry e is 10 e + k.
    static void NumberTheGrid(int32_t period)
    {
        auto* row = reinterpret_cast<uint8_t*>(gUnitPeriodTable.FindMutable(period));
        for (int entry = 0; entry < 12; ++entry)
            for (int piece = 0; piece < 6; ++piece) {
                const int16_t n = static_cast<int16_t>(10 * entry + piece);
                std::memcpy(row + 36 + 16 * entry + 2 * piece, &n, sizeof n);
            }
    }
};

TEST_F(InfantryPicturesTest, TheUniformFollowsTheLookTheDateStepAndTheSnow)
{
    struct Case {
        const char* what;
        uint8_t squad;
        int8_t hqLevel;
        int32_t date;
        int32_t ground;
        int32_t look;
        int32_t step;
        uint32_t base;
    };
    for (const Case& c : {
             Case{"squad before the first date", 1, 0, 4301, 0, 0, 0, 9000},
             Case{"squad between the dates", 1, 0, 4312, 0, 0, 1, 9000},
             Case{"team after both dates", 0, 0, 4501, 2, 1, 2, 9000},
             Case{"company headquarters in snow", 0, 1, 4406, 7, 2, 1, 59000},
             Case{"battalion headquarters", 0, 2, 4406, 0, 3, 1, 9000},
         }) {
        SCOPED_TRACE(c.what);
        battle_->date = c.date;
        battle_->SetGroundCondition(c.ground);
        InfantryTypeRecord& row = MakeTeam(6);
        row.category = c.squad;
        row.hqLevel = static_cast<uint8_t>(c.hqLevel);
        InfantryUnit* unit = Make(kTestType);
        // The period's first two dates decide the step: set them where the cases expect.
        auto* period = gUnitPeriodTable.FindMutable(unit->periodIndex);
        period->date[0] = 4306;
        period->date[1] = 4406;
        NumberTheGrid(unit->periodIndex);
        const int32_t forcePeriod = static_cast<int32_t>(gForceTable.Row(unit->forceIndex).period);
        NumberTheGrid(forcePeriod);
        gUnitPeriodTable.FindMutable(forcePeriod)->date[0] = 4306;
        gUnitPeriodTable.FindMutable(forcePeriod)->date[1] = 4406;
        unit->InitialiseForType();
        EXPECT_EQ(unit->UniformLook(), c.look);
        for (int piece = 0; piece < 6; ++piece) {
            EXPECT_EQ(unit->uniformNumbers[0][piece],
                      static_cast<int32_t>(c.base) + 10 * (4 * c.step + c.look) + piece);
            // The force's plain uniform is always the squads' look.
            EXPECT_EQ(unit->uniformNumbers[1][piece],
                      static_cast<int32_t>(c.base) + 10 * (4 * c.step) + piece);
        }
    }
}

TEST_F(InfantryPicturesTest, ANegativeNumberLoadsNothing)
{
    MakeTeam(4);
    InfantryUnit* unit = Make(kTestType);
    auto* row = reinterpret_cast<uint8_t*>(gUnitPeriodTable.FindMutable(unit->periodIndex));
    const int16_t none = -1;
    for (int entry = 0; entry < 12; ++entry)
        std::memcpy(row + 36 + 16 * entry, &none, sizeof none);
    unit->InitialiseForType();
    EXPECT_EQ(unit->uniformNumbers[0][0], -1);
    EXPECT_EQ(unit->uniformPictures[0][0], nullptr);
}

} // namespace

namespace {

TEST_F(InfantryPicturesTest, ACarriedWeaponTakesTheCarriedItemsTwoPicturesAGunItsModels)
{
    constexpr uint32_t kHandCarried = 33;
    struct Case {
        const char* what;
        uint32_t weaponKind;
        uint32_t model;
        uint32_t figureKind;
        int32_t first, second, third;
    };
    const Case cases[] = {
        {"a launcher carried by a figure", 8, kHandCarried, 6, 6204, 6214, -1},
        {"a launcher nobody carries", 8, kHandCarried, 1, -1, -1, -1},
        {"a mortar by hand", 4, kHandCarried, 6, 6204, 6214, -1},
        {"an antitank gun", 1, 2, 9, 6200, 6201, 6202},
        {"an antitank gun carried", 1, 2, 6, 6200, 6201, 6202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfantryTypeRecord& row = MakeTeam(4);
        MakeWeapon(c.weaponKind, c.model);
        row.weapon = kTestWeapon;
        row.figureKind[0] = c.figureKind;
        InfantryUnit* unit = Make(kTestType);
        unit->InitialiseForType();
        EXPECT_EQ(unit->modelPictureNumbers[0], c.first);
        EXPECT_EQ(unit->modelPictureNumbers[1], c.second);
        EXPECT_EQ(unit->modelPictureNumbers[2], c.third);
        EXPECT_EQ(unit->modelPictureNumbers[16], -1);
    }
    // Without a weapon nothing is asked for.
    MakeTeam(4).figureKind[0] = 6;
    InfantryUnit* unarmed = Make(kTestType);
    unarmed->InitialiseForType();
    EXPECT_EQ(unarmed->modelPictureNumbers[0], -1);
}

} // namespace
