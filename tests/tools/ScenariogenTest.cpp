#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "ScenarioToolFixture.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "shell/Game.h"
#include "support/TempDir.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitRoster.h"

namespace {

// A small, valid battle: a brook, a river with a bridged road, a hamlet and a few units a side.
const std::string kValid = R"(# a test battle
name "Test Ford"
date 4406
turns 10
seed 77
map 20 15
base 20
noise 2 150
hill 300 250 80 5
river 30 200 0 200 300
road 0 150 400 150
bridge 200 150 stone
stream 0 40 400 60
woods 20 220 120 220 120 290 20 290
building house 290 110 0
building barn 330 110 90
hedge 250 200 390 200
zone allied 1 0 0 160 300
zone axis 4 240 0 400 300
home allied west
home axis east
flag large 300 150
unit infantry 20 force 0 formation 1 1 1 at 60 120 facing 0 zone 1
unit infantry 20 force 0 at 80 180 facing 0
unit infantry 250 force 29 formation 3 1 1 at 340 180 facing 180 zone 4
unit fort wire force 29 at 250 230 facing 90
group axis turn 3 chance 50 at 390 150
  unit infantry 250 force 29 facing 180
end
end
)";

// The valid text with one line replaced (or, with an empty old line, one added before the end).
std::string With(const std::string& oldLine, const std::string& newLine)
{
    std::string text = kValid;
    if (oldLine.empty()) {
        const size_t end = text.rfind("end\n");
        return text.insert(end, newLine + "\n");
    }
    const size_t at = text.find(oldLine);
    if (at == std::string::npos)
        return "";
    return text.replace(at, oldLine.size(), newLine);
}

int LineOf(const std::string& text, const std::string& line)
{
    const size_t at = text.find(line);
    int n = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        n += text[i] == '\n' ? 1 : 0;
    return n;
}

class ScenariogenTest : public ScenarioToolFixture {};

} // namespace

TEST_F(ScenariogenTest, AValidDescriptionMakesTheScenarioAndItsPicture)
{
    ScenarioError error;
    const std::string out = dir_.File("Test Ford.qve");
    ASSERT_TRUE(Make(kValid, out, error, dir_.File("map.png"))) << error.Text();
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("map.png")));
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->UnitList().Count(), 4);
    // The axis group waits in side 0's list: the battle numbers the Axis side 0.
    EXPECT_EQ(gBattle->UnitGroups(kAxisSide).Count(), 1);
    EXPECT_EQ(gBattle->UnitGroups(kAlliedSide).Count(), 0);
    EXPECT_EQ(gBattle->edgeOwner[0], 1);
    EXPECT_EQ(gBattle->edgeOwner[2], 0);
    EXPECT_STREQ(gBattle->title.CString(), "Test Ford");
}

TEST_F(ScenariogenTest, EveryLeaderHasASurnameOfHisOwn)
{
    ScenarioError error;
    ASSERT_TRUE(
        Make(With("", "unit vehicle 20 force 0 at 90 150 facing 0"), dir_.File("Test Ford.qve"), error))
        << error.Text();
    ASSERT_NE(gBattle, nullptr);
    // By nation: the three allied units and the axis squad (the group's squad waits in its group,
    // outside the battle's list).
    std::map<int32_t, std::vector<uint16_t>> byNation;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != Unit::kFortification)
            byNation[unit->GetNationCode()].push_back(unit->nameCode);
    }
    size_t named = 0;
    for (auto& [nation, codes] : byNation) {
        named += codes.size();
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end())
            << "two leaders of nation " << nation << " share a surname";
    }
    EXPECT_EQ(named, 4u);
}

