#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "framework/Random.h"
#include "tests/units/TestUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace {

constexpr int kSquadOfTen = 250;
constexpr int kTeamOfTwo = 257;
constexpr int kTiger = 3;

class UnitCreationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadGameDataTables());
        kinds_ = std::make_unique<TestUnitKinds>();
    }
    void TearDown() override
    {
        RegisterUnitSetUp(Unit::kVehicle, nullptr);
        kinds_.reset();
        FreeGameDataTables();
    }
    std::unique_ptr<TestUnitKinds> kinds_;
};

TEST_F(UnitCreationTest, EachKindIsMadeAndSetUpFromItsType)
{
    RegisterVehicleKind();
    struct Case {
        int32_t kind;
        int32_t type;
        int32_t made;
        int32_t quality;
    };
    // Fortifications keep their own quality; kinds beyond the three make infantry.
    const Case cases[] = {
        {1, kTiger, Unit::kVehicle, 5},       {2, 4, Unit::kFortification, 0},
        {0, kSquadOfTen, Unit::kInfantry, 5}, {3, kSquadOfTen, Unit::kInfantry, 5},
        {7, kSquadOfTen, Unit::kInfantry, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<Unit> unit(CreateAndInitialiseUnit(c.kind, c.type, 2, 5, 77, 100));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->kind, c.made);
        EXPECT_EQ(unit->typeIndex, c.type);
        EXPECT_EQ(unit->forceIndex, 2);
        EXPECT_EQ(unit->quality, c.quality);
        EXPECT_EQ(unit->x, 0.0f);
        EXPECT_EQ(unit->y, 0.0f);
        EXPECT_EQ(unit->facing, 0.0f);
        EXPECT_EQ(unit->casualties, 0);
    }
    std::unique_ptr<Unit> tiger(CreateAndInitialiseUnit(1, kTiger, 0, 3, 0, 100));
    auto* vehicle = dynamic_cast<VehicleUnit*>(tiger.get());
    ASSERT_NE(vehicle, nullptr);
    EXPECT_GT(vehicle->smokeHeight, 0.0f);
}

TEST_F(UnitCreationTest, InfantryBelowFullStrengthStartsShortOfMen)
{
    struct Case {
        int32_t type;
        int32_t strength;
        std::set<int32_t> allowed;
    };
    // Ten men at half strength are short of five, give or take one; a team of two never more.
    const Case cases[] = {
        {kSquadOfTen, 100, {0}},   {kSquadOfTen, 150, {0}},  {kSquadOfTen, 50, {4, 5, 6}},
        {kSquadOfTen, 0, {9, 10}}, {kTeamOfTwo, 50, {0, 1}}, {kTeamOfTwo, 0, {1, 2}},
        {kSquadOfTen, 95, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.strength);
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            SeedRandom(seed);
            std::unique_ptr<Unit> unit(CreateAndInitialiseUnit(0, c.type, 0, 3, 0, c.strength));
            EXPECT_EQ(unit->recordedCasualties, unit->casualties);
            seen.insert(unit->casualties);
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(UnitCreationTest, AKindWithoutAMakerGivesNoUnit)
{
    RegisterUnitKind(Unit::kFortification, nullptr);
    EXPECT_EQ(CreateAndInitialiseUnit(2, 4, 0, 3, 0, 100), nullptr);
}

} // namespace
