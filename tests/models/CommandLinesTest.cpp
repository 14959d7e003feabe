// The command links of the selected unit: to its headquarters or its superior, or from every unit
// that answers to a headquarters without a link of its own.
#include <vector>

#include "UnitPassFixture.h"

namespace {

// A squad that leads: a headquarters of the first level.
class LeadingSquad : public InfantryUnit {
  public:
    bool IsHeadquarters(int32_t* level) override
    {
        if (level)
            *level = 1;
        return true;
    }
};

class CommandLines : public UnitPassFixture {
  protected:
    LeadingSquad* AddLeader(float px, float py)
    {
        auto* unit = new LeadingSquad();
        unit->InitialiseFromType(kSquadType, kGermanForce, 3, px, py, 90.0f);
        unit->InitialiseForType();
        Settle(*unit);
        return unit;
    }
    // The command links drawn in one frame of the view with the unit selected.
    std::vector<Battlefield::NotedTargetLine> Links(Unit* selected)
    {
        battle().SelectUnit(selected);
        map().noteTargetLines = 1;
        map().notedTargetLines.clear();
        DrawView();
        std::vector<Battlefield::NotedTargetLine> links;
        for (const auto& line : map().notedTargetLines)
            if (line.style == 13 || line.style == 14)
                links.push_back(line);
        map().noteTargetLines = 0;
        return links;
    }
};

TEST_F(CommandLines, AUnitShowsItsHeadquartersElseItsSuperior)
{
    InfantryUnit* squad = AddSquad(190.0f, 200.0f);
    LeadingSquad* leader = AddLeader(215.0f, 205.0f);
    LeadingSquad* captain = AddLeader(200.0f, 230.0f);
    squad->headquarters = leader;
    squad->linkedUnit = captain;

    auto links = Links(squad);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].style, 13);
    EXPECT_TRUE(links[0].textured);
    EXPECT_FALSE(links[0].wide);
    EXPECT_FLOAT_EQ(links[0].from[0], 190.0f);
    EXPECT_FLOAT_EQ(links[0].to[0], 215.0f);
    EXPECT_FLOAT_EQ(links[0].to[2], leader->GetElevation());

    // The headquarters gone: the line goes to the superior.
    leader->active = 0;
    links = Links(squad);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].style, 14);
    EXPECT_FLOAT_EQ(links[0].to[1], 230.0f);
    // Neither there: no line.
    captain->active = 0;
    EXPECT_TRUE(Links(squad).empty());
    leader->active = captain->active = 1;

    // Play aids hidden, or an enemy unit selected: no link.
    game().SetOption(HidePlayAidsOption, 1);
    EXPECT_TRUE(Links(squad).empty());
    game().SetOption(HidePlayAidsOption, 0);
    InfantryUnit* enemy = AddSquad(180.0f, 190.0f, false);
    enemy->headquarters = leader;
    EXPECT_TRUE(Links(enemy).empty());
}

TEST_F(CommandLines, AHeadquartersWithoutALinkShowsTheUnitsThatAnswerToIt)
{
    LeadingSquad* leader = AddLeader(200.0f, 210.0f);
    InfantryUnit* linked = AddSquad(185.0f, 200.0f);
    InfantryUnit* subordinate = AddSquad(215.0f, 200.0f);
    InfantryUnit* stranger = AddSquad(200.0f, 190.0f);
    InfantryUnit* gone = AddSquad(190.0f, 220.0f);
    BoxVehicle* tank = AddVehicle(225.0f, 215.0f);
    InfantryUnit* offMap = AddSquad(200.0f, 200.0f);
    linked->headquarters = leader;
    subordinate->linkedUnit = leader;
    gone->headquarters = leader;
    gone->active = 0;
    tank->linkedUnit = leader;
    offMap->headquarters = leader;
    offMap->x = -1.0f;
    (void)stranger;

    const auto links = Links(leader);
    ASSERT_EQ(links.size(), 3u);
    // In the battle's list order, each from the unit to the headquarters.
    EXPECT_EQ(links[0].style, 13);
    EXPECT_FLOAT_EQ(links[0].from[0], 185.0f);
    EXPECT_EQ(links[1].style, 14);
    EXPECT_FLOAT_EQ(links[1].from[0], 215.0f);
    EXPECT_EQ(links[2].style, 14);
    EXPECT_FLOAT_EQ(links[2].from[0], 225.0f);
    for (const auto& line : links) {
        EXPECT_FLOAT_EQ(line.to[0], 200.0f);
        EXPECT_FLOAT_EQ(line.to[1], 210.0f);
    }
}

TEST_F(CommandLines, StyleByLinkAndUnit)
{
    LeadingSquad* leader = AddLeader(200.0f, 210.0f);
    InfantryUnit* squad = AddSquad(190.0f, 200.0f);
    squad->headquarters = leader;
    EXPECT_EQ(CommandLineStyle(*squad, leader), 13);
    EXPECT_EQ(CommandLineStyle(*squad, nullptr), -1);
    EXPECT_EQ(CommandLineStyle(*squad, squad), -1) << "not to itself";
    EXPECT_EQ(CommandLineStyle(*leader, squad), -1) << "not a link of the unit";
    squad->headquarters = nullptr;
    squad->linkedUnit = leader;
    EXPECT_EQ(CommandLineStyle(*squad, leader), 14);
    squad->active = 0;
    EXPECT_EQ(CommandLineStyle(*squad, leader), -1);
    squad->active = 1;
    auto* trench = new FortificationUnit();
    trench->InitialiseFromType(FortificationUnit::kTrench, kGermanForce, 205.0f, 205.0f, 0.0f);
    Settle(*trench);
    trench->linkedUnit = leader;
    EXPECT_EQ(CommandLineStyle(*trench, leader), -1) << "only men and vehicles";

    // Nothing in a pick pass.
    map().noteTargetLines = 1;
    map().notedTargetLines.clear();
    renderer().pickMode = 1;
    squad->ShowCommandLink();
    renderer().pickMode = 0;
    EXPECT_TRUE(map().notedTargetLines.empty());
    map().noteTargetLines = 0;
}

} // namespace
