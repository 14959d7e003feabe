#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Family.h"
#include "FuzzGameFixture.h"
#include "Painter.h"
#include "Recipe.h"
#include "ScenarioText.h"
#include "Synth.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

// Every input the fuzz targets found a fault with is kept in its target's corpus as finding-*;
// each is read here again the way its target reads it, and must now be refused as it should be.
namespace {

void WriteAll(const std::string& path, const unsigned char* data, size_t size)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// "file:line: ..." with the line a number of at least 1.
bool NamesFileAndLine(const std::string& error, const std::string& file)
{
    if (error.rfind(file + ":", 0) != 0)
        return false;
    size_t at = file.size() + 1;
    const size_t digits = at;
    while (at < error.size() && std::isdigit(static_cast<unsigned char>(error[at])))
        ++at;
    return at > digits && std::stoi(error.substr(digits, at - digits)) >= 1;
}

class FuzzFindings : public FuzzGameFixture {
  protected:
    // Reads a saved-game finding as the game-state targets do, from the seed they read with;
    // whether the game took it.
    bool ReadFoundGame(const std::string& target, const std::string& name)
    {
        const Bytes input = Finding(target, name);
        const std::string path = dir_.File(name + ".bin");
        WriteAll(path, input.data(), input.size());
        FileStream in;
        if (!in.OpenPath(path.c_str(), false, 0))
            return false;
        SeedRandom(1);
        const bool read = game_->ReadSavedGame(in);
        in.Close();
        return read;
    }
};

} // namespace

// A stored game whose damage cleared its battle mark held neither a battle nor an operation: the
// game took it, ending the game on hand for nothing.
TEST_F(FuzzFindings, AStoredGameWithNeitherBattleNorOperationIsRefusedAndTheGameOnHandStays)
{
    const FoundFile found = FindingFile("StoredGameRead", "empty-game", "stored.qve");
    ASSERT_EQ(found.road, 0) << "the saved-game road";
    auto* onHand = new Battle;
    gBattle = onHand;
    FileStream in;
    ASSERT_TRUE(in.OpenPath(found.path.c_str(), false, 5));
    EXPECT_FALSE(game_->ReadSavedGame(in));
    in.Close();
    EXPECT_EQ(gBattle, onHand);
    EXPECT_EQ(gOperation, nullptr);
}

// A game whose unit stood 5e17 m from the map was taken, and the computer's move planning then
// turned the unit's cell into an integer it cannot hold. Places far beyond any map, or not numbers
// at all, now damage the file.
TEST_F(FuzzFindings, AGameWithAUnitFarBeyondAnyMapIsRefused)
{
    const Bytes input = Finding("PlayOn", "unit-far-off-map");
    const std::string path = dir_.File("far.bin");
    WriteAll(path, input.data(), input.size());
    auto* onHand = new Battle;
    gBattle = onHand;
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    EXPECT_FALSE(game_->ReadSavedGame(in));
    in.Close();
    EXPECT_EQ(gBattle, onHand);
}

// A team's carrier named a trench, which a battle past its set-up makes part of the map and
// deletes while it is read: the team kept pointing at the deleted trench, and working out the
// sides' strengths asked it whether it was armoured. No unit of a game taken keeps a link to a
// unit the battle no longer holds.
TEST_F(FuzzFindings, NoUnitOfAGameTakenLinksToAUnitThatBecameMap)
{
    ASSERT_TRUE(ReadFoundGame("SavedGameRead", "carrier-becomes-map"));
    ASSERT_NE(gBattle, nullptr);
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        auto* team = dynamic_cast<InfantryUnit*>(unit);
        if (!team)
            continue;
        for (Unit* link : {team->carrier, team->boardingVehicle, team->parentVehicle, unit->target})
            EXPECT_TRUE(!link || units.Contains(link)) << "unit " << i;
    }
}