TEST_F(ScenariogenTest, EachFaultIsRefusedWithItsLineAndNothingIsWritten)
{
    const struct {
        const char* what;
        std::string text;
        std::string line; // the line the message must name ("" for the last line)
        const char* words;
    } cases[] = {
        {"unknown unit type", With("unit infantry 20 force 0 at 80", "unit infantry 9999 force 0 at 80"),
         "unit infantry 9999", "unknown infantry type 9999"},
        {"unit in water", With("", "unit infantry 20 force 0 at 200 250 facing 0"), "at 200 250", "water"},
        {"unit outside its zone", With("", "unit infantry 250 force 29 at 100 100 facing 0 zone 4"),
         "at 100 100", "outside its zone 4"},
        {"bridge that crosses no water", With("bridge 200 150 stone", "bridge 100 150 stone"),
         "bridge 100 150", "crosses no water"},
        {"truncated file", kValid.substr(0, kValid.rfind("end\nend\n") + 4), "", "truncated"},
        {"zone that does not exist", With("", "unit infantry 20 force 0 at 60 60 facing 0 zone 3"), "zone 3",
         "zone 3 does not exist"},
        {"overlapping buildings", With("", "building shed 295 105 45"), "building shed",
         "overlaps the building of line"},
        {"road across water without a bridge", With("bridge 200 150 stone\n", ""), "road 0 150",
         "without a bridge"},
        {"unit outside the map", With("", "unit infantry 20 force 0 at 60 900 facing 0"), "at 60 900",
         "outside the map"},
        {"unknown force", With("", "unit infantry 20 force 17 at 60 60 facing 0"), "force 17",
         "unknown force 17"},
        {"unknown statement", With("", "castle 10 10"), "castle", "not a statement"},
        // The fine ground keeps 45 m at the most: a hill above it would be flattened there.
        {"ground too high", With("base 20", "base 42"), "base 42", "a map keeps heights from -2.5 m up to"},
        {"ground too low", With("base 20", "base 1"), "base 1", "(lower or raise the base)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.text.empty()) << c.what;
        ScenarioError error;
        const std::string out = dir_.File("refused.qve");
        EXPECT_FALSE(Make(c.text, out, error, dir_.File("refused.png"))) << c.what;
        const int expected = c.line.empty() ? static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'))
                                            : LineOf(c.text, c.line);
        EXPECT_EQ(error.line, expected) << c.what << ": " << error.Text();
        EXPECT_NE(error.message.find(c.words), std::string::npos) << c.what << ": " << error.Text();
        EXPECT_NE(error.Text().find("test.txt:" + std::to_string(expected) + ": "), std::string::npos)
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir_.File("refused.png"))) << c.what;
        EXPECT_EQ(gBattle, nullptr) << c.what;
    }
}

// A battle's text names its weather as the conditions panel will show it to the player, so a
// "snow" battle snows and a "fog" battle is foggy; a word of another list is refused at its line.
TEST_F(ScenariogenTest, EachWeatherWordGivesTheWeatherThePanelNamesByIt)
{
    for (int32_t code = 0; code < 8; ++code) {
        PString63 name;
        name.LoadResource(631 + code);
        std::string word;
        for (const char c : std::string(name.CString()))
            if (c != ' ')
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ScenarioError error;
        ASSERT_TRUE(Make(With("turns 10\n", "turns 10\nweather " + word + "\n"), dir_.File("w.qve"), error))
            << word << ": " << error.Text();
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(gBattle->weatherCode, code) << word;
    }
    for (const char* word : {"mist", "haze", "snowfall"}) {
        ScenarioError error;
        const std::string text = With("turns 10\n", std::string("turns 10\nweather ") + word + "\n");
        EXPECT_FALSE(Make(text, dir_.File("w.qve"), error)) << word;
        EXPECT_EQ(error.line, LineOf(text, "weather")) << word << ": " << error.Text();
    }
}

TEST_F(ScenariogenTest, TwoRunsGiveTheSameBytes)
{
    ScenarioError error;
    ASSERT_TRUE(Make(kValid, dir_.File("first.qve"), error)) << error.Text();
    ASSERT_TRUE(Make(kValid, dir_.File("second.qve"), error)) << error.Text();
    const auto first = ReadWholeFile(dir_.File("first.qve"));
    EXPECT_GT(first.size(), 1024u);
    EXPECT_EQ(first, ReadWholeFile(dir_.File("second.qve")));
}

