/*
 * Checks the cache of model units a Battlefield keeps by force and roster number: the first
 * request makes a unit, later ones return the same pointer, and the state of the shared random
 * generator stays as it was throughout.
 */
#include <gtest/gtest.h>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "tests/unitkinds/InfantryFixture.h"
#include "unitkinds/InfantryUnit.h"

namespace {

class ModelUnitTest : public InfantryFixture {};

TEST_F(ModelUnitTest, ATemplateIsMadeOnceWithoutMovingTheSimulationGenerator)
{
    Battlefield map;
    gRandom.Seed(987654);
    const uint32_t before = gRandom.State();
    Unit* first = map.ModelUnit(kUsForce, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gRandom.State(), before);
    EXPECT_EQ(first->typeIndex, 910);
    EXPECT_EQ(first->rosterNumber, 4);
    // The crew figure wears its force's uniform, torso to right arm.
    auto* crew = static_cast<InfantryUnit*>(first);
    for (int piece = 0; piece < InfantryUnit::kUniformPieces; ++piece)
        EXPECT_GE(crew->uniformNumbers[0][piece], 9000) << piece;
    EXPECT_EQ(map.ModelUnit(kUsForce, 4), first) << "made on first use only";
    EXPECT_NE(map.ModelUnit(kUsForce, 5), first);
    // The numbers just outside the range, -1 and kModelUnits itself, give null instead of a unit.
    EXPECT_EQ(map.ModelUnit(kUsForce, -1), nullptr);
    EXPECT_EQ(map.ModelUnit(kUsForce, Battlefield::kModelUnits), nullptr);
    EXPECT_EQ(gRandom.State(), before);
    map.ReleaseModelUnits();
    // Not compared with first, which may no longer be valid after the release.
    EXPECT_NE(map.ModelUnit(kUsForce, 4), nullptr);
}

} // namespace
