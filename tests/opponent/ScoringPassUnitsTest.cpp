#include "opponent/ScoringPassUnits.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/TargetEvaluation.h"
#include "opponent/WeightedChoiceList.h"
#include "tests/opponent/ScoringFixture.h"
#include "tests/support/RollingGround.h"
#include "units/sight/SightLineMemo.h"

namespace {

class ScoringPassUnitsTest : public ScoringFixture {
  protected:
    // Forty units of both sides, some armoured, some not active in each of the ways a unit can
    // fail to be, most aiming at one of the first five.
    void MakeCrowd()
    {
        MakeWeapon(0, 0.0f, 1000.0f);
        std::mt19937 random(23);
        std::uniform_int_distribution<int> pick(0, 9);
        std::uniform_real_distribution<float> along(300.0f, 700.0f);
        for (int i = 0; i < 40; ++i) {
            ScoringUnit* u = MakeUnit(Unit::kInfantry, static_cast<uint8_t>(i % 2), along(random),
                                      along(random), kTestWeapon);
            u->attack = 50.0f + 10.0f * static_cast<float>(i);
            u->ammunition[0] = 40;
            u->armoured = pick(random) < 3;
            switch (pick(random)) {
            case 0:
                u->spottedLevel = 1;
                break;
            case 1:
                u->contactLost = 1;
                break;
            case 2:
                u->refound = 1;
                break;
            case 3:
                u->removed = 1;
                break;
            default:
                break;
            }
            crowd.push_back(u);
        }
        for (ScoringUnit* u : crowd) {
            const int aim = pick(random);
            u->target = aim < 5 && crowd[aim] != u ? crowd[aim] : nullptr;
        }
    }
    ObjectList& Units() { return battle_->UnitList(); }
    // The threat the team poses to the scorer, worked out with a scoring pass open or without.
    WeightedChoiceList Threat(InfantryUnit& team, VehicleUnit& scorer, bool passOpen)
    {
        WeightedChoiceList out;
        if (passOpen) {
            const SightLineMemo still;
            ScoringPassUnits pass(Units());
            FillThreatClasses(team, out, scorer, true, false, false);
        } else {
            FillThreatClasses(team, out, scorer, true, false, false);
        }
        return out;
    }

    std::vector<ScoringUnit*> crowd;
};

std::vector<Unit*> Scan(ObjectList& units, const std::function<bool(Unit&)>& accept)
{
    std::vector<Unit*> found;
    for (int i = 0; i < units.Count(); ++i)
        if (accept(*static_cast<Unit*>(units.GetAt(i))))
            found.push_back(static_cast<Unit*>(units.GetAt(i)));
    return found;
}

std::vector<Unit*> Listed(std::span<Unit* const> answer)
{
    return {answer.begin(), answer.end()};
}

// Whether two choice lists hold the same entries with the same weights, to the bit.
bool SameChoices(const WeightedChoiceList& a, const WeightedChoiceList& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.IndexAt(i) != b.IndexAt(i) ||
            std::bit_cast<uint32_t>(a.WeightAt(i)) != std::bit_cast<uint32_t>(b.WeightAt(i)))
            return false;
    return true;
}

} // namespace

TEST_F(ScoringPassUnitsTest, EachAnswerIsThePlainScanInListOrder)
{
    MakeCrowd();
    ScoringUnit outsider(Unit::kInfantry);
    ScoringPassUnits pass(Units());
    const auto armoured = Scan(Units(), [](Unit& u) { return u.IsArmored(0, 0) && u.IsActive(); });
    EXPECT_GT(armoured.size(), 2u);
    EXPECT_EQ(Listed(pass.ArmouredActive()), armoured);
    size_t shooters = 0;
    for (Unit* target : Scan(Units(), [](Unit&) { return true; })) {
        const auto firing = Scan(Units(), [target](Unit& u) { return u.target == target; });
        EXPECT_EQ(Listed(pass.FiringAt(*target)), firing) << target->x;
        shooters += firing.size();
    }
    // Most units aim somewhere, several at each of the five targets.
    EXPECT_GT(shooters, 15u);
    EXPECT_TRUE(pass.FiringAt(outsider).empty());
}

