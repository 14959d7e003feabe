/*
 * Splits infantry squads into two units and joins them again, checking how men, arms, items,
 * position and outside links are shared out. MakeSquad builds a squad, SplitTeam puts the new team
 * into the battle's unit list, and the halves then point at each other through splitPartner, which
 * is how the tests reach the team. RejoinTeam goes the other way: the squad takes back the team's
 * men and state, and the link goes. The type row has to be set up before a unit is made from it.
 */
#include <cmath>

#include "InfantryFixture.h"
#include "map/MapFixture.h"

namespace {

class InfantrySplitTest : public InfantryFixture {
  protected:
    // Rewrites the shared kTestType row before making the unit, so a second call with another head
    // count also changes the type behind squads made earlier in the same test. Category 1 matters
    // for splitting: the last test shows a unit without it being refused.
    InfantryUnit* MakeSquad(int men)
    {
        MakeTeam(men).category = 1;
        InfantryUnit* squad = Make(kTestType);
        squad->spottedLevel = 2;
        return squad;
    }
    static InfantryUnit* TeamOf(InfantryUnit* squad) { return squad->splitPartner; }
};

TEST_F(InfantrySplitTest, MenAndItemsAreShared)
{
    struct Case {
        int men;
        uint8_t antitank, assault, explosives;
        int squadMen, teamMen;
        uint8_t squadAntitank, teamAntitank, squadAssault, teamAssault;
    };
    // The squad takes the odd man and the team the bigger part of the items: 9 men go 5 and 4, an
    // antitank count of 4 goes 1 and 3, and a single item goes to the team. A lone man still
    // splits, leaving a team with no men.
    const Case cases[] = {
        {9, 4, 3, 10, 5, 4, 1, 3, 1, 2},
        {9, 0, 2, 0, 5, 4, 0, 0, 0, 2},
        {8, 1, 1, 3, 4, 4, 0, 1, 0, 1},
        {1, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        InfantryUnit* squad = MakeSquad(c.men);
        squad->antitankCount = c.antitank;
        squad->assaultLevel = c.assault;
        squad->explosiveCount = c.explosives;
        const int before = battle_->UnitList().Count();
        squad->SplitTeam();
        InfantryUnit* team = TeamOf(squad);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(battle_->UnitList().Count(), before + 1);
        // The team goes in directly after its squad, not at the end of the list.
        EXPECT_EQ(battle_->UnitList().IndexOf(team), battle_->UnitList().IndexOf(squad) + 1);
        EXPECT_EQ(team->splitPartner, squad);
        // The squad is flagged as the larger half even when the men divide evenly, as 8 do into 4
        // and 4.
        EXPECT_EQ(squad->isLargerHalf, 1);
        EXPECT_EQ(team->isLargerHalf, 0);
        EXPECT_EQ(squad->GetRemainingMen(), c.squadMen) << c.men;
        EXPECT_EQ(team->GetRemainingMen(), c.teamMen) << c.men;
        EXPECT_EQ(squad->antitankCount, c.squadAntitank);
        EXPECT_EQ(team->antitankCount, c.teamAntitank);
        EXPECT_EQ(squad->assaultLevel, c.squadAssault);
        EXPECT_EQ(team->assaultLevel, c.teamAssault);
        EXPECT_EQ(squad->explosiveCount + team->explosiveCount, c.explosives);
        // The squad's share is cut to a whole number and the team has the rest: 10 x 0.35 = 3.5
        // gives 3 and 7, and 3 x 0.35 = 1.05 gives 1 and 2.
        EXPECT_EQ(squad->explosiveCount, static_cast<int>(c.explosives * 0.35f));
        EXPECT_EQ(squad->memberCounts[0] + team->memberCounts[0], c.men);
        EXPECT_EQ(team->killTally.first, 0);
        EXPECT_EQ(team->waypointCount, 0);
    }
}

TEST_F(InfantrySplitTest, TheSquadKeepsTheBestWeapons)
{
    InfantryTypeRecord& row = MakeTeam(6);
    row.category = 1;
    row.slots = 2;
    // The stronger arm goes to the second slot, so that keeping the best weapons cannot be
    // mistaken for filling the slots in order.
    gSmallArmTable.FindMutable(1)->firepower[4] = 10.0f;
    gSmallArmTable.FindMutable(2)->firepower[4] = 30.0f;
    InfantryUnit* squad = Make(kTestType);
    squad->memberSmallArms[0] = 1;
    squad->memberCounts[0] = 4;
    squad->memberSmallArms[1] = 2;
    squad->memberCounts[1] = 2;
    squad->SplitTeam();
    InfantryUnit* team = TeamOf(squad);
    // Six men split 3 and 3. The squad first keeps both men with arm 2, then fills its third place
    // with one man from arm 1, which leaves three arm 1 men for the team.
    EXPECT_EQ(squad->memberCounts[1], 2);
    EXPECT_EQ(squad->memberCounts[0], 1);
    EXPECT_EQ(team->memberCounts[0], 3);
    EXPECT_EQ(team->memberCounts[1], 0);
}

TEST_F(InfantrySplitTest, WithNowhereToGoTheTeamStandsOnTheSquadsPoint)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    // Ground no man can enter all round.
    constexpr int kImpassable = 36;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            uint16_t& cell = map.FineCell(i, j);
            // The ground kind sits above the low ten bits of the cell; the mask keeps the height
            // index, so the ground changes but not its height.
            cell = static_cast<uint16_t>((kImpassable << 10) | (cell & Battlefield::kHeightIndexMask));
        }
    InfantryUnit* squad = MakeSquad(9);
    squad->SplitTeam();
    EXPECT_FLOAT_EQ(TeamOf(squad)->x, squad->x);
    EXPECT_FLOAT_EQ(TeamOf(squad)->y, squad->y);
}

