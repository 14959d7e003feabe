#include "units/fire/ArmourValueSearch.h"

#include <gtest/gtest.h>

#include "units/GameDataTables.h"

namespace {

struct PlateTrial {
    VehicleTypeRecord* reference;
    float defeated;
    int trials = 0;
};

// A round that defeats plates up to `defeated` mm, read from the record as the vehicle would.
bool Defeats(void* context)
{
    auto* c = static_cast<PlateTrial*>(context);
    ++c->trials;
    return c->reference->Armour(0) <= c->defeated;
}

TEST(ArmourValueSearchTest, FindsTheThickestDefeatedPlateAndLeavesTheLastTrialInTheRecord)
{
    for (float defeated : {0.0f, 37.0f, 81.5f, 143.0f, 250.0f}) {
        VehicleTypeRecord record = GameDataTable<VehicleTypeRecord>::Defaults();
        PlateTrial trial{&record, defeated};
        const float found = SearchDefeatedArmour(record, 35.0f, Defeats, &trial);
        EXPECT_LE(found, defeated + 1.0f) << defeated;
        EXPECT_GE(found, defeated - 1.0f) << defeated;
        EXPECT_LT(trial.trials, 60);
        // The record holds the plates of the last trial, near the answer, at the angle.
        for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
            EXPECT_NEAR(record.Armour(i), found, 2.0f);
            EXPECT_EQ(record.Slope(i), 35);
        }
    }
}

TEST(ArmourValueSearchTest, ARoundThatDefeatsEverythingStillEnds)
{
    VehicleTypeRecord record = GameDataTable<VehicleTypeRecord>::Defaults();
    int trials = 0;
    const float found = SearchDefeatedArmour(
        record, 0.0f, [](void* c) { return ++*static_cast<int*>(c) > 0; }, &trials);
    EXPECT_EQ(trials, 1000);
    EXPECT_GT(found, 9000.0f);
}

} // namespace
