#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string GeneratorCommand(const fs::path& out)
{
    std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + out.string() + "\" --layouts \"" +
                          KESTRIN_MODEL_RECIPES + "/texture_layouts.txt\"";
    for (const char* recipe : {"vehicle_models", "crewed_guns", "soldier_pieces", "sphere_mesh"})
        command += std::string(" \"") + KESTRIN_MODEL_RECIPES + "/" + recipe + ".txt\"";
    return command;
}

TEST(Modelgen, TwoRunsMakeTheSameBytesAsTheBuild)
{
    TempDir first, second;
    ASSERT_EQ(std::system(GeneratorCommand(first.Path()).c_str()), 0);
    ASSERT_EQ(std::system(GeneratorCommand(second.Path()).c_str()), 0);
    for (const char* family : {"VehicleModels", "CrewedGuns", "SoldierPieces", "SphereMesh"})
        for (const char* ext : {".h", ".cpp"}) {
            const std::string name = std::string(family) + ext;
            const std::string made = Slurp(first.Path() / name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_EQ(made, Slurp(second.Path() / name)) << name;
            EXPECT_EQ(made, Slurp(fs::path(KESTRIN_MODEL_TABLES) / name)) << name;
        }
}

// A recipe whose shapes cannot come to the stated counts fails, naming the group.
TEST(Modelgen, RefusesARecipeThatMissesItsCounts)
{
    TempDir folder;
    const fs::path recipe = folder.Path() / "bad.txt";
    std::ofstream(recipe) << "family Bad\nmodel Bad\ngroup hull 1 runs=1 triangles=2\n"
                             "box 0 1 0 1 0 1 faces=+z+y\n";
    const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                "\" \"" + recipe.string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(folder.Path() / "Bad.cpp"));
}

} // namespace
