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

// A sphere asks for its globe's triangles by the fans they split into: a fan of more than 64
// triangles, or more than 2,048 triangles in all, is refused at once (a fan of a million triangles
// kept the search busy for half an hour), while the shipped sphere's split is found.
TEST(Modelgen, RefusesASphereOfTooManyTriangles)
{
    struct Case {
        const char* what;
        std::string fans;
        int singles;
        bool taken;
    };
    std::string fansOf2048, fansOf2050;
    for (int i = 0; i < 1024; ++i)
        fansOf2048 += i ? ",2" : "2";
    fansOf2050 = fansOf2048 + ",2";
    const Case cases[] = {
        {"the shipped sphere's split",
         "2,2,2,3,2,2,2,2,2,2,2,2,5,4,4,4,2,4,6,4,4,4,4,4,4,4,2,5,4,4,5,2,5,4,4,4,6,2,5,"
         "2,4,6,4,2,4,6,2,2,4,4,6,4,4,2,4,4,4,6,6,4,4,6,4,2,4",
         2, true},
        {"a fan of a million triangles", "72,999992,2,4", 6, false},
        {"a fan of 65 triangles", "65,3", 0, false},
        {"a fan of no triangles", "0,4,4", 0, false},
        {"2,050 triangles in fans", fansOf2050, 0, false},
        {"2,048 triangles in fans and 4 single ones", fansOf2048, 4, false},
    };
    for (const Case& c : cases) {
        TempDir folder;
        const fs::path recipe = folder.Path() / "sphere.txt";
        std::ofstream(recipe) << "family SphereCheck\nmodel Sphere\ngroup piece -1 singles=" << c.singles
                              << "\nsphere radius=0.02 fans=" << c.fans << "\n";
        const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                    "\" \"" + recipe.string() + "\" 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()) == 0, c.taken) << c.what;
        EXPECT_EQ(fs::exists(folder.Path() / "SphereCheck.cpp"), c.taken) << c.what;
    }
}

// Headgear must cover the head's crown as it is worn: a cap that sits too low, or is too small,
// lets the scalp show through and is refused; the same cap worn higher is taken.
struct HeadgearCase {
    const char* what;
    const char* placement;
    const char* shape;
    bool taken;
};

class ModelgenHeadgear : public testing::TestWithParam<HeadgearCase> {};

TEST_P(ModelgenHeadgear, TakesOnlyHeadgearThatCoversTheCrown)
{
    const HeadgearCase& c = GetParam();
    TempDir folder;
    const fs::path recipe = folder.Path() / "caps.txt";
    // The crown alone is judged here: each cap may hide the face.
    std::ofstream(recipe) << "family Caps\nhead 0 0 129 7 8.5 9\nmodel Cap\n"
                          << c.placement << "\nhides-face\n"
                          << "group piece 2 runs=2 triangles=28\n"
                          << c.shape << "\n";
    const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                "\" \"" + recipe.string() + "\" 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.taken) << c.what;
    EXPECT_EQ(fs::exists(folder.Path() / "Caps.cpp"), c.taken) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, ModelgenHeadgear,
    testing::Values(HeadgearCase{"a dome over the whole crown", "worn-on-head",
                                 "tube 0 0 124 131 10 11.5 10 11.5 0 360 : strip 12\n"
                                 "shell 0 0 131 10 11.5 12 0 360 90 0 radial=1 : fan 16",
                                 true},
                    HeadgearCase{"the same dome placed 3 lower: the crown pokes through",
                                 "worn-on-head move 0 0 -3",
                                 "tube 0 0 124 131 10 11.5 10 11.5 0 360 : strip 12\n"
                                 "shell 0 0 131 10 11.5 12 0 360 90 0 radial=1 : fan 16",
                                 false},
                    HeadgearCase{"a dome squeezed to a narrow ridge: the crown's sides show",
                                 "worn-on-head stretch 0.4 1 1",
                                 "tube 0 0 124 131 10 11.5 10 11.5 0 360 : strip 12\n"
                                 "shell 0 0 131 10 11.5 12 0 360 90 0 radial=1 : fan 16",
                                 false},
                    HeadgearCase{"a flat-topped band with a hole in its top", "worn-on-head",
                                 "tube 0 0 124 139 10 11.5 9 10.5 0 360 : strip 12\n"
                                 "tube 0 0 139 139 9 10.5 4 5 0 360 : strip 16",
                                 false}));

