#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "ScenarioToolFixture.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/PointerList.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {

// The per-side statements of a scenario text, each on the side its text names.
struct SideSettings {
    int32_t attacker = -1; // side number, 2 for none, -1 not given
    int32_t home[2] = {-1, -1};
    int32_t exit[2] = {-1, -1};
    int32_t supply[2] = {0, 0};
    int32_t groups[2] = {0, 0};
    bool briefing[2] = {false, false};
    bool operation = false;
};

int32_t EdgeOf(const std::string& word)
{
    const char* edges[] = {"west", "north", "east", "south"};
    for (int32_t i = 0; i < 4; ++i)
        if (word == edges[i])
            return i;
    return -1;
}

// "axis" names side 0, "allied" side 1.
SideNumber SideOfWord(const std::string& word)
{
    return word == "axis" ? kAxisSide : kAlliedSide;
}

SideSettings ReadSettings(const std::filesystem::path& path)
{
    SideSettings s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, side, value;
        words >> word >> side >> value;
        const int n = SideOfWord(side).Value();
        if (word == "operation")
            s.operation = true;
        else if (word == "attacker")
            s.attacker = side == "none" ? 2 : n;
        else if (word == "home")
            s.home[n] = EdgeOf(value);
        else if (word == "exit")
            s.exit[n] = EdgeOf(value);
        else if (word == "supply")
            s.supply[n] = std::stoi(value);
        else if (word == "group")
            ++s.groups[n];
        else if (word == "briefing" && side != "general" && value != "\"\"")
            s.briefing[n] = true;
    }
    return s;
}

class ScenarioSidesTest : public ScenarioToolFixture {};

} // namespace

TEST_F(ScenarioSidesTest, EveryShippedSettingOfASideLandsOnThatSide)
{
    const std::filesystem::path scenarios(KESTRIN_SCENARIO_SOURCES);
    std::vector<std::filesystem::path> sources;
    for (const auto& folder : {scenarios, scenarios.parent_path() / "operations"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".txt")
                sources.push_back(entry.path());
    ASSERT_GE(sources.size(), 9u) << "eight battles and an operation";
    int operations = 0;
    for (const auto& source : sources) {
        const std::string name = source.stem().string();
        const SideSettings want = ReadSettings(source);
        ScenarioError error;
        const std::string made = dir_.File(want.operation ? "made.qvf" : "made.qve");
        ASSERT_TRUE(MakeScenario(source.string(), made, "", error)) << name << error.Text();
        ASSERT_NE(gBattle, nullptr) << name;
        const Battle& battle = *gBattle;
        if (want.attacker >= 0) {
            EXPECT_EQ(battle.sideCode, want.attacker) << name;
        }
        for (const SideNumber side : {kAxisSide, kAlliedSide}) {
            const int n = side.Value();
            const std::string where = name + (n == 0 ? " axis" : " allied");
            ASSERT_GE(want.home[n], 0) << where;
            EXPECT_EQ(battle.edgeOwner[want.home[n]], n) << where << ": its home edge";
            EXPECT_EQ(battle.exitFlag[side], want.exit[n] >= 0 ? 1 : 0) << where;
            EXPECT_EQ(battle.exitEdge[side], want.exit[n] >= 0 ? want.exit[n] : (want.home[n] + 2) % 4)
                << where;
            const Scenario& holder = gOperation ? static_cast<const Scenario&>(*gOperation) : battle;
            // In an operation the briefings, like the groups, are the operation's.
            EXPECT_EQ(holder.briefing[n].present != 0, want.briefing[n]) << where << ": its briefing";
            // The groups arrive for the side the text gives them; their units carry its byte.
            ObjectList& groups = holder.UnitGroups(SideNumber(n));
            EXPECT_EQ(groups.Count(), want.groups[n]) << where << ": its groups";
            for (int g = 0; g < groups.Count(); ++g) {
                auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
                for (int u = 0; u < group->Units().Count(); ++u)
                    EXPECT_EQ(SideNumberOf(SideByte(static_cast<Unit*>(group->Units().GetAt(u))->side)), side)
                        << where << ": a unit of group " << g;
            }
        }
        ASSERT_EQ(gOperation != nullptr, want.operation) << name;
        if (gOperation) {
            ++operations;
            // The operation keeps the supply levels by side byte: the Axis reads the second.
            for (const SideNumber side : {kAxisSide, kAlliedSide})
                EXPECT_EQ(gOperation->supplyLevel[SideByteOf(side)], want.supply[side.Value()])
                    << name << " supply of side " << side.Value();
            delete gOperation;
        }
    }
    EXPECT_EQ(operations, 1);
}
