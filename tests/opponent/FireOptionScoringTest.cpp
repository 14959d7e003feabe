/*
 * Pins down the score ScoreFireOption gives a shooter, a target and an ammunition kind, along with
 * the rules that pick a substitute round and hold back scarce ones. Tests set up a weapon record,
 * place opposing units, score the pair and compare the result with a worked figure or with the
 * bounds 0 and 3.4. Weapon records sit in the shared gWeaponTable, so a test that varies a weapon
 * changes its record before scoring. Small subclasses override one query each, letting a test
 * dictate a value.
 */
#include <cmath>

#include "opponent/FireOptionScoring.h"
#include "opponent/TargetEvaluation.h"
#include "tests/opponent/ScoringFixture.h"
#include "units/fire/RoundBlast.h"
#include "units/weapons/WeaponRounds.h"

namespace {

class FireOptionScoringTest : public ScoringFixture {};

// Fixes the fifth argument at true, the seventh at 0 and the eighth at 1; tests that need other
// values there call ScoreFireOption directly. The defaults leave the broad search, morale and the
// close bonus off.
float Score(Unit& s, Unit& t, int32_t k, bool wide = false, bool morale = false, bool closeBonus = false)
{
    return ScoreFireOption(s, t, k, wide, true, morale, 0, 1, closeBonus);
}

// Infantry whose close-assault worth a test sets.
class SetWorthInfantry : public InfantryUnit {
  public:
    float GetAttackValue(float, int32_t*, bool, bool) override { return worth; }
    float worth = 0.0f;
};

} // namespace

TEST_F(FireOptionScoringTest, EarlyResultsByKind)
{
    // Every pair below stands 50 m apart, inside the weapon's reach, so a zero comes from the unit
    // kinds or the ammunition number and not from the range. Ammunition 11 gives 0 even for the
    // infantry pair that scores 1.5 with ammunition 0.
    MakeWeapon(6, 0.0f, 100.0f);
    const struct {
        int32_t shooterKind;
        int32_t targetKind;
        int32_t ammo;
        float expected;
    } cases[] = {
        {Unit::kFortification, Unit::kInfantry, 0, 0.0f}, {Unit::kInfantry, Unit::kInfantry, 11, 0.0f},
        {Unit::kAircraft, Unit::kAircraft, 0, 0.0f},      {Unit::kAircraft, Unit::kInfantry, 0, 3.4f},
        {Unit::kInfantry, Unit::kAircraft, 0, 3.4f},      {Unit::kInfantry, Unit::kInfantry, 0, 1.5f},
    };
    for (const auto& c : cases) {
        ScoringUnit* s = MakeUnit(c.shooterKind, 1, 100.0f, 100.0f, kTestWeapon);
        ScoringUnit* t = MakeUnit(c.targetKind, 0, 150.0f, 100.0f);
        EXPECT_FLOAT_EQ(Score(*s, *t, c.ammo), c.expected)
            << c.shooterKind << " " << c.targetKind << " " << c.ammo;
    }
}

TEST_F(FireOptionScoringTest, OffMapArtilleryCountsOnlyInABroadSearch)
{
    MakeWeapon(5, 0.0f, 5000.0f);
    ScoringUnit* s = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
    ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 300.0f, 100.0f);
    EXPECT_FLOAT_EQ(Score(*s, *t, 0, true), 0.2f);
    EXPECT_FLOAT_EQ(Score(*s, *t, 0, false), 0.0f);
}

// The minimum is inclusive and the maximum exclusive: with 20 to 100, a distance of 20 scores and
// 100 does not. A broad search widens the band by 50 at either end, so a maximum of 100 reaches to
// just under 150, while a minimum of 80 comes down to 30 and 29 still gives 0.
TEST_F(FireOptionScoringTest, RangeGate)
{
    // A flame weapon scores 1.5 against a soft target in reach, 1.0 beyond it in a broad search.
    const struct {
        float minRange;
        float distance;
        bool wide;
        float expected;
    } cases[] = {
        {20.0f, 19.9f, false, 0.0f},  {20.0f, 20.0f, false, 1.5f}, {20.0f, 99.9f, false, 1.5f},
        {20.0f, 100.0f, false, 0.0f}, {20.0f, 100.5f, true, 1.0f}, {20.0f, 149.9f, true, 1.0f},
        {20.0f, 150.0f, true, 0.0f},  {80.0f, 30.0f, true, 1.5f},  {80.0f, 29.0f, true, 0.0f},
        {80.0f, 79.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        // Rebuilt for each row because the range limits belong to the weapon's record and not to
        // the unit.
        MakeWeapon(6, c.minRange, 100.0f);
        ScoringUnit* s = MakeUnit(Unit::kInfantry, 1, 1000.0f, 1000.0f, kTestWeapon);
        ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 1000.0f + c.distance, 1000.0f);
        EXPECT_FLOAT_EQ(Score(*s, *t, 0, c.wide), c.expected)
            << c.minRange << " " << c.distance << " " << c.wide;
    }
}

