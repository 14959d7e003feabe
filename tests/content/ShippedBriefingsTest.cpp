// Every shipped battle and operation briefs both sides as a commander would be briefed: the
// situation, the mission, the forces and the enemy, each a paragraph of its own, and a general
// line for both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScenarioText.h"

namespace {

std::vector<std::filesystem::path> Descriptions()
{
    std::vector<std::filesystem::path> found;
    const std::filesystem::path scenarios = KESTRIN_SCENARIO_SOURCES;
    for (const auto& folder : {scenarios, scenarios.parent_path() / "operations"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".txt")
                found.push_back(entry.path());
    return found;
}

} // namespace

TEST(ShippedBriefingsTest, EachSideReadsTheSituationMissionForcesAndEnemy)
{
    const std::vector<std::filesystem::path> files = Descriptions();
    ASSERT_GE(files.size(), 9u);
    // Briefing texts: 0 Axis, 1 Allied, 2 general.
    for (const auto& file : files) {
        ScenarioDescription d;
        ScenarioError error;
        ASSERT_TRUE(ParseScenarioFile(file.string(), d, error)) << error.Text();
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(file.filename().string() + (side == 0 ? ", Axis" : ", Allied"));
            ASSERT_TRUE(d.hasBriefing[side]);
            const std::string& text = d.briefing[side];
            size_t previous = 0;
            for (const char* heading : {"SITUATION. ", "MISSION. ", "FORCES. ", "ENEMY. "}) {
                const size_t at = text.find(heading);
                ASSERT_NE(at, std::string::npos) << heading;
                EXPECT_TRUE(at == 0 || text[at - 1] == '\r') << heading << "opens a paragraph of its own";
                EXPECT_GE(at, previous) << heading << "in its place";
                previous = at;
            }
            EXPECT_GE(text.size(), 700u) << "a briefing a player wants to read";
        }
        EXPECT_TRUE(d.hasBriefing[2]) << file.filename();
    }
}