TEST_F(InfantrySplitTest, OnOpenGroundTheTeamStandsAFewMetresAway)
{
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    InfantryUnit* squad = MakeSquad(9);
    squad->SplitTeam();
    const InfantryUnit* team = TeamOf(squad);
    // The team may land on either side of the squad on each axis, hence the absolute values; the
    // offset is 3 on both axes, about 4.2 in a straight line.
    EXPECT_FLOAT_EQ(std::fabs(team->x - squad->x), 3.0f);
    EXPECT_FLOAT_EQ(std::fabs(team->y - squad->y), 3.0f);
    EXPECT_GE(team->positionErrorX, -10);
    EXPECT_LE(team->positionErrorX, 10);
}

TEST_F(InfantrySplitTest, ATeamWithNoFloorNearbyComesDownWhereItLastLooked)
{
    // A squad upstairs where no floor lies within reach: every try is refused for want of a
    // floor, yet the ground there can be entered, so the team keeps the last point it tried
    // (near the squad, never on its exact point) and stands on the ground.
    battle_->SetBattlefield(BuildMap(10, 10, CellSource()).release());
    InfantryUnit* squad = MakeSquad(9);
    squad->heightAboveGround = 1.0f;
    squad->SplitTeam();
    const InfantryUnit* team = TeamOf(squad);
    // One coordinate may match the squad's; only both together would mean the squad's exact point.
    EXPECT_FALSE(team->x == squad->x && team->y == squad->y);
    EXPECT_LE(std::fabs(team->x - squad->x), 20.0f);
    EXPECT_LE(std::fabs(team->y - squad->y), 20.0f);
    EXPECT_FLOAT_EQ(team->heightAboveGround, 0.0f);
    EXPECT_FLOAT_EQ(squad->heightAboveGround, 1.0f);
}

