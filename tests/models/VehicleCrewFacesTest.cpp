// The faces of a vehicle's crew: each man keeps one, and it is always a face with a picture.
#include <gtest/gtest.h>

#include <set>

#include "unitkinds/VehicleUnit.h"

TEST(VehicleCrewFacesTest, EveryManHasAPicturedFaceOfHisOwn)
{
    VehicleUnit vehicle;
    std::set<int16_t> seen;
    for (uint16_t roster = 0; roster < 300; ++roster) {
        vehicle.rosterNumber = roster;
        std::set<int16_t> crew;
        for (int32_t position = 0; position < 8; ++position) {
            const int16_t face = vehicle.CrewFace(position);
            // Faces 0 to 13 have pictures.
            ASSERT_GE(face, 0);
            ASSERT_LT(face, 14) << "roster " << roster << " position " << position;
            EXPECT_EQ(vehicle.CrewFace(position), face);
            seen.insert(face);
            crew.insert(face);
        }
        // The men of one vehicle do not all look alike.
        EXPECT_GT(crew.size(), 1u) << "roster " << roster;
    }
    // Every pictured face turns up among the crews.
    EXPECT_EQ(seen.size(), 14u);
}