// Two vehicles named each other as passengers: the computer's planning for a carrier plans for
// its passengers, theirs in turn, and went round the loop until the stack ran out. The game is
// taken with one link of the loop dropped and played on.
TEST_F(FuzzFindings, AGameWhoseVehiclesCarryEachOtherIsTakenWithoutTheLoop)
{
    ASSERT_TRUE(ReadFoundGame("PlayOn", "carriers-carry-each-other"));
    ASSERT_NE(gBattle, nullptr);
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        // Following the first load of each carrier never comes back to the unit.
        int depth = 0;
        for (Unit* load = unit->passengers[0]; load && depth < 8; load = load->passengers[0], ++depth)
            EXPECT_NE(load, unit) << "unit " << i;
        for (Unit* load = unit->passengers[1]; load && depth < 16; load = load->passengers[1], ++depth)
            EXPECT_NE(load, unit) << "unit " << i;
    }
    for (int i = 0; i < units.Count(); ++i)
        static_cast<Unit*>(units.GetAt(i))->PlanMovement(true, true);
}

// A game not in the writer's own form was written, read and written again with different ruin
// walls on an undamaged building: the map rolls them when it is read, after the units, and this
// file's units took a different number of rolls the first time. From the first writing on, reading
// and writing change nothing.
TEST_F(FuzzFindings, AfterItsFirstWritingAGameReadsAndWritesAlike)
{
    const Bytes input = Finding("SavedGameRead", "rerolled-walls");
    auto readAndWrite = [&](const Bytes& bytes) {
        const std::string path = dir_.File("game.bin");
        WriteAll(path, bytes.data(), bytes.size());
        {
            FileStream in;
            EXPECT_TRUE(in.OpenPath(path.c_str(), false, 0));
            SeedRandom(1);
            EXPECT_TRUE(game_->ReadSavedGame(in));
            in.Close();
        }
        const std::string out = dir_.File("written.bin");
        {
            FileStream stream;
            EXPECT_TRUE(stream.OpenPath(out.c_str(), true, 0));
            game_->WriteSavedGame(stream);
            EXPECT_TRUE(stream.Close());
        }
        std::ifstream back(out, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>());
    };
    const Bytes once = readAndWrite(input);
    const Bytes twice = readAndWrite(once);
    EXPECT_EQ(readAndWrite(twice), twice);
}

// An empty scenario description was refused at line 0, which names no line of the file.
TEST_F(FuzzFindings, AnEmptyScenarioDescriptionIsRefusedAtItsFirstLine)
{
    const Bytes input = Finding("ScenarioText", "empty-text");
    ScenarioDescription description;
    ScenarioError error;
    EXPECT_FALSE(ParseScenarioText("empty.txt", std::string(input.begin(), input.end()), description, error));
    EXPECT_EQ(error.line, 1);
    EXPECT_EQ(error.Text().rfind("empty.txt:1: ", 0), 0u) << error.Text();
}

// An include of a file that is not there was told by the missing file's path alone, not by the
// recipe line that named it.
TEST_F(FuzzFindings, AContentRecipesMissingIncludeIsToldAtTheLineThatIncludesIt)
{
    const FoundFile found = FindingFile("ContentRecipe", "missing-include", "recipe.txt");
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(LoadRecipe(found.path, KESTRIN_CONTENT_ROOT, recipe, error));
    EXPECT_TRUE(NamesFileAndLine(error, "recipe.txt")) << error;
}

// A sound recipe that never states its length, and a picture recipe that never states its size,
// were refused with no file or line ("": length must come before the first voice).
TEST_F(FuzzFindings, ARecipeThatNeverStatesItsLengthOrSizeIsToldAtItsStart)
{
    const FoundFile found = FindingFile("ContentRecipe", "sound-without-length", "recipe.txt");
    ASSERT_EQ(found.road & 1, 1) << "the sound road";
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(LoadRecipe(found.path, KESTRIN_CONTENT_ROOT, recipe, error)) << error;
    SoundHeader sound;
    std::vector<int16_t> samples;
    EXPECT_FALSE(SynthesiseSound(recipe, sound, samples, error));
    EXPECT_EQ(error.rfind("recipe.txt:1: ", 0), 0u) << error;
    PictureHeader picture;
    std::vector<uint32_t> pixels;
    error.clear();
    EXPECT_FALSE(PaintPicture(recipe, KESTRIN_FONT_FOLDER, picture, pixels, error));
    EXPECT_EQ(error.rfind("recipe.txt:1: ", 0), 0u) << error;
}