// A shipped description made again here gives the very file the build made beside the program in
// another run (the smallest one: the others differ only in size).
TEST_F(ScenariogenTest, AShippedScenarioIsMadeAlikeInAnotherRun)
{
    std::filesystem::path smallest;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRIN_SCENARIO_SOURCES))
        if (entry.path().extension() == ".txt" &&
            (smallest.empty() || entry.file_size() < std::filesystem::file_size(smallest)))
            smallest = entry.path();
    ASSERT_FALSE(smallest.empty());
    std::string shown = smallest.stem().string();
    std::replace(shown.begin(), shown.end(), '_', ' ');
    const std::string built = std::string(KESTRIN_PROGRAM_DIR) + "/Scenarios/" + shown + ".qve";
    ScenarioError error;
    const std::string again = dir_.File("again.qve");
    ASSERT_TRUE(MakeScenario(smallest.string(), again, "", error)) << error.Text();
    EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(built)) << shown;
}

namespace {

// The valid battle as the first of an operation of three: attacked from the west, the Axis group
// arriving for the second battle.
std::string OperationText()
{
    std::string text =
        With("group axis turn 3 chance 50 at 390 150", "group axis battle 2 chance 50 at 390 150");
    const size_t at = text.find("zone allied 1");
    text.insert(
        at, "attacker allied\noperation 3\naxis west\ndepth 100\nwindow 12\nsupply allied 1\nsupply axis 4\n"
            "scoring losses\n");
    return text;
}

} // namespace

TEST_F(ScenariogenTest, AnOperationCarriesItsFrontSupplyAndTheGroupsForLaterBattles)
{
    ScenarioError error;
    const std::string out = dir_.File("Test Ford.qvf");
    ASSERT_TRUE(Make(OperationText(), out, error)) << error.Text();
    EXPECT_TRUE(std::filesystem::exists(out));
    ASSERT_NE(gBattle, nullptr);
    ASSERT_NE(gOperation, nullptr);
    const Operation& op = *gOperation;
    EXPECT_EQ(op.BattleNumber(), 1);
    EXPECT_EQ(op.BattleCount(), 3);
    EXPECT_EQ(op.sideCode, 1) << "the Allies attack: battle side 1";
    EXPECT_EQ(op.advanceDirection, 0);
    EXPECT_EQ(op.advance, 8) << "the front starts at the far side of the attacker's zone (160 m)";
    EXPECT_FLOAT_EQ(op.depth, 100.0f);
    EXPECT_EQ(op.windowSize, 12);
    // The levels are kept by side byte: the Allies' first, the Axis (side 0) reads the second.
    EXPECT_EQ(op.supplyLevel[kAlliedByte], 1) << "supply allied 1";
    EXPECT_EQ(op.supplyLevel[kAxisByte], 4) << "supply axis 4";
    EXPECT_EQ(op.scoringKind, 2);
    // The group is the operation's: it comes for the second battle.
    EXPECT_EQ(gBattle->UnitGroups(kAxisSide).Count(), 0);
    ASSERT_EQ(op.UnitGroups(kAxisSide).Count(), 1);
    EXPECT_EQ(static_cast<UnitGroup*>(op.UnitGroups(kAxisSide).GetAt(0))->arrivalTurn, 2);
}

TEST_F(ScenariogenTest, AnOperationCarriesItsBriefingsAndItsDaysRound)
{
    std::string text = OperationText();
    const size_t at = text.find("zone allied 1");
    text.insert(at, "briefing allied \"Push east along the road.\"\n"
                    "briefing axis \"Hold the road for three days.\"\n"
                    "briefing general \"Three battles over one map.\"\n"
                    "daycycle 5 0\n");
    ScenarioError error;
    const std::string out = dir_.File("Test Ford.qvf");
    ASSERT_TRUE(Make(text, out, error)) << error.Text();
    ASSERT_NE(gOperation, nullptr);
    ASSERT_NE(gBattle, nullptr);
    // As the game reads the file back: the operation holds the texts the briefing screens show.
    const struct {
        int index;
        const char* text;
    } briefings[] = {{0, "Hold the road for three days.\r"},
                     {1, "Push east along the road.\r"},
                     {2, "Three battles over one map.\r"}};
    for (const auto& b : briefings) {
        const Scenario::BriefingText& held = gOperation->briefing[b.index];
        EXPECT_TRUE(held.present) << b.index;
        EXPECT_EQ(std::string(held.bytes.begin(), held.bytes.end()), b.text) << b.index;
    }
    // The day's round: five battles long, the first at dawn.
    EXPECT_EQ(gOperation->dayCycleLength, 5);
    EXPECT_EQ(gOperation->dayCycleOffset, 0);
    EXPECT_EQ(gBattle->lightCondition, 0);
    EXPECT_FALSE(Make(With("zone allied 1", "daycycle 5 0\nzone allied 1"), dir_.File("b.qve"), error));
    EXPECT_NE(error.message.find("belongs to an operation"), std::string::npos) << error.Text();
}