// Headgear must leave the face below the brow in sight of a man in front: a helmet whose skirt
// hangs down over the nose and mouth is refused unless it says it hides the face; the same helmet
// with its skirt at the brow is taken.
struct FaceCase {
    const char* what;
    const char* skirt;
    const char* statement;
    bool taken;
};

class ModelgenFace : public testing::TestWithParam<FaceCase> {};

TEST_P(ModelgenFace, TakesOnlyHeadgearThatLeavesTheFaceInSight)
{
    const FaceCase& c = GetParam();
    TempDir folder;
    const fs::path recipe = folder.Path() / "helmets.txt";
    std::ofstream(recipe) << "family Helmets\nhead 0 0 129 7 8.5 9\nmodel Helmet\nworn-on-head\n"
                          << c.statement << "group piece 2 runs=2 triangles=28\n"
                          << c.skirt << "\nshell 0 0 131 10 11.5 12 0 360 90 0 radial=1 : fan 16\n";
    const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                "\" \"" + recipe.string() + "\" 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.taken) << c.what;
    EXPECT_EQ(fs::exists(folder.Path() / "Helmets.cpp"), c.taken) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Helmets, ModelgenFace,
    testing::Values(
        FaceCase{"a skirt from the brow up", "tube 0 0 128.5 131 12 13.5 10 11.5 0 360 : strip 12", "", true},
        FaceCase{"a skirt down to the chin", "tube 0 0 120 131 12 13.5 10 11.5 0 360 : strip 12", "", false},
        FaceCase{"a skirt down to the nose", "tube 0 0 126 131 12 13.5 10 11.5 0 360 : strip 12", "", false},
        FaceCase{"a skirt down to the chin on headgear that says it hides the face",
                 "tube 0 0 120 131 12 13.5 10 11.5 0 360 : strip 12", "hides-face\n", true}));

// The face is the head: a face that grows beyond the head its headgear is checked against fails.
TEST(Modelgen, RefusesAFaceLargerThanTheDeclaredHead)
{
    TempDir folder;
    const fs::path recipe = folder.Path() / "face.txt";
    std::ofstream(recipe)
        << "family Faces\nhead 0 0 129 7 8.5 9\nmodel Face\nhead-surface move 0 0 129\n"
           "group piece -1 runs=1 triangles=8\nshell 0 0 0 8 8 8 0 360 90 0 radial=1 : fan 8\n";
    const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                "\" \"" + recipe.string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

} // namespace

namespace {

// A vehicle's hull must top out where its crew positions expect it: a tank's at 0.055 to 0.065
// unless the model states its own range, as a low carrier or a lorry's cab does.
struct HullTopCase {
    const char* what;
    const char* statement;
    double top;
    bool taken;
};

class ModelgenHullTop : public testing::TestWithParam<HullTopCase> {};

TEST_P(ModelgenHullTop, TakesAHullOnlyWithinItsStatedTop)
{
    const HullTopCase& c = GetParam();
    TempDir folder;
    const fs::path recipe = folder.Path() / "hulls.txt";
    std::ofstream(recipe) << "family Hulls\nmodel Hull code=5\nfootprint -0.04 -0.1 0.04 0.1\n"
                          << c.statement << "\ngroup hull 1\nbox -0.04 0.04 -0.1 0.1 0.01 " << c.top
                          << " faces=+x-x+y-y+z\n";
    const std::string command = std::string("\"") + KESTRIN_MODELGEN + "\" \"" + folder.Path().string() +
                                "\" \"" + recipe.string() + "\" 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.taken) << c.what;
    EXPECT_EQ(fs::exists(folder.Path() / "Hulls.cpp"), c.taken) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Hulls, ModelgenHullTop,
    testing::Values(HullTopCase{"a tank's hull", "", 0.060, true},
                    HullTopCase{"a carrier's low hull with no range of its own", "", 0.044, false},
                    HullTopCase{"the same low hull with its range", "hull-top 0.040 0.055", 0.044, true},
                    HullTopCase{"a lorry's cab above its stated range", "hull-top 0.040 0.055", 0.100, false},
                    HullTopCase{"a range upside down", "hull-top 0.055 0.040", 0.044, false}));

} // namespace