TEST_F(FireOptionScoringTest, NoWeaponSkipsTheRangeGate)
{
    MakeWeapon(0, 0.0f, 100.0f);
    ScoringUnit* bare = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f);
    ScoringUnit* armed = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
    // Equal attack values leave the weapon as the difference between the shooters. The target is
    // 5000 m away, far past the armed one's maximum of 100.
    bare->attack = armed->attack = 500.0f;
    ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 5100.0f, 100.0f);
    EXPECT_GT(Score(*bare, *t, 0), 0.0f);
    EXPECT_FLOAT_EQ(Score(*armed, *t, 0), 0.0f);
}

TEST_F(FireOptionScoringTest, MoraleScalesLastBeforeTheCap)
{
    MakeWeapon(6, 0.0f, 100.0f);
    // States 0 and 3 keep the whole score, and 7 costs no more than 6. The bonus rows show the
    // factor working on a score of 3.4: state 4 gives 3.4 x 0.8 = 2.72, so the cap does not
    // swallow the loss of morale.
    const struct {
        int state;
        bool closeBonus;
        float expected;
    } cases[] = {
        {0, false, 1.5f},         {3, false, 1.5f},         {4, false, 1.5f * 0.8f},
        {5, false, 1.5f * 0.35f}, {6, false, 1.5f * 0.15f}, {7, false, 1.5f * 0.15f},
        {0, true, 3.4f},          {4, true, 3.4f * 0.8f},   {6, true, 3.4f * 0.15f},
    };
    for (const auto& c : cases) {
        ScoringUnit* s = MakeUnit(Unit::kVehicle, 1, 100.0f, 100.0f, kTestWeapon);
        s->armoured = true;
        s->stress = StressFor(c.state);
        ScoringUnit* t = MakeUnit(Unit::kInfantry, 0, 150.0f, 100.0f);
        t->firingWeapon = true;
        t->speedClass = 1;
        EXPECT_FLOAT_EQ(Score(*s, *t, 0, false, true, c.closeBonus), c.expected)
            << c.state << " " << c.closeBonus;
    }
}

TEST_F(FireOptionScoringTest, SubstitutionTable)
{
    // Find weapons by which of kinds 1 and 3 they fire at the battle's date.
    int32_t with3 = -1;
    int32_t with1Only = -1;
    int32_t withNeither = -1;
    for (int32_t w = 0; w < 221; ++w) {
        if (!gWeaponTable.Find(w))
            continue;
        const bool has1 = FindWeaponRound(2, w, 1, nullptr) != 0;
        const bool has3 = FindWeaponRound(2, w, 3, nullptr) != 0;
        if (has3 && with3 < 0)
            with3 = w;
        if (has1 && !has3 && with1Only < 0)
            with1Only = w;
        if (!has1 && !has3 && withNeither < 0)
            withNeither = w;
    }
    // Without these checks a group with no weapon would pass -1 to the substitution as a weapon
    // number.
    ASSERT_GE(with3, 0);
    ASSERT_GE(with1Only, 0);
    ASSERT_GE(withNeither, 0);
    // Kinds 0, 1 and 2 become 3 where the weapon fires it. Otherwise 0 becomes 1, even for a
    // weapon that lacks kind 1; 3 falls back to 1 if the weapon has that and to 0 if not. Kinds 4,
    // 5 and 6 pass through unchanged.
    const struct {
        int32_t weapon;
        int32_t kind;
        int32_t expected;
    } cases[] = {
        {with3, 0, 3},       {with1Only, 0, 1}, {withNeither, 0, 1}, {with3, 1, 3},
        {with3, 2, 3},       {with1Only, 1, 0}, {with1Only, 2, 0},   {with1Only, 3, 1},
        {withNeither, 3, 0}, {with3, 4, 4},     {with3, 5, 5},       {withNeither, 6, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstituteAmmunitionKind(c.weapon, c.kind), c.expected) << c.weapon << " " << c.kind;
}

TEST_F(FireOptionScoringTest, ShooterTargetAndShotCounterComeBack)
{
    VehicleUnit* tank = Make(kSherman, kUsForce, 100.0f, 100.0f);
    VehicleUnit* enemy = Make(kPanzerIV, kGermanForce, 600.0f, 120.0f);
    ASSERT_NE(tank->side, enemy->side);
    Unit* other = Make(kOpelBlitz, kGermanForce, 300.0f, 400.0f);
    for (int32_t k : {1, 2, 3}) {
        // Set afresh for each kind, with a target other than the enemy being scored, so that a
        // trial target or counter left behind by the scoring shows up.
        tank->target = other;
        tank->aimCounter = 1;
        const float s = Score(*tank, *enemy, k, k == 3);
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 3.4f);
        EXPECT_EQ(tank->target, other);
        EXPECT_EQ(tank->aimCounter, 1);
    }
}