TEST_F(ScenariogenTest, OperationFaultsAreRefusedWithTheirLines)
{
    const std::string op = OperationText();
    const struct {
        const char* what;
        std::string text;
        std::string out;
        std::string line;
        const char* words;
    } cases[] = {
        {"operation setting in a battle", With("", "depth 100"), "refused.qve", "depth 100",
         "belongs to an operation"},
        {"battle-numbered group in a battle", With("group axis turn 3", "group axis battle 3"), "refused.qve",
         "group axis battle 3", "'battle B' only in an operation"},
        {"operation written as a battle", op, "refused.qve", "operation 3",
         "an operation is written to a .qvf"},
        {"axis away from the attacker's edge",
         [&] {
             std::string t = op;
             return t.replace(t.find("axis west"), 9, "axis east");
         }(),
         "refused.qvf", "axis east", "from the attacker's home edge"},
        {"group for the first battle",
         [&] {
             std::string t = op;
             return t.replace(t.find("battle 2 chance"), 8, "battle 1");
         }(),
         "refused.qvf", "group axis battle 1", "lies outside 2 to 3"},
        {"aircraft given a position", With("", "unit aircraft 14 force 0 at 10 10"), "refused.qve",
         "unit aircraft", "waits off the map"},
        {"unknown aircraft", With("", "unit aircraft 99 force 0"), "refused.qve", "unit aircraft",
         "unknown aircraft type 99"},
    };
    for (const auto& c : cases) {
        ScenarioError error;
        const std::string out = dir_.File(c.out);
        EXPECT_FALSE(Make(c.text, out, error)) << c.what;
        EXPECT_EQ(error.line, LineOf(c.text, c.line)) << c.what << ": " << error.Text();
        EXPECT_NE(error.message.find(c.words), std::string::npos) << c.what << ": " << error.Text();
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        EXPECT_EQ(gBattle, nullptr) << c.what;
    }
}

TEST_F(ScenariogenTest, AircraftWaitOffTheMapForTheirSorties)
{
    ScenarioError error;
    ASSERT_TRUE(Make(With("", "unit aircraft 14 force 0 quality 4"), dir_.File("Test Ford.qve"), error))
        << error.Text();
    ASSERT_NE(gBattle, nullptr);
    int aircraft = 0;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != Unit::kAircraft)
            continue;
        ++aircraft;
        EXPECT_EQ(unit->typeIndex, 14);
        EXPECT_LT(unit->x, 0.0f) << "off the map";
        EXPECT_EQ(unit->side.Raw(), 0) << "the Allies' aircraft";
    }
    EXPECT_EQ(aircraft, 1);
}