TEST_F(InfantrySplitTest, RejoiningRestoresTheMenAndLeavesNoLink)
{
    InfantryUnit* squad = MakeSquad(9);
    squad->antitankCount = 4;
    squad->assaultLevel = 3;
    squad->SplitTeam();
    InfantryUnit* team = TeamOf(squad);
    // Each half picks up more items than the whole may hold, and the team takes a loss.
    squad->antitankCount = 3;
    // The sums are 3 + 3 = 6 and, for assault, 2 + 2 = 4; after rejoining they are held to 4 and
    // 3.
    team->antitankCount = 3;
    squad->assaultLevel = 2;
    team->assaultLevel = 2;
    // Casualties are counted against the type's full 9 men, so a team of 4 already carries 5.
    // Adding one leaves 3 men, where setting the field to 1 would give 8.
    team->casualties += 1;
    team->hitTally.first = 2;
    InfantryUnit* enemy = Make(kTestType, kGermanForce, 150.0f, 150.0f);
    InfantryUnit* friendAtTeam = Make(kTestType, kUsForce, 120.0f, 120.0f);
    enemy->target = team;
    friendAtTeam->linkedUnit = team;
    friendAtTeam->splitPartner = team;

    squad->RejoinTeam();
    EXPECT_EQ(squad->GetRemainingMen(), 5 + 3);
    EXPECT_EQ(squad->memberCounts[0], 8);
    EXPECT_EQ(squad->antitankCount, 4);
    EXPECT_EQ(squad->assaultLevel, 3);
    EXPECT_EQ(squad->hitTally.first, 2);
    EXPECT_EQ(squad->splitPartner, nullptr);
    // An enemy aiming at the team is turned to the squad, while a third unit's splitPartner link
    // to the team is cleared below instead of passed on.
    EXPECT_EQ(enemy->target, squad);
    EXPECT_FALSE(battle_->UnitList().Contains(team));
    for (int i = 0; i < battle_->UnitList().Count(); ++i) {
        auto* unit = static_cast<Unit*>(battle_->UnitList().GetAt(i));
        for (Unit* link :
             {unit->target, unit->orderedTarget, unit->turnStartTarget, unit->headquarters, unit->linkedUnit})
            EXPECT_NE(link, team);
    }
    EXPECT_EQ(friendAtTeam->splitPartner, nullptr);
    // The squad keeps the merged half until it goes itself.
    EXPECT_EQ(squad->ownedObject, team);
}

TEST_F(InfantrySplitTest, RejoiningBlendsByTheShareOfMen)
{
    InfantryUnit* squad = MakeSquad(9);
    squad->SplitTeam();
    InfantryUnit* team = TeamOf(squad);
    // The squad keeps 5 men, the team has lost one of its 4: f = 5 / (5 + 3) = 0.625.
    team->casualties += 1;
    squad->ammunition[0] = 40;
    team->ammunition[0] = 8;
    squad->stress = 20.0f;
    team->stress = 60.0f;
    squad->spottedLevel = 1;
    team->spottedLevel = 3;
    // Only the team is shown where the enemy last saw it.
    squad->contactLost = 0;
    squad->refound = 1;
    team->contactLost = 1;
    team->refound = 0;
    team->lastKnownX = 50.0f;
    team->lastKnownY = 60.0f;
    team->positionErrorX = 4;
    team->positionErrorY = -5;

    squad->RejoinTeam();
    EXPECT_EQ(squad->GetRemainingMen(), 8);
    EXPECT_EQ(squad->ammunition[0], 28); // trunc(40 x 0.625 + 8 x 0.375)
    // Stress uses the same shares: 20 x 0.625 + 60 x 0.375 = 12.5 + 22.5 = 35. The spotted level
    // is not blended; the higher of 1 and 3 stands.
    EXPECT_FLOAT_EQ(squad->stress, 35.0f);
    EXPECT_EQ(squad->spottedLevel, 3);
    // Contact state is taken over whole from the half that was lost from sight, its last known
    // point and position error with it, since an average would name a place where nobody was seen.
    EXPECT_EQ(squad->contactLost, 1);
    EXPECT_EQ(squad->refound, 0);
    EXPECT_FLOAT_EQ(squad->lastKnownX, 50.0f);
    EXPECT_FLOAT_EQ(squad->lastKnownY, 60.0f);
    EXPECT_EQ(squad->positionErrorX, 4);
    EXPECT_EQ(squad->positionErrorY, -5);
}

TEST_F(InfantrySplitTest, ASquadMaySplitDownToTwoThirds)
{
    struct Case {
        int casualties;
        bool may;
    };
    // Of 9 men, 3 casualties leave 6, exactly two thirds, which is still enough; 4 leave 5 and the
    // split is refused.
    for (const Case& c : {Case{0, true}, Case{3, true}, Case{4, false}}) {
        InfantryUnit* squad = MakeSquad(9);
        squad->casualties = c.casualties;
        EXPECT_EQ(squad->CanSplit(), c.may) << c.casualties;
    }
    InfantryUnit* split = MakeSquad(9);
    split->SplitTeam();
    EXPECT_FALSE(split->CanSplit());
    // Setting the row up again without category 1 leaves the category as the difference from
    // MakeSquad, since the spotted level is the same 2.
    MakeTeam(9);
    InfantryUnit* team = Make(kTestType);
    team->spottedLevel = 2;
    EXPECT_FALSE(team->CanSplit());
}

} // namespace