TEST_F(FireOptionScoringTest, ScarceRoundsAreKeptForLikelyShots)
{
    ScoringUnit* s = MakeUnit(Unit::kVehicle, 1, 0.0f, 0.0f);
    ScoringUnit* t = MakeUnit(Unit::kVehicle, 0, 100.0f, 0.0f);
    // Every row loses 5 percent, and a further 0.45 (0.95 x 0.45 = 0.4275) applies when rounds are
    // few and the chance is too low. Shots already counted on this target lower the chance
    // required: with one round left, 0.5 is too low at 0 shots but enough at 1, and 0.3 is too low
    // at 1 but enough at 2.
    const struct {
        uint16_t rounds;
        float chance;
        int16_t shots;
        bool onTarget;
        float factor;
    } cases[] = {
        {5, 0.1f, 0, false, 0.95f},  {1, 0.7f, 0, false, 0.95f},   {1, 0.5f, 1, true, 0.95f},
        {1, 0.5f, 0, true, 0.4275f}, {1, 0.3f, 1, true, 0.4275f},  {1, 0.3f, 2, true, 0.95f},
        {3, 0.3f, 1, true, 0.95f},   {3, 0.2f, 2, false, 0.4275f}, {4, 0.39f, 0, true, 0.4275f},
        {4, 0.14f, 2, true, 0.95f},
    };
    for (const auto& c : cases) {
        s->ammunition[2] = c.rounds;
        s->aimCounter = c.shots;
        s->target = c.onTarget ? t : nullptr;
        float score = 1.0f;
        ConserveScarceRounds(*s, c.chance, *t, score);
        EXPECT_FLOAT_EQ(score, c.factor) << c.rounds << " " << c.chance << " " << c.shots;
    }
    // The cap comes before the factor: 9.0 is cut to 3.4 and then becomes 3.23, whereas the other
    // order would leave 3.4.
    float capped = 9.0f;
    ConserveScarceRounds(*s, 1.0f, *t, capped);
    EXPECT_FLOAT_EQ(capped, 3.4f * 0.95f);
}

TEST_F(FireOptionScoringTest, SeededRandomUnitsStayInRange)
{
    const int types[] = {kPanzerIV, kOpelBlitz, kSherman, kCckw, kPillbox};
    for (int i = 0; i < 30; ++i) {
        const float d = 5.0f + static_cast<float>((i * 97) % 1400);
        Unit* s = nullptr;
        Unit* t = nullptr;
        if (i % 3 == 0)
            s = MakeTeam(2 + i % 8, 2, 100.0f, 100.0f);
        else
            s = Make(types[i % 5], kUsForce, 100.0f, 100.0f);
        if (i % 4 == 1) {
            t = MakeTeam(3 + i % 6, 2, 100.0f + d, 130.0f);
            // Derived from the shooter's side, so that the two are opponents whichever way the
            // shooter was made.
            t->side = SideByte(s->side.IsAxis() ? 0 : 1);
        } else {
            t = Make(types[(i * 7) % 5], kGermanForce, 100.0f + d, 130.0f);
        }
        for (int32_t k = 0; k <= 11; ++k) {
            for (int flags = 0; flags < 8; ++flags) {
                // Bit 0 drives both the broad search and the close bonus, so those two are not
                // tried apart here. A masked value such as 4 converts to true.
                const float f = ScoreFireOption(*s, *t, k, flags & 1, flags & 2, flags & 4, 0, 1, flags & 1);
                EXPECT_FALSE(std::isnan(f));
                EXPECT_GE(f, 0.0f);
                EXPECT_LE(f, 3.4f);
            }
            const float e = EvaluateScore(*s, *t, k);
            EXPECT_FALSE(std::isnan(e));
            EXPECT_GE(e, 0.0f);
            EXPECT_LE(e, 1.0f);
        }
    }
}