// Many units aiming at random: at one another, at units outside the list or at nothing, many at
// a few targets and one at each of many, with a new pass for every round.
TEST_F(ScoringPassUnitsTest, WhoFiresAtEachUnitIsThePlainScanOverRandomAims)
{
    MakeWeapon(0, 0.0f, 1000.0f);
    std::mt19937 random(85);
    std::vector<ScoringUnit*> units;
    for (int i = 0; i < 300; ++i)
        units.push_back(MakeUnit(Unit::kInfantry, static_cast<uint8_t>(i % 2), 100.0f + static_cast<float>(i),
                                 500.0f, kTestWeapon));
    ScoringUnit outsiders[4] = {ScoringUnit(Unit::kInfantry), ScoringUnit(Unit::kInfantry),
                                ScoringUnit(Unit::kInfantry), ScoringUnit(Unit::kInfantry)};
    for (int round = 0; round < 12; ++round) {
        // Rounds aim at a narrowing share of the units, so that some have a crowd firing at them.
        const int spread = round % 4 == 0 ? 300 : (round % 4 == 1 ? 40 : (round % 4 == 2 ? 3 : 1));
        std::uniform_int_distribution<int> kind(0, 9), pick(0, spread - 1), outside(0, 3);
        for (ScoringUnit* u : units) {
            const int k = kind(random);
            u->target = k < 2 ? nullptr
                              : (k < 3 ? static_cast<Unit*>(&outsiders[static_cast<size_t>(outside(random))])
                                       : static_cast<Unit*>(units[static_cast<size_t>(pick(random))]));
        }
        ScoringPassUnits pass(Units());
        size_t shooters = 0;
        for (Unit* target : Scan(Units(), [](Unit&) { return true; })) {
            const auto firing = Scan(Units(), [target](Unit& u) { return u.target == target; });
            ASSERT_EQ(Listed(pass.FiringAt(*target)), firing) << round;
            shooters += firing.size();
        }
        for (ScoringUnit& outsider : outsiders) {
            const auto firing = Scan(Units(), [&outsider](Unit& u) { return u.target == &outsider; });
            ASSERT_EQ(Listed(pass.FiringAt(outsider)), firing) << round;
            shooters += firing.size();
        }
        EXPECT_EQ(shooters, Scan(Units(), [](Unit& u) { return u.target != nullptr; }).size());
    }
    for (ScoringUnit* u : units)
        u->target = nullptr;
}

TEST_F(ScoringPassUnitsTest, OnlyTheInnermostPassOverTheListAnswers)
{
    ObjectList other;
    EXPECT_EQ(ScoringPassUnits::OpenFor(Units()), nullptr);
    {
        ScoringPassUnits outer(Units());
        EXPECT_EQ(ScoringPassUnits::OpenFor(Units()), &outer);
        EXPECT_EQ(ScoringPassUnits::OpenFor(other), nullptr);
        {
            ScoringPassUnits inner(Units());
            EXPECT_EQ(ScoringPassUnits::OpenFor(Units()), &inner);
        }
        EXPECT_EQ(ScoringPassUnits::OpenFor(Units()), &outer);
    }
    EXPECT_EQ(ScoringPassUnits::OpenFor(Units()), nullptr);
}

// The pressure on a candidate sums the fire of every unit aiming at it: with a pass open the sum
// runs over the same units in the same order, so every weight is the same to the bit.
TEST_F(ScoringPassUnitsTest, PressureIsTheSameWithAPassOpen)
{
    MakeCrowd();
    WeightedChoiceList value;
    value.Add(1, 0.4f, false);
    value.Add(2, 0.6f, false);
    WeightedChoiceList priority;
    priority.Add(0, 0.3f, false);
    priority.Add(2, 0.7f, false);
    int pressed = 0;
    for (int t = 0; t < 5; ++t) {
        for (ScoringUnit* scorer : {crowd[10], crowd[11], crowd[t == 0 ? 1 : 0]}) {
            WeightedChoiceList plain;
            FillPressureClasses(*scorer, *crowd[t], value, priority, plain);
            WeightedChoiceList passed;
            {
                ScoringPassUnits pass(Units());
                FillPressureClasses(*scorer, *crowd[t], value, priority, passed);
            }
            EXPECT_TRUE(SameChoices(passed, plain)) << t;
            // The same candidate with nobody aiming at it.
            std::vector<Unit*> aims;
            for (ScoringUnit* u : crowd) {
                aims.push_back(u->target);
                u->target = nullptr;
            }
            WeightedChoiceList quiet;
            FillPressureClasses(*scorer, *crowd[t], value, priority, quiet);
            for (size_t k = 0; k < crowd.size(); ++k)
                crowd[k]->target = aims[k];
            pressed += !SameChoices(plain, quiet);
        }
    }
    // The fire at the candidates counted: the sums were not all 0.
    EXPECT_GT(pressed, 3);
}

