// A small scenario of real troops for looking at the screens from the selection list to the
// battle: written where KESTRIN_SCENARIO_OUT names (the screenshot script), else into a folder of
// its own and read back through the list's head.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/SavedGameSummary.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {

Scenario::BriefingText Briefing(const std::string& text)
{
    Scenario::BriefingText b;
    b.present = true;
    b.bytes.assign(text.begin(), text.end());
    return b;
}

} // namespace

class ScreenshotScenarioTest : public GameFixture {};

TEST_F(ScreenshotScenarioTest, ASmallBattleOfRealTroopsListsAsAScenario)
{
    Game& game = StartToMainScreen();
    auto* battle = new Battle;
    CellSource ground;
    ground.elevation = [](int x, int y) { return 6.0f * std::sin(x * 0.35f) + 4.0f * std::cos(y * 0.25f); };
    battle->SetBattlefield(BuildMap(24, 24, ground).release());
    gBattle = battle;
    battle->title.AssignCString("Ridge at Vellmar");
    battle->date = 4407;
    battle->lastTurn = 15;
    const struct {
        int kind, type, force;
        float x, y;
    } troops[] = {
        {0, 20, 0, 120.0f, 80.0f},    {0, 20, 0, 160.0f, 90.0f},    {1, 20, 1, 140.0f, 60.0f},
        {0, 250, 29, 300.0f, 380.0f}, {0, 250, 29, 340.0f, 370.0f}, {1, 1, 30, 320.0f, 400.0f},
    };
    for (const auto& t : troops) {
        Unit* unit = CreateAndInitialiseUnit(t.kind, t.type, t.force, 3, 0, 100);
        ASSERT_NE(unit, nullptr);
        unit->x = t.x;
        unit->y = t.y;
        battle->AddUnit(unit);
    }
    battle->briefing[2] =
        Briefing("July 1944. A low ridge commands the crossroads at Vellmar. Whoever holds it by "
                 "evening holds the road to the river.");
    battle->briefing[0] = Briefing("Hold the ridge. Two grenadier squads and a tank are all you have.");
    battle->briefing[1] = Briefing("Take the ridge before dark. A Sherman supports the rifle squads.");
    game.SetHumanPlayers(0);
    game.SetLocalSide(2);
    PString63 name;
    name.AssignCString("Ridge at Vellmar");
    game.SetGameName(name);

    const char* wanted = std::getenv("KESTRIN_SCENARIO_OUT");
    const std::string path = wanted && *wanted ? wanted : userDir_.File("Ridge at Vellmar.qve");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 6));
        game.WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
    }
    DeleteAndNull(gBattle);
    // As the scenario tool leaves it: not a game in play, so the list shows it in white.
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), 3u);
    bytes[2] = 0;
    // The byte changed after sealing: seal the file again, as the tool's own writing would have.
    ASSERT_GT(bytes.size(), kSealSize);
    bytes.resize(bytes.size() - kSealSize);
    SealCrc crc;
    crc.Add(bytes.data(), bytes.size());
    uint8_t seal[kSealSize];
    MakeSeal(crc, seal);
    bytes.insert(bytes.end(), seal, seal + kSealSize);
    WriteWholeFile(path, bytes);

    SavedGameSummary summary;
    for (const bool whole : {false, true}) {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5));
        ASSERT_TRUE(game.ReadSavedGame(in, whole ? nullptr : &summary));
        in.Close();
    }
    EXPECT_EQ(summary.inPlay, 0);
    EXPECT_EQ(summary.unitCount, 6u);
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->UnitList().Count(), 6);
}
