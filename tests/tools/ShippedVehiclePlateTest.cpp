// A shipped battle is made once, by the scenario tool, and the game reads the file it wrote: each
// vehicle meets the battle with the plate its set-up drew when the battle was made, flawed plate
// as well as whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "ScenarioToolFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

// The plate factor of each vehicle on the battle's map, in the order of its unit list.
std::vector<float> VehiclePlates(Battle& battle)
{
    std::vector<float> plates;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i)
        if (auto* vehicle = dynamic_cast<VehicleUnit*>(static_cast<Unit*>(units.GetAt(i))))
            plates.push_back(vehicle->conditionFactors[0]);
    return plates;
}

class ShippedVehiclePlateTest : public ScenarioToolFixture {
  protected:
    // The battle file the build made of the source, beside the program.
    static std::filesystem::path Built(const std::filesystem::path& source, const ScenarioDescription& d)
    {
        std::string shown = source.stem().string();
        std::replace(shown.begin(), shown.end(), '_', ' ');
        return std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" /
               (shown + (d.operationBattles > 0 ? ".qvf" : ".qve"));
    }
    // The plates of the battle in the file, read as the game starts it from the list.
    std::vector<float> PlatesRead(const std::filesystem::path& file)
    {
        if (!LoadAsFromTheList(*game_, file.string()) || !gBattle) {
            ADD_FAILURE() << "the game cannot read " << file;
            return {};
        }
        return VehiclePlates(*gBattle);
    }
};

int Flawed(const std::vector<float>& plates)
{
    return static_cast<int>(std::count_if(plates.begin(), plates.end(), [](float f) { return f < 1.0f; }));
}

} // namespace

TEST_F(ShippedVehiclePlateTest, EachVehicleMeetsTheBattleWithThePlateItsSetUpGaveIt)
{
    // Every shipped battle and operation: the file the build made against the tool's set-up.
    const std::filesystem::path folders[] = {KESTRIN_SCENARIO_SOURCES,
                                             std::filesystem::path(KESTRIN_GAME_DATA) / "operations"};
    int files = 0;
    std::filesystem::path hollin;
    for (const std::filesystem::path& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".txt")
                continue;
            SCOPED_TRACE(entry.path().filename().string());
            ScenarioDescription description;
            ScenarioError error;
            ASSERT_TRUE(ParseScenarioFile(entry.path().string(), description, error)) << error.Text();
            ASSERT_TRUE(BuildScenarioBattle(description, error)) << error.Text();
            const std::vector<float> setUp = VehiclePlates(*gBattle);
            EXPECT_EQ(PlatesRead(Built(entry.path(), description)), setUp);
            if (entry.path().stem() == "Hollin_Forest")
                hollin = entry.path();
            ++files;
        }
    }
    EXPECT_GE(files, 9);

    // Hollin Forest's two Panthers, late in 1944, draw for flawed plate when the battle is made;
    // from its own seed both come out whole. Made from the next seeds until one comes out flawed,
    // the battle the game reads from the tool's file has it flawed too.
    ASSERT_FALSE(hollin.empty());
    ScenarioDescription description;
    ScenarioError error;
    ASSERT_TRUE(ParseScenarioFile(hollin.string(), description, error)) << error.Text();
    const std::string file = dir_.File("Hollin Forest.qve");
    int flawed = 0;
    for (int seed = 1; seed <= 20 && flawed == 0; ++seed) {
        SCOPED_TRACE(seed);
        description.seed = static_cast<uint16_t>(seed);
        ASSERT_TRUE(BuildScenarioBattle(description, error)) << error.Text();
        const std::vector<float> setUp = VehiclePlates(*gBattle);
        flawed = Flawed(setUp);
        ASSERT_TRUE(WriteScenarioFile(description, file, error)) << error.Text();
        EXPECT_EQ(PlatesRead(file), setUp);
    }
    EXPECT_GT(flawed, 0) << "no Panther of twenty battles came out with flawed plate";
}
