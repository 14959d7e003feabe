// The play balance chosen on a battle's briefing renumbers and renames the strengthened side's
// units. A battle set up so is the same whatever was played before it in the session: the
// numbering starts again from the first company, and every surname of the nation is free again.
// The units the battle was made with keep the platoons and companies it gives them; the extra
// troops stand in formations of their own.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

// Each Allied unit's formation label and leader line, as the unit panel shows them.
std::vector<std::string> AlliedRoster(Battle& battle)
{
    std::vector<std::string> lines;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->side.IsAxis())
            continue;
        PString255 label;
        PString255 leader;
        unit->AppendFormationLabel(label);
        unit->AppendLeaderName(leader, true);
        lines.push_back(std::string(label.CString()) + " | " + leader.CString());
    }
    return lines;
}

struct Place {
    uint32_t word;
    std::string label;
};

// The formation word and label of each of the side's units, on the map and waiting to arrive.
std::map<const Unit*, Place> Formations(Battle& battle, SideNumber side)
{
    std::map<const Unit*, Place> places;
    const auto add = [&](ObjectList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            auto* unit = static_cast<Unit*>(list.GetAt(i));
            if (SideNumberOf(unit->side) != side)
                continue;
            PString255 label;
            unit->AppendFormationLabel(label);
            places[unit] = {unit->formationWord, label.CString()};
        }
    };
    add(battle.UnitList());
    ObjectList& groups = battle.UnitGroups(side);
    for (int g = 0; g < groups.Count(); ++g)
        add(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    return places;
}

// The company and platoon a formation word names (the low number cleared).
uint32_t PlatoonOf(uint32_t word)
{
    return word & ~0x7FFu;
}

} // namespace

class PlayBalanceRosterTest : public ShippedGameFixture {
  protected:
    // The battle taken from the list to its briefing, as the play command opens it.
    static void StartFromTheList(Game& game, const std::string& path)
    {
        auto* stream = new FileStream;
        if (!stream->OpenPath(path.c_str(), false, 5)) {
            delete stream;
            FAIL() << path << " does not open";
        }
        game.SetStartingFromList(true);
        game.StartScenarioFromFile(stream);
        game.SetStartingFromList(false);
    }
    // From the briefing: done, the play balance chosen by its text in the options' pop-up, and
    // the side taken, as a player clicks through.
    static void ChooseBalance(Game& game, const std::string& entry, int32_t command)
    {
        game.HandleCommand(85);
        PopupMenu* balance = game.BattleOptionsPopup(Game::kChoicePlayBalance);
        ASSERT_NE(balance, nullptr);
        int32_t chosen = -1;
        for (int32_t i = 0; i < balance->Count(); ++i)
            if (std::string(balance->ItemText(i).CString()) == entry)
                chosen = i;
        ASSERT_GE(chosen, 0) << entry;
        balance->SetSelection(chosen);
        game.HandleCommand(command);
    }
};

TEST_F(PlayBalanceRosterTest, TheSameBattleWithTheSameBalanceIsNumberedAndNamedAlikeEachTime)
{
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* hollin = ShippedNamed("Hollin Forest");
    ASSERT_NE(hollin, nullptr);
    std::vector<std::string> first;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("set-up " + std::to_string(round));
        ASSERT_TRUE(LoadAsFromTheList(game, hollin->path));
        // Half as many again for the Allies, as the briefing's play balance sets it.
        gBattle->SetPlayBalance(50);
        const std::vector<std::string> roster = AlliedRoster(*gBattle);
        ASSERT_FALSE(roster.empty());
        // The Allies' first unit heads their first company.
        EXPECT_EQ(roster.front().substr(0, roster.front().find(" |")), "HQ, A co");
        if (round == 1)
            first = roster;
        else
            EXPECT_EQ(roster, first);
    }
}

// Every shipped battle, strengthened by half for either side from the briefing: each unit the
// battle was made with keeps its formation (its number, platoon and company) and the label the
// unit panel shows for it; no extra unit is counted into one of those platoons or companies, and
// the copies of the platoons' members stand in platoons of their own.
TEST_F(PlayBalanceRosterTest, TheBattlesOwnUnitsKeepTheirPlatoonsAndCompanies)
{
    Game& game = StartToMainScreen();
    Minimise();
    const struct {
        const char* entry;
        SideNumber side;
    } balances[] = {{"Allied +50%", kAlliedSide}, {"Axis +50%", kAxisSide}};
    int32_t kept = 0, moved = 0, copiesInPlatoons = 0, membersInPlatoons = 0;
    for (const Shipped& s : shipped_) {
        for (const auto& b : balances) {
            SCOPED_TRACE(s.file + " at " + b.entry);
            ASSERT_NO_FATAL_FAILURE(StartFromTheList(game, s.path));
            ASSERT_NE(gBattle, nullptr);
            const std::map<const Unit*, Place> before = Formations(*gBattle, b.side);
            std::set<uint32_t> platoons;
            for (const auto& [unit, place] : before) {
                if (PlatoonOf(place.word) != 0)
                    platoons.insert(PlatoonOf(place.word));
                membersInPlatoons += (place.word >> 11 & 0x7FF) != 0 && (place.word & 0x7FF) != 0;
            }
            // The player takes the other side: the strengthened one is the computer's.
            ASSERT_NO_FATAL_FAILURE(ChooseBalance(game, b.entry, b.side == kAxisSide ? 110 : 109));
            ASSERT_NE(gBattle, nullptr);
            const std::map<const Unit*, Place> after = Formations(*gBattle, b.side);
            ASSERT_GT(after.size(), before.size());
            for (const auto& [unit, place] : after) {
                const auto was = before.find(unit);
                if (was == before.end()) {
                    EXPECT_EQ(platoons.count(PlatoonOf(place.word)), 0u)
                        << "an extra unit labelled " << place.label << " joins the battle's own formation";
                    copiesInPlatoons += (place.word >> 11 & 0x7FF) != 0 && (place.word & 0x7FF) != 0;
                    continue;
                }
                const bool same = place.word == was->second.word && place.label == was->second.label;
                (same ? kept : moved) += 1;
                EXPECT_TRUE(same) << was->second.label << " became " << place.label;
            }
            delete game.DialogPane();
        }
    }
    std::printf("own units keeping their formation: %d, moved: %d; platoon members: %d own, %d extra\n", kept,
                moved, membersInPlatoons, copiesInPlatoons);
    EXPECT_EQ(moved, 0);
    EXPECT_GT(copiesInPlatoons, 0);
}
