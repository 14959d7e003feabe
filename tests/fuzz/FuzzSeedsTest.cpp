/*
 * Builds one small battle from scenario text, writes it in each form the fuzz targets read, and
 * gathers the bytes in memory as named seeds. The same game is captured twice, in set-up and after
 * an action phase, so each capture holds whatever game_ and gBattle hold at that moment. Passing
 * files go to the case's own folder; the seed folder is touched only when the environment names
 * one. Reading the whole-game seeds back comes last, once nothing more is needed of the battle
 * that was played.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzGameFixture.h"
#include "ScenarioBuild.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SplayCoder.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

// The game-state fuzz targets start from one small battle of the game's own unit kinds, as the
// scenario builder makes it: infantry, a vehicle, a gun, a fortification and an aircraft on a map
// of 10 by 10 cells, as it is before its set-up and after a minute the computer played for both
// sides. With KESTRIN_FUZZ_SEED_DIR set, the test writes the seeds afresh there, a folder a target.
namespace {

using Bytes = std::vector<unsigned char>;

// Places are in metres and a cell is 20 m wide, so the 10 by 10 map ends at 200, where the road
// and the zones end too. The text is itself kept as the ScenarioText seed, so a change here
// changes that seed along with all the others.
const std::string kSmallBattle = R"(name "Seed Farm"
date 4407
turns 6
seed 5
map 10 10
base 20
hill 120 120 60 4
road 0 100 200 100
woods 10 150 80 150 80 190 10 190
building house 150 60 0
zone allied 1 0 0 80 200
zone axis 4 120 0 200 200
home allied west
home axis east
flag large 110 100
unit infantry 20 force 0 formation 1 1 1 at 40 80 facing 0 zone 1
unit vehicle 41 force 4 at 50 120 facing 0 zone 1
unit aircraft 14 force 0
unit infantry 250 force 29 formation 3 1 1 at 160 120 facing 180 zone 4
unit vehicle 1 force 30 at 170 60 facing 180 zone 4
unit fort trench force 29 at 150 110 facing 180
end
)";

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzSeeds : public FuzzGameFixture {
  protected:
    // The current game as written in the mode.
    Bytes Written(uint32_t mode, const std::string& name)
    {
        // The stream is closed before the file is read back, so that the bytes returned are the
        // finished file.
        const std::string path = dir_.File(name);
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, mode));
        game_->WriteSavedGame(out);
        EXPECT_TRUE(out.Close());
        return ReadAll(path);
    }

    // Writes one part of the battle alone, in mode 0. The writer is a plain function pointer, so a
    // lambda passed here can capture nothing; it gets the battle as an argument, and gBattle must
    // not be null.
    Bytes WrittenWith(const std::string& name, void (*write)(Battle&, FileStream&))
    {
        const std::string path = dir_.File(name);
        FileStream out;
        EXPECT_TRUE(out.OpenPath(path.c_str(), true, 0));
        write(*gBattle, out);
        EXPECT_TRUE(out.Close());
        return ReadAll(path);
    }

    // Every seed of the game as it stands, under the name.
    void Keep(const std::string& name)
    {
        // The plain bytes serve three times: as they are for two targets, and splay-coded for the
        // upload road.
        const Bytes plain = Written(0, name + ".plain");
        Put("SavedGameRead", name, plain);
        Put("PlayOn", name, plain);
        Bytes coded;
        SplayCompress(plain.data(), plain.size(), false, coded);
        const Bytes stored = Written(6, name + ".stored");
        // Road 0 carries the mode 6 file whole, 1 the mode 10 file, 2 the splay code of the plain
        // bytes and 3 the mode 6 file without its seal.
        Put("StoredGameRead", name + "-file", Road(0, stored));
        // The code without its seal, which the target seals again on this road.
        EXPECT_GT(stored.size(), kSealSize);
        Put("StoredGameRead", name + "-sealed", Road(3, Bytes(stored.begin(), stored.end() - kSealSize)));
        Put("StoredGameRead", name + "-email", Road(1, Written(10, name + ".email")));
        Put("StoredGameRead", name + "-upload", Road(2, coded));
        Put("BattleRead", name, WrittenWith(name + ".battle", [](Battle& b, FileStream& s) { b.Write(s); }));
        Put("UnitListRead", name,
            WrittenWith(name + ".units", [](Battle& b, FileStream& s) { b.UnitList().Write(s); }));
        Put("TurnDataRead", name,
            WrittenWith(name + ".turn", [](Battle& b, FileStream& s) { b.WriteTurnData(s); }));
    }

    // Puts the road byte in front, the layout FindingFile takes apart again: 100 bytes become 101,
    // the first being the road. The bytes come by value, so the caller's own stay without the
    // prefix and can be used for another road.
    static Bytes Road(unsigned char road, Bytes bytes)
    {
        bytes.insert(bytes.begin(), road);
        return bytes;
    }

    // An empty seed fails the test and is not kept, but the assertion leaves only this method: the
    // caller goes on to its next seed.
    void Put(const std::string& target, const std::string& name, const Bytes& bytes)
    {
        ASSERT_FALSE(bytes.empty()) << target << "/" << name;
        seeds_.push_back({target, name, bytes});
    }

    struct Seed {
        std::string target, name;
        Bytes bytes;
    };
    std::vector<Seed> seeds_;
};

} // namespace

TEST_F(FuzzSeeds, TheSmallBattleBeforeAndAfterAPlayedMinute)
{
    ScenarioDescription description;
    ScenarioError error;
    ASSERT_TRUE(ParseScenarioText("seed.txt", kSmallBattle, description, error)) << error.Text();
    ASSERT_TRUE(BuildScenarioBattle(description, error)) << error.Text();
    const std::string scenario = dir_.File("Seed Farm.qve");
    ASSERT_TRUE(WriteScenarioFile(description, scenario, error)) << error.Text();
    ASSERT_NE(gBattle, nullptr);
    ASSERT_GE(gBattle->UnitList().Count(), 4);
    Put("ScenarioText", "seed-farm.txt", Bytes(kSmallBattle.begin(), kSmallBattle.end()));
    Keep("setup");

    Battle& battle = *gBattle;
    // Both sides plan once while the battle is still in set-up and once more after leaving it, so
    // the action phase starts with the computer having played for each.
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.LeaveSetup();
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.RunActionPhase(true, false);
    // Makes sure the played seeds come from a battle in which something happened, and so carry
    // events to read.
    EXPECT_GT(battle.EventList().Count(), 0);
    Keep("played");

    const char* folder = std::getenv("KESTRIN_FUZZ_SEED_DIR");
    // Without the folder every seed is passed over and the test still makes its checks. With it, a
    // seed file of the same name is overwritten.
    for (const Seed& seed : seeds_) {
        if (!folder)
            continue;
        const std::filesystem::path target = std::filesystem::path(folder) / seed.target;
        std::filesystem::create_directories(target);
        std::ofstream(target / seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.bytes.data()),
                   static_cast<std::streamsize>(seed.bytes.size()));
    }
    // The game reads every whole-game seed it wrote back.
    for (const Seed& seed : seeds_) {
        // PlayOn was given the same bytes, so these stand for its seeds as well.
        if (seed.target != "SavedGameRead")
            continue;
        const std::string path = dir_.File(seed.name + ".again");
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // it is opened for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.bytes.data()),
                   static_cast<std::streamsize>(seed.bytes.size()));
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        // Reading a game can roll random numbers; a fixed seed makes each reading repeatable.
        SeedRandom(1);
        EXPECT_TRUE(game_->ReadSavedGame(in)) << seed.name;
        in.Close();
    }
}
