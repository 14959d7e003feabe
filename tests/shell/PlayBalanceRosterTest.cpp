// The play balance chosen on a battle's briefing renumbers and renames the strengthened side's
// units. A battle set up so is the same whatever was played before it in the session: the
// numbering starts again from the first company, and every surname of the nation is free again.
#include <algorithm>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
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

} // namespace

class PlayBalanceRosterTest : public ShippedGameFixture {};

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