// A sphere whose fans fit no globe was searched for at length on every globe size in turn (two
// and a half minutes); it is now refused after one budget of search steps, or before any search
// where one of its fans is larger than a sphere's fan may be.
TEST_F(FuzzFindings, ASphereWhoseFansFitNoGlobeIsRefusedWithinTheSearchBudget)
{
    const FoundFile found = FindingFile("ModelRecipe", "sphere-search-runs-on", "sphere.txt");
    ASSERT_EQ(found.road & 1, 0) << "the model-recipe road";
    modelgen::TextureLayouts layouts;
    std::string error;
    ASSERT_TRUE(modelgen::ReadTextureLayouts(KESTRIN_MODEL_RECIPES "/texture_layouts.txt", layouts, error))
        << error;
    std::vector<modelgen::Model> models;
    EXPECT_FALSE(modelgen::BuildFamily(found.path, layouts, models, error));
    EXPECT_TRUE(error.find("search steps") != std::string::npos ||
                error.find("a sphere's fan has 1 to 64 triangles") != std::string::npos)
        << error;
}

// A picture recipe whose patch seed worked out to infinity had it turned into a whole number;
// numbers beyond a million either way, or not numbers, are now refused at their line.
TEST_F(FuzzFindings, AContentRecipeNumberBeyondAMillionIsRefusedAtItsLine)
{
    const FoundFile found = FindingFile("ContentRecipe", "number-beyond-range", "recipe.txt");
    ASSERT_EQ(found.road & 1, 0) << "the picture road";
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(LoadRecipe(found.path, KESTRIN_CONTENT_ROOT, recipe, error)) << error;
    PictureHeader picture;
    std::vector<uint32_t> pixels;
    EXPECT_FALSE(PaintPicture(recipe, KESTRIN_FONT_FOLDER, picture, pixels, error));
    EXPECT_TRUE(NamesFileAndLine(error, "recipe.txt")) << error;
    EXPECT_NE(error.find("beyond a million"), std::string::npos) << error;
}