// The panel's picture of the field (the scenario's region picture code): farmland by day, at dawn
// and at dusk, farmland at night in a night battle; on light snow, snow and deep snow the same
// field under snow (picture code 6, at night 7), which still leaves it a picture of the panel's
// own (2430 + code below the weather pictures at 2440).
TEST_F(ScenariogenTest, ThePanelShowsTheFieldAtNightAndUnderSnow)
{
    struct Case {
        const char* light;
        const char* ground;
        int32_t picture;
    };
    for (const Case& c : {Case{"day", "dry", 0}, Case{"dawn", "wet", 0}, Case{"dusk", "deepmud", 0},
                          Case{"night", "damp", 5}, Case{"day", "lightsnow", 6}, Case{"dawn", "snow", 6},
                          Case{"dusk", "deepsnow", 6}, Case{"night", "snow", 7}}) {
        SCOPED_TRACE(std::string(c.light) + " " + c.ground);
        ScenarioError error;
        ASSERT_TRUE(Make(With("turns 10", std::string("turns 10\nlight ") + c.light + "\nground " + c.ground),
                         dir_.File("Lit.qve"), error))
            << error.Text();
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(gBattle->Region(), c.picture);
        EXPECT_LT(2430 + gBattle->Region(), 2440);
    }
}

// A vehicle placed as its platoon's headquarters (member 0) is a command vehicle, and the other
// vehicles of the platoon answer to it; a vehicle of a platoon without one answers to the
// company's headquarters, or to nobody.
TEST_F(ScenariogenTest, AVehicleStandingAsItsPlatoonsHeadquartersCommandsThePlatoon)
{
    const std::string text = With("", "unit vehicle 20 force 1 formation 2 1 0 at 60 160 facing 0 zone 1\n"
                                      "unit vehicle 20 force 1 formation 2 1 1 at 60 200 facing 0 zone 1\n"
                                      "unit vehicle 20 force 1 formation 2 2 1 at 100 200 facing 0 zone 1");
    ScenarioError error;
    ASSERT_TRUE(Make(text, dir_.File("Tanks.qve"), error)) << error.Text();
    ASSERT_NE(gBattle, nullptr);
    std::vector<Unit*> tanks;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i)
        if (static_cast<Unit*>(units.GetAt(i))->kind == Unit::kVehicle)
            tanks.push_back(static_cast<Unit*>(units.GetAt(i)));
    ASSERT_EQ(tanks.size(), 3u);
    int32_t level = 0;
    EXPECT_TRUE(tanks[0]->IsHeadquarters(&level));
    EXPECT_EQ(level, 1);
    EXPECT_FALSE(tanks[1]->IsHeadquarters(nullptr));
    EXPECT_EQ(tanks[1]->linkedUnit, tanks[0]);
    EXPECT_FALSE(tanks[2]->IsHeadquarters(nullptr));
    EXPECT_EQ(tanks[2]->linkedUnit, nullptr);
    tanks[1]->UpdateCommandLink();
    EXPECT_TRUE(tanks[1]->IsInCommand()) << "40 m from its platoon's command tank";
}

// A company written in the order the game counts it (its headquarters, each platoon's headquarters
// followed by its squads, then the next company) carries to the battle where each unit stands in
// it, so that the game's roster, numbering the side's units again as a play balance does, gives
// every unit the label it was written with.
TEST_F(ScenariogenTest, TheGamesRosterNumbersAWrittenCompanyAsItWasWritten)
{
    const std::string text = With("unit infantry 20 force 0 formation 1 1 1 at 60 120 facing 0 zone 1",
                                  "unit infantry 50 force 0 formation 1 0 0 at 40 100 facing 0 zone 1\n"
                                  "unit infantry 49 force 0 formation 1 1 0 at 60 60 facing 0 zone 1\n"
                                  "unit infantry 20 force 0 formation 1 1 1 at 60 80 facing 0 zone 1\n"
                                  "unit infantry 20 force 0 formation 1 1 2 at 80 60 facing 0 zone 1\n"
                                  "unit infantry 49 force 0 formation 1 2 0 at 60 220 facing 0 zone 1\n"
                                  "unit infantry 20 force 0 formation 1 2 1 at 60 240 facing 0 zone 1\n"
                                  "unit infantry 50 force 0 formation 2 0 0 at 120 100 facing 0 zone 1");
    ScenarioError error;
    ASSERT_TRUE(Make(text, dir_.File("Company.qve"), error)) << error.Text();
    ASSERT_NE(gBattle, nullptr);
    std::vector<Unit*> company;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && SideNumberOf(unit->side) == kAlliedSide &&
            unit->formationWord != 0)
            company.push_back(unit);
    }
    const auto labels = [&company] {
        std::vector<std::string> texts;
        for (Unit* unit : company) {
            PString63 label;
            unit->AppendFormationLabel(label);
            texts.emplace_back(label.CString());
        }
        return texts;
    };
    const std::vector<std::string> written = {"HQ, A co",
                                              "HQ, 1 plt, A co",
                                              "1 sqd, 1 plt, A co",
                                              "2 sqd, 1 plt, A co",
                                              "HQ, 2 plt, A co",
                                              "1 sqd, 2 plt, A co",
                                              "HQ, B co"};
    ASSERT_EQ(labels(), written);
    ResetUnitRoster(true);
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (SideNumberOf(unit->side) == kAlliedSide)
            unit->AssignRosterNumber();
    }
    EXPECT_EQ(labels(), written);
    EXPECT_EQ(company.front()->rosterNumber, 0);
    EXPECT_EQ(company.back()->rosterNumber, 6);
}