// The heights are taken once for the time nothing moves, each as the unit gives it; with no memo
// open there are none, and a new still time takes them again.
TEST_F(ScoringPassUnitsTest, ArmouredHeightsAreEachUnitsOwnWhileNothingMoves)
{
    MakeCrowd();
    ScoringPassUnits pass(Units());
    EXPECT_TRUE(pass.ArmouredHeights().empty());
    const auto expectOwn = [&pass](const char* what) {
        const std::span<Unit* const> armoured = pass.ArmouredActive();
        const std::span<const float> heights = pass.ArmouredHeights();
        ASSERT_EQ(heights.size(), armoured.size()) << what;
        for (size_t k = 0; k < armoured.size(); ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(heights[k]),
                      std::bit_cast<uint32_t>(armoured[k]->GetElevation()))
                << what << " " << k;
    };
    {
        const SightLineMemo still;
        expectOwn("first still time");
    }
    // Between still times the units may move, and a unit under a bridge stands lower.
    Unit* first = pass.ArmouredActive().front();
    if (Battlefield* map = Battlefield::Current()) {
        const int i = static_cast<int>(first->x * 0.5f), j = static_cast<int>(first->y * 0.5f);
        uint16_t& cell = map->FineCell(i, j);
        cell = static_cast<uint16_t>((53 << 10) | (cell & Battlefield::kHeightIndexMask));
        first->heightAboveGround = -1.0f;
    }
    {
        const SightLineMemo still;
        expectOwn("second still time");
    }
    EXPECT_TRUE(pass.ArmouredHeights().empty());
}

// An anti-tank team's threat looks for the nearest armoured enemy: with a pass open while nothing
// moves, the heights are taken once, and every threat list comes out the same to the bit.
TEST_F(ScoringPassUnitsTest, AnAntiTankTeamsThreatIsTheSameWithAPassOpenWhileNothingMoves)
{
    // Hills, so that the heights weigh in the distances; the teams' weapon reaches some tanks
    // and not others, so that how near the nearest stands decides the threat.
    battle_->SetBattlefield(BuildRollingGround().release());
    MakeWeapon(0, 0.0f, 40.0f);
    std::mt19937 random(41);
    std::uniform_real_distribution<float> along(400.0f, 560.0f);
    std::vector<VehicleUnit*> tanks;
    for (int i = 0; i < 24; ++i) {
        // Victims of two kinds, so that picking another victim shows in the threat.
        VehicleUnit* tank = Make(i % 4 < 2 ? kSherman : kPanzerIV, i % 2 ? kUsForce : kGermanForce,
                                 along(random), along(random));
        tanks.push_back(tank);
    }
    std::vector<InfantryUnit*> teams;
    for (int i = 0; i < 10; ++i) {
        InfantryUnit* team = MakeTeam(3, 1, along(random), along(random));
        team->antitankCount = 2;
        team->antitankWeapon = kTestWeapon;
        teams.push_back(team);
    }
    int decided = 0;
    for (InfantryUnit* team : teams)
        for (VehicleUnit* scorer : {tanks[1], tanks[3], tanks[6]}) {
            const uint32_t draws = gRandom.State();
            WeightedChoiceList plain;
            FillThreatClasses(*team, plain, *scorer, true, false, false);
            gRandom.Seed(draws);
            WeightedChoiceList passed;
            {
                const SightLineMemo still;
                ScoringPassUnits pass(Units());
                ASSERT_EQ(pass.ArmouredHeights().size(), pass.ArmouredActive().size());
                FillThreatClasses(*team, passed, *scorer, true, false, false);
            }
            EXPECT_TRUE(SameChoices(passed, plain)) << team->x << ", " << team->y;
            // The same team without its anti-tank weapons: the victim no longer decides.
            team->antitankCount = 0;
            WeightedChoiceList unarmed;
            FillThreatClasses(*team, unarmed, *scorer, true, false, false);
            team->antitankCount = 2;
            gRandom.Seed(draws);
            decided += !SameChoices(plain, unarmed);
        }
    // The nearest victim decided the threat of several teams.
    EXPECT_GT(decided, 5);
}

