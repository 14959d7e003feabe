#include <cmath>
#include <cstdio>

#include "InfantryFixture.h"

namespace {

class InfantryValueTest : public InfantryFixture {
  protected:
    // Rows of the American block of the game data.
    static constexpr int kRifleSquad = 20;
    static constexpr int kMachineGunTeam = 22;
    static constexpr int kMortarTeam = 24;
    static constexpr int kAntitankGun = 25;
    static constexpr int kBazookaTeam = 26;
    static constexpr int kPlatoonHeadquarters = 27;
    static constexpr int kFlameTeam = 30;
    static constexpr int kSniper = 31;
    static constexpr int kTruckCrew = 134;
};

TEST_F(InfantryValueTest, MenLostLowerTheUnitsOwnWorthButNotItsTypes)
{
    InfantryUnit* squad = Make(kRifleSquad);
    const float full = squad->GetValue(0, 0);
    const float type = squad->GetValue(1, 0);
    EXPECT_GT(full, 15.0f);
    EXPECT_FLOAT_EQ(type, full);

    ASSERT_TRUE(squad->InflictCasualties(6, 1.0f, true, false, false));
    ASSERT_EQ(squad->GetRemainingMen(), 6);
    const float half = squad->GetValue(0, 0);
    EXPECT_LT(half, full * 0.75f);
    EXPECT_GT(half, full * 0.25f);
    // The type's worth is the same whatever befalls the unit.
    squad->stress = 700.0f;
    EXPECT_FLOAT_EQ(squad->GetValue(1, 0), type);
}

TEST_F(InfantryValueTest, RatingTheTypeLeavesTheSimulationGeneratorAlone)
{
    InfantryUnit* squad = Make(kRifleSquad);
    const uint32_t before = gRandom.State();
    const float first = squad->GetValue(1, 0);
    EXPECT_EQ(gRandom.State(), before);
    // Whatever the generator holds, the type rates the same.
    RandomInt(1000);
    RandomInt(1000);
    EXPECT_FLOAT_EQ(squad->GetValue(1, 0), first);
    EXPECT_FLOAT_EQ(Make(kRifleSquad)->GetValue(1, 0), first);
}

TEST_F(InfantryValueTest, TeamsRateAgainstARifleSquadAsTheirWeaponsWarrant)
{
    const float squad = Make(kRifleSquad)->GetValue(1, 0);
    struct Case {
        int type;
        float atLeast; // share of the rifle squad's worth
        float atMost;
    };
    const Case cases[] = {
        // Six men with a machine gun: half a squad's men, a good part of its fire.
        {kMachineGunTeam, 0.4f, 1.0f},
        // Two men with a rocket launcher: far more than two riflemen, less than a squad.
        {kBazookaTeam, 0.3f, 1.0f},
        {kFlameTeam, 0.25f, 1.0f},
        // Three men with a light mortar.
        {kMortarTeam, 0.2f, 1.0f},
        // A gun and its crew weigh about a squad, though the crew must haul it.
        {kAntitankGun, 0.8f, 5.0f},
        {kPlatoonHeadquarters, 0.3f, 1.2f},
        // One man, however good a shot.
        {kSniper, 0.1f, 0.5f},
        // The crew of a truck: a few men with carbines.
        {kTruckCrew, 0.1f, 0.5f},
    };
    for (const Case& c : cases) {
        const float v = Make(c.type)->GetValue(1, 0);
        EXPECT_GE(v, squad * c.atLeast) << "type " << c.type << " worth " << v << " against " << squad;
        EXPECT_LE(v, squad * c.atMost) << "type " << c.type << " worth " << v << " against " << squad;
    }
}

TEST_F(InfantryValueTest, QualityRaisesTheWorth)
{
    auto* green = new InfantryUnit();
    green->InitialiseFromType(kRifleSquad, kUsForce, 0, 100.0f, 100.0f, 0.0f);
    battle_->AddUnit(green);
    auto* veteran = new InfantryUnit();
    veteran->InitialiseFromType(kRifleSquad, kUsForce, 6, 100.0f, 100.0f, 0.0f);
    battle_->AddUnit(veteran);
    EXPECT_LT(green->GetValue(1, 0), veteran->GetValue(1, 0));
}

// Every infantry type of the data set up and valued, written beside the test binary for a person
// to read.
TEST_F(InfantryValueTest, EveryTypeIsValuedAndThePrintedTableIsWritten)
{
    std::FILE* out = std::fopen("infantry-value-table.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%-5s %-40s %-5s %-8s\n", "type", "name", "men", "value");
    int valued = 0;
    for (int32_t type = 0; type < gInfantryTypeTable.Count(); ++type) {
        const InfantryTypeRecord& row = gInfantryTypeTable.Row(type);
        if (row.name[0] == 0 || row.men <= 0)
            continue;
        battle_->date = std::max<int32_t>(row.date, 4106);
        const int force = type >= 247 && type < 500 ? kGermanForce : kUsForce;
        const float value = Make(type, force)->GetValue(1, 0);
        EXPECT_TRUE(std::isfinite(value)) << type;
        EXPECT_GT(value, 0.0f) << type;
        std::fprintf(out, "%-5d %-40s %-5d %-8.2f\n", type, row.name, row.men, value);
        ++valued;
    }
    std::fprintf(out, "\nvalue of a fresh unit of the type at average quality\n");
    std::fclose(out);
    EXPECT_GE(valued, 20);
}

TEST_F(InfantryValueTest, RarityFollowsTheScenariosSetting)
{
    InfantryTypeRecord& row = MakeTeam(4);
    row.date = 4401;
    row.perBattle = 16;
    for (uint8_t& c : row.availability)
        c = 14;
    // Two and a half years on the type is a common sight; its first months it was rare.
    row.availability[0] = 2;
    row.availability[5] = 8;
    InfantryUnit* unit = Make(kTestType);
    struct Case {
        int32_t setting;
        int16_t date;
        float factor;
    };
    const Case cases[] = {
        {2, 4401, 1.0f},                  // no rarity
        {1, 4401, 0.9f},                  // the per-battle byte's entry
        {1, 4506, 0.9f}, {0, 4401, 3.0f}, // the first month's class
        {0, 4312, 3.0f},                  // before the type's date: its first month
        {0, 4406, 1.5f},                  // the sixth month
        {0, 4410, 1.0f},
    };
    for (const Case& c : cases) {
        battle_->battleByte = c.setting;
        battle_->date = c.date;
        EXPECT_FLOAT_EQ(unit->GetAvailabilityFactor(), c.factor) << c.setting << " " << c.date;
    }
    gBattle = nullptr;
    EXPECT_FLOAT_EQ(unit->GetAvailabilityFactor(), 1.0f);
    gBattle = battle_.get();
}

} // namespace