// Each briefing line stands as the screen shows it: a carriage return ends every line (so the last
// one of a paragraph ends the paragraph) and an empty line adds an empty line between paragraphs.
// A line long enough to run under the page buttons is refused with its line number.
TEST_F(ScenariogenTest, BriefingLinesEndWithACarriageReturnAndAnEmptyLineSeparatesParagraphs)
{
    const std::string lines = "briefing axis \"SITUATION. The bridge is ours.\"\n"
                              "briefing axis \"Hold it.\"\n"
                              "briefing axis \"\"\n"
                              "briefing axis \"MISSION. Hold the bridge.\"\n";
    ScenarioError error;
    ScenarioDescription d;
    ASSERT_TRUE(ParseScenarioText("test.txt", With("zone allied 1", lines + "zone allied 1"), d, error))
        << error.Text();
    EXPECT_EQ(d.briefing[0], "SITUATION. The bridge is ours.\rHold it.\r\rMISSION. Hold the bridge.\r");

    const std::string longLine(59, 'x');
    EXPECT_FALSE(ParseScenarioText(
        "test.txt", With("zone allied 1", "briefing axis \"" + longLine + "\"\nzone allied 1"), d, error));
    EXPECT_NE(error.message.find("at most 58 characters"), std::string::npos) << error.Text();
    EXPECT_TRUE(ParseScenarioText(
        "test.txt", With("zone allied 1", "briefing axis \"" + std::string(58, 'x') + "\"\nzone allied 1"), d,
        error))
        << error.Text();
}

// A squad written aboard a half-track starts the battle the game reads riding it: seated in the
// vehicle's first place, where the vehicle stands and facing its way, with the vehicle's zone.
TEST_F(ScenariogenTest, ASquadWrittenAboardAHalfTrackStartsRidingIt)
{
    const std::string text =
        With("", "unit infantry 20 force 1 formation 2 1 1 facing 0 aboard ht\n"
                 "unit vehicle 26 force 1 formation 2 2 1 at 100 100 facing 30 zone 1 label ht");
    ScenarioError error;
    ASSERT_TRUE(Make(text, dir_.File("Riders.qve"), error)) << error.Text();
    ASSERT_NE(gBattle, nullptr);
    Unit* squad = nullptr;
    Unit* halfTrack = nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kVehicle)
            halfTrack = unit;
        else if (unit->kind == Unit::kInfantry && unit->forceIndex == 1)
            squad = unit;
    }
    ASSERT_NE(squad, nullptr);
    ASSERT_NE(halfTrack, nullptr);
    auto* rider = dynamic_cast<InfantryUnit*>(squad);
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->carrier, halfTrack);
    EXPECT_EQ(halfTrack->passengers[0], squad);
    EXPECT_EQ(halfTrack->passengers[1], nullptr);
    EXPECT_EQ(squad->x, 100.0f);
    EXPECT_EQ(squad->y, 100.0f);
    EXPECT_EQ(squad->setupZone, 1u);
}