// A model recipe's fan count of 8.9e107 was turned into a whole number, and spheres of a few
// fans of forty triangles kept the split search at work for a long time (the second one within
// its budget of steps, each step looking at thousands of triangles): the count is refused as no
// number, the search ends within its budget of work. A gun model with a muzzle but no pivot had
// its barrel's tip measured against a pivot that was not there: it is refused.
TEST_F(FuzzFindings, ModelRecipeFindingsAreRefusedWithTheirReasons)
{
    struct Case {
        const char* finding;
        const char* message;
    };
    const Case cases[] = {{"fan-count-beyond-range", "sphere takes radius= and fans="},
                          {"sphere-of-large-fans", "search steps"},
                          {"sphere-search-work", "search steps"},
                          {"muzzle-without-pivot", "a muzzle needs the pivot"}};
    modelgen::TextureLayouts layouts;
    std::string error;
    ASSERT_TRUE(modelgen::ReadTextureLayouts(KESTRIN_MODEL_RECIPES "/texture_layouts.txt", layouts, error))
        << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding);
        const FoundFile found = FindingFile("ModelRecipe", c.finding, "models.txt");
        std::vector<modelgen::Model> models;
        EXPECT_FALSE(modelgen::BuildFamily(found.path, layouts, models, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A road from a place of eighty digits, cut short by a zero byte, was taken as a number and traced
// cell by cell from an infinite float; a word with a zero byte in it, a number that is no finite
// value and one beyond 100 km are now refused at their line.
TEST_F(FuzzFindings, AScenarioNumberBeyondAnyMapIsRefusedAtItsLine)
{
    const Bytes input = Finding("ScenarioText", "coordinate-beyond-range");
    const std::string text(input.begin(), input.end());
    ScenarioDescription description;
    ScenarioError error;
    EXPECT_FALSE(ParseScenarioText("far.txt", text, description, error));
    EXPECT_EQ(error.line, 8) << error.Text();
    EXPECT_NE(error.message.find("is not a number"), std::string::npos) << error.Text();
    for (const char* number : {"nan", "inf", "-1e30", "1e30"}) {
        const std::string road = std::string("name \"Far\"\nroad 0 0 ") + number + " 10\n";
        EXPECT_FALSE(ParseScenarioText("far.txt", road, description, error)) << number;
        EXPECT_EQ(error.line, 2) << number << ": " << error.Text();
    }
    EXPECT_NE(error.message.find("lies outside -100000 to 100000"), std::string::npos) << error.Text();
}

// Found by reading the macro expansion while mending the include: a macro argument that holds
// its own mark was replaced for ever, a file included by a macro that defines the macro again
// freed the lines being expanded, and macros that use each other many times over multiplied
// without bound. Each is now refused or expanded once.
TEST_F(FuzzFindings, ContentRecipeMacrosExpandOnceAndWithinBounds)
{
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        const char* word; // the first word of the first line, when it loads
    };
    // Twelve levels of three uses each come to over half a million lines.
    std::string doubling = "macro m0\nx\nend\n";
    for (int i = 1; i <= 12; ++i)
        doubling += "macro m" + std::to_string(i) + "\nuse m" + std::to_string(i - 1) + "\nuse m" +
                    std::to_string(i - 1) + "\nuse m" + std::to_string(i - 1) + "\nend\n";
    doubling += "use m12\n";
    const Case cases[] = {
        {"an argument holding its own mark", "macro m\nsize $1\nend\nuse m $1\n", true, "size"},
        {"a macro that includes its own new definition",
         "macro wall-brick\ninclude styles/structures.txt\nend\nuse wall-brick a b 1\n", true, nullptr},
        {"macros that multiply", doubling, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File("macro.txt");
        WriteAll(path, reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
        Recipe recipe;
        std::string error;
        const bool loaded = LoadRecipe(path, KESTRIN_CONTENT_ROOT, recipe, error);
        EXPECT_EQ(loaded, c.loads) << error;
        if (!loaded) {
            EXPECT_TRUE(NamesFileAndLine(error, "macro.txt")) << error;
        }
        if (loaded && c.word) {
            ASSERT_FALSE(recipe.lines.empty());
            EXPECT_EQ(recipe.lines[0].words[0], c.word);
        }
    }
}

// Noise seeds below zero were turned into unsigned whole numbers, a noise cell of nothing and
// octaves by the million made places beyond any float that were turned into whole numbers, and
// the tile period of a many-octave noise doubled past an int. Seeds below zero now count back
// from the top, cells of nothing and octaves beyond 128 are refused at their line, and a period
// stops growing where it repeats nothing. A text glow of 81 pixels grew the letters for minutes;
// outlines and glows reach 16 pixels at the most.
TEST_F(FuzzFindings, ContentRecipeNoiseSeedsCellsAndOctavesStayInRange)
{
    struct Case {
        const char* finding;
        const char* message; // null when the picture paints
    };
    const Case cases[] = {{"negative-seed", nullptr},
                          {"tiled-noise-of-many-octaves", nullptr},
                          {"zero-cell", "noise cell must be above 0"},
                          {"octaves-beyond-range", "octaves are 1 to 128"},
                          {"text-tracking-far-back", "text mask beyond any picture"},
                          {"text-glow-beyond-any-picture", "glow reaches beyond any picture"},
                          {"text-glow-grown-far", "outline and glow reach at most 16 pixels"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding);
        const FoundFile found = FindingFile("ContentRecipe", c.finding, "recipe.txt");
        ASSERT_EQ(found.road & 1, 0) << "the picture road";
        Recipe recipe;
        std::string error;
        ASSERT_TRUE(LoadRecipe(found.path, KESTRIN_CONTENT_ROOT, recipe, error)) << error;
        PictureHeader picture;
        std::vector<uint32_t> pixels;
        const bool painted = PaintPicture(recipe, KESTRIN_FONT_FOLDER, picture, pixels, error);
        if (!c.message) {
            EXPECT_TRUE(painted) << error;
            EXPECT_EQ(pixels.size(), 16u * 16u);
            continue;
        }
        EXPECT_FALSE(painted);
        EXPECT_TRUE(NamesFileAndLine(error, "recipe.txt")) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