// Two victims where the heights decide which is nearer: the farther on the map stands level with
// the team, the nearer on the map stands on a slope above it. The team's weapon reaches the one
// that is truly nearer and not the other, so a victim picked by the wrong heights shows.
TEST_F(ScoringPassUnitsTest, TheHeightsDecideTheNearestVictimWithAPassOpen)
{
    battle_->SetBattlefield(BuildRollingGround().release());
    InfantryUnit* team = MakeTeam(3, 1, 300.0f, 300.0f);
    team->antitankCount = 2;
    team->antitankWeapon = kTestWeapon;
    // The team reaches 1.2 times its weapon's whole metres: 200.4 m.
    MakeWeapon(0, 0.0f, 167.0f);
    constexpr float kReach = 1.2f * 167.0f;
    const float teamHeight = team->GetElevation();
    VehicleUnit* level = Make(kSherman, kUsForce, 300.0f, 300.0f);
    VehicleUnit* above = Make(kSherman, kUsForce, 300.0f, 300.0f);
    const auto place = [](Unit& unit, float r, float a) {
        unit.x = 300.0f + r * std::cos(a);
        unit.y = 300.0f + r * std::sin(a);
    };
    const auto distance = [&](Unit& unit) {
        const float dz = unit.GetElevation() - teamHeight;
        return std::sqrt((unit.x - 300.0f) * (unit.x - 300.0f) + (unit.y - 300.0f) * (unit.y - 300.0f) +
                         dz * dz);
    };
    // The level one, just within reach: the direction whose point is nearest the team's height.
    const auto pick = [&](Unit& unit, float r, bool most) {
        float best = most ? -1.0f : 1e9f;
        float angle = 0.0f;
        for (int k = 0; k < 3600; ++k) {
            place(unit, r, static_cast<float>(k) * 0.00174533f);
            const float dz = std::fabs(unit.GetElevation() - teamHeight);
            if (most ? dz > best : dz < best) {
                best = dz;
                angle = static_cast<float>(k) * 0.00174533f;
            }
        }
        place(unit, r, angle);
    };
    pick(*level, kReach - 0.3f, false);
    // The one above, nearer on the map but out of reach: the direction with the most height.
    pick(*above, kReach - 0.35f, true);
    ASSERT_LT(distance(*level), kReach);
    ASSERT_GT(distance(*above), kReach);
    VehicleUnit* scorer = Make(kSherman, kUsForce, 500.0f, 500.0f);
    const auto threat = [&](bool passOpen) { return Threat(*team, *scorer, passOpen); };
    const uint32_t draws = gRandom.State();
    const WeightedChoiceList plain = threat(false);
    gRandom.Seed(draws);
    EXPECT_TRUE(SameChoices(threat(true), plain));
    // With only the one above as a victim the threat is another.
    level->removed = 1;
    gRandom.Seed(draws);
    EXPECT_FALSE(SameChoices(threat(false), plain));
}

// An anti-tank team with tanks of its own side beside it and the enemy's out of its reach: with a
// pass open as without, only enemy armour counts as a victim, so the threat is the one without any.
TEST_F(ScoringPassUnitsTest, AnAntiTankTeamWeighsOnlyEnemyArmourWithAPassOpen)
{
    battle_->SetBattlefield(BuildRollingGround().release());
    MakeWeapon(0, 0.0f, 40.0f);
    InfantryUnit* team = MakeTeam(3, 1, 300.0f, 300.0f);
    team->antitankCount = 2;
    team->antitankWeapon = kTestWeapon;
    // The team is of the German force.
    const int ownForce = kGermanForce;
    const int enemyForce = kUsForce;
    Make(kSherman, ownForce, 310.0f, 300.0f);
    Make(kPanzerIV, ownForce, 300.0f, 320.0f);
    VehicleUnit* enemy = Make(kSherman, enemyForce, 420.0f, 300.0f);
    ASSERT_NE(enemy->side, team->side);
    VehicleUnit* scorer = Make(kSherman, enemyForce, 500.0f, 500.0f);
    const auto threat = [&](bool passOpen) { return Threat(*team, *scorer, passOpen); };
    const uint32_t draws = gRandom.State();
    const WeightedChoiceList plain = threat(false);
    gRandom.Seed(draws);
    EXPECT_TRUE(SameChoices(threat(true), plain));
    // The enemy brought within reach becomes the victim, and the threat another.
    enemy->x = 330.0f;
    gRandom.Seed(draws);
    const WeightedChoiceList nearEnemy = threat(false);
    EXPECT_FALSE(SameChoices(nearEnemy, plain));
    gRandom.Seed(draws);
    EXPECT_TRUE(SameChoices(threat(true), nearEnemy));
}