// A rider the game would not seat is refused at its line: a carrier that is no vehicle, that has
// no places, or whose places a squad already fills, a unit that cannot ride, and labels that name
// nothing or are given twice.
TEST_F(ScenariogenTest, ARiderTheGameWouldNotSeatIsRefusedAtItsLine)
{
    const std::string halfTrack = "unit vehicle 26 force 1 at 100 100 facing 0 zone 1 label ht\n";
    const struct {
        const char* what;
        std::string text;
        std::string line;
        const char* words;
    } cases[] = {
        {"label naming nothing", With("", "unit infantry 20 force 1 facing 0 aboard nobody"), "aboard nobody",
         "no unit is labelled 'nobody'"},
        {"carrier that is a squad",
         With("", "unit infantry 20 force 1 at 60 60 facing 0 label sq\nunit infantry 20 force 1 aboard sq"),
         "aboard sq", "no vehicle"},
        {"vehicle without places",
         With("", "unit vehicle 20 force 1 at 100 100 facing 0 label tank\n"
                  "unit infantry 20 force 1 aboard tank"),
         "aboard tank", "has no room"},
        {"second squad of twelve",
         With("", halfTrack + "unit infantry 20 force 1 aboard ht\n" + "unit infantry 21 force 1 aboard ht"),
         "unit infantry 21 force 1 aboard ht", "has no room"},
        {"vehicle aboard a vehicle", With("", halfTrack + "unit vehicle 26 force 1 aboard ht"),
         "unit vehicle 26 force 1 aboard", "only infantry rides"},
        {"rider given a position", With("", halfTrack + "unit infantry 20 force 1 at 60 60 aboard ht"),
         "at 60 60 aboard", "no position or zone"},
        {"other side's vehicle", With("", halfTrack + "unit infantry 250 force 29 aboard ht"),
         "unit infantry 250 force 29 aboard", "other side"},
        {"label given twice", With("", halfTrack + "unit vehicle 26 force 1 at 120 100 facing 0 label ht"),
         "at 120 100 facing 0 label ht", "already given"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.text.empty()) << c.what;
        ScenarioError error;
        const std::string out = dir_.File("refused.qve");
        EXPECT_FALSE(Make(c.text, out, error)) << c.what;
        EXPECT_EQ(error.line, LineOf(c.text, c.line)) << c.what << ": " << error.Text();
        EXPECT_NE(error.message.find(c.words), std::string::npos) << c.what << ": " << error.Text();
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        EXPECT_EQ(gBattle, nullptr) << c.what;
    }
}

// A unit marked to exit scores by leaving over its side's exit edge: the mark is refused where no
// exit edge is set for its side, or where the unit cannot leave (a fortification), at its line.
TEST_F(ScenariogenTest, AUnitMarkedToExitNeedsItsSidesExitEdge)
{
    const struct {
        const char* what;
        std::string text;
        std::string line;
        const char* words;
    } cases[] = {
        {"no exit edge", With("", "unit infantry 20 force 1 at 60 60 facing 0 zone 1 exits"), "zone 1 exits",
         "needs its side's exit edge"},
        {"fortification", With("", "exit allied east\nunit fort mines force 1 at 60 60 facing 0 exits"),
         "facing 0 exits", "only infantry and vehicles"},
    };
    for (const auto& c : cases) {
        ScenarioError error;
        const std::string out = dir_.File("refused.qve");
        EXPECT_FALSE(Make(c.text, out, error)) << c.what;
        EXPECT_EQ(error.line, LineOf(c.text, c.line)) << c.what << ": " << error.Text();
        EXPECT_NE(error.message.find(c.words), std::string::npos) << c.what << ": " << error.Text();
    }
    ScenarioError error;
    ASSERT_TRUE(Make(With("", "exit allied east\nunit infantry 20 force 1 at 60 60 facing 0 zone 1 exits\n"
                              "unit infantry 20 force 1 at 80 60 facing 0 zone 1"),
                     dir_.File("Exit.qve"), error))
        << error.Text();
    int marked = 0;
    for (int i = 0; i < gBattle->UnitList().Count(); ++i)
        marked += static_cast<Unit*>(gBattle->UnitList().GetAt(i))->exitFlag;
    EXPECT_EQ(marked, 1);
}