TEST_F(FireOptionScoringTest, GunlessFireAtSpottedArmourFloorsAtTheShootersAssaultWorth)
{
    // A team without a gun scores armour by its men's worth; a spotted target never scores below a
    // small share of it, whether the men close in with their antitank weapons or not.
    MakeTeam(4, 2, 0.0f, 0.0f);
    auto* team = new SetWorthInfantry();
    team->InitialiseFromType(kTestInfantry + 4, kUsForce, 3, 100.0f, 100.0f, 0.0f);
    battle_->AddUnit(team);
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 130.0f, 100.0f);
    const struct {
        uint8_t antitank;
        bool wide;
        float worth;
    } cases[] = {
        {1, true, 10000.0f},  {1, true, 15000.0f}, {0, false, 10000.0f},
        {0, false, 15000.0f}, {0, true, 12000.0f}, {2, true, 12500.0f},
    };
    // The worths are chosen so that the floor stays under the cap of 3.4: 10000 x 0.0002 = 2.0 and
    // 15000 gives 3.0.
    for (const auto& c : cases) {
        team->antitankCount = c.antitank;
        team->worth = c.worth;
        tank->spottedLevel = 3;
        EXPECT_FLOAT_EQ(Score(*team, *tank, 0, c.wide), c.worth * 0.0002f)
            << int{c.antitank} << " " << c.wide << " " << c.worth;
    }
}

namespace {

// Men without a gun whose small arms are of one class (0 or 1 rifles and the like, 2 a shaped
// charge, 3 a bundle of grenades).
class SmallArmsShooter : public ScoringUnit {
  public:
    SmallArmsShooter() : ScoringUnit(Unit::kInfantry) {}
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t variant) override
    {
        ScoringUnit::GetWeapon(weaponOut, shotKind, variant);
        return smallArmsClass;
    }
    int32_t smallArmsClass = 0;
};

} // namespace

TEST_F(FireOptionScoringTest, BurstingRoundsAgainstSoftTargetsByWeaponKind)
{
    // A weapon whose high-explosive round bursts at the battle's date, taken for each kind in turn.
    int32_t w = -1;
    for (int32_t i = 0; i < Unit::kNoWeapon && w < 0; ++i)
        if (gWeaponTable.Find(i) && RoundBlastStrength(i, 0) > 20.0f && RoundBlastFalloff(i, 0) > 5.0f)
            w = i;
    ASSERT_GE(w, 0);
    // Refers to the table's own row, so each change of kind below reaches the scoring without a
    // new weapon being made.
    WeaponRecord& weapon = TestRow(gWeaponTable, w);
    weapon.minRange = 0.0f;
    weapon.maxRange = 3000.0f;
    // Against infantry the blast per minute counts 0.000909091 a man's chance, against anything
    // else soft 0.007; infantry guns and rockets lose a third of it, mortars gain a third.
    const struct {
        uint32_t kind;
        float factor;
    } cases[] = {{1, 0.65f}, {2, 1.0f}, {3, 1.0f}, {4, 1.35f}, {9, 0.65f}};
    for (const auto& c : cases) {
        weapon.kind = c.kind;
        ScoringUnit* s = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, w);
        // A round a minute, so that neither score reaches the cap of 3.4.
        s->aimSeconds = 60.0f;
        ScoringUnit* men = MakeUnit(Unit::kInfantry, 0, 400.0f, 100.0f);
        ScoringUnit* truck = MakeUnit(Unit::kVehicle, 0, 400.0f, 100.0f);
        const float againstMen = ScoreFireOption(*s, *men, 0, false, false, false, 0, 1, false);
        const float againstTruck = ScoreFireOption(*s, *truck, 0, false, false, false, 0, 1, false);
        EXPECT_GT(againstMen, 0.0f) << c.kind;
        ASSERT_GT(againstTruck, 0.0f) << c.kind;
        // Both targets stand 300 m away, so the ratio cancels the strength of the burst. At factor
        // 1 it is 0.000909091 / 0.007, about 0.130, and at 0.65 about 0.084.
        EXPECT_NEAR(againstMen / againstTruck, c.factor * 0.000909091f / 0.007f, 1e-4f) << c.kind;
        for (Unit* u : {static_cast<Unit*>(s), static_cast<Unit*>(men), static_cast<Unit*>(truck)})
            u->removed = 1;
    }
}

TEST_F(FireOptionScoringTest, MenWithoutAGunGoAtArmourWithWhatTheirSmallArmsAre)
{
    // From behind a tank, 20 m off: rifles (classes 0 and 1) cannot go through its plates, a
    // shaped charge (2) or a bundle of grenades (3) can.
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 300.0f, 300.0f);
    tank->facing = 0.0f;
    const struct {
        int32_t smallArmsClass;
        bool through;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        auto* men = new SmallArmsShooter();
        men->side = SideByte(tank->side.IsAxis() ? 0 : 1);
        men->x = 280.0f;
        men->y = 300.0f;
        men->active = 1;
        men->attack = 100.0f;
        men->smallArmsClass = c.smallArmsClass;
        battle_->AddUnit(men);
        ASSERT_NE(men->side, tank->side);
        // Seeded again for each class, so that all four are scored from the same random numbers.
        SeedRandom(5);
        const float score = ScoreFireOption(*men, *tank, 0, false, false, false, 0, 0, false);
        if (c.through)
            EXPECT_GT(score, 0.0f) << c.smallArmsClass;
        else
            EXPECT_FLOAT_EQ(score, 0.0f) << c.smallArmsClass;
        men->removed = 1;
    }
}

TEST_F(FireOptionScoringTest, CanisterAtMenCountsTheLossesOfFiveShots)
{
    // A 75 mm gun's canister (ammunition kind 4) at a team of four in the open, a round a minute:
    // the blast is (0.1292 b^2 - 2.49 b - 7.246) x 60 / 60 x 1.5 for calibre b, at full strength
    // up to 50 m and by 2,500 / d^2 beyond, nothing past 250 m. Each man and one more stands a
    // chance of blast x 0.2 x 0.000909091 a shot; five shots' losses are shared over
    // round((4 + 7) / 2) = 6.
    MakeWeapon(2, 0.0f, 1000.0f);
    // For 75 mm the bracket is 726.75 - 186.75 - 7.246 = 532.754, which makes the blast about 799.
    // At 30 m on level ground h is about 0.145, five shots cost about 2.72 men and the score is
    // 2.72 / 6 = 0.453.
    const float blast = (0.1292f * 75.0f * 75.0f - 2.49f * 75.0f - 7.246f) * 1.5f;
    for (const float range : {30.0f, 100.0f, 240.0f, 260.0f}) {
        ScoringUnit* gun = MakeUnit(Unit::kInfantry, 1, 100.0f, 100.0f, kTestWeapon);
        // The two times asserted below must add up to 60 seconds, 59.9 of them from here, or the
        // 60 / 60 term in the formula would not be 1.
        gun->aimSeconds = 59.9f;
        ASSERT_FLOAT_EQ(gun->GetFireRange(false, 1) + gun->GetAimTime(false, true), 60.0f);
        InfantryUnit* team = MakeTeam(4, 2, 100.0f + range, 100.0f);
        team->side = SideByte(0);
        const float dz = team->GetElevation() - gun->GetElevation();
        const float d = std::sqrt(range * range + dz * dz);
        float expected = 0.0f;
        // The gun itself reaches 1000 m, so the zero expected at 260 m comes from the canister's
        // own limit and not from the range gate.
        if (d <= 250.0f) {
            const float h = blast * (d <= 50.0f ? 1.0f : 2500.0f / (d * d)) * 0.2f * 0.000909091f;
            // Each shot takes its share of those still standing, so the losses approach 5 but
            // cannot pass it.
            float lost = 0.0f;
            for (int shot = 0; shot < 5; ++shot)
                lost += (5.0f - lost) * h;
            expected = lost / 6.0f;
        }
        EXPECT_NEAR(ScoreFireOption(*gun, *team, 4, false, false, false, 0, 1, false), expected, 1e-5f)
            << range;
        gun->removed = 1;
        team->removed = 1;
    }
}
