#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kRadians = 0.0174533f;
constexpr int kTowedClass = 5;

} // namespace

// Hits on vehicles: the struck face and location, bursts, damage and crew, direct hits.
class VehicleHitsTest : public VehicleFixture {
  protected:
    // A type made to measure: every plate as thick as given, the roof as given, the crew.
    VehicleTypeRecord& Plated(int16_t plate, int16_t roof, int8_t crew = 4, bool turret = true)
    {
        VehicleTypeRecord& row = TestType(kPanzerIV);
        // Thickness and slope of each plate lie in pairs.
        auto* pairs = reinterpret_cast<int16_t*>(&row.packed148);
        for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i) {
            pairs[2 * i] = plate;
            pairs[2 * i + 1] = 0;
        }
        row.roofTurret = row.roofHull = roof;
        row.crew = crew;
        row.hasTurret = turret ? 1 : 0;
        // Tough enough that no burst in these tests wrecks it outright.
        row.toughness = 100;
        row.extraPlatePercent = 0;
        row.flags = 0;
        return row;
    }
    static void PointAt(const Unit& unit, float bearing, float distance, float* px, float* py)
    {
        *px = unit.x + distance * std::cos((unit.facing + bearing) * kRadians);
        *py = unit.y + distance * std::sin((unit.facing + bearing) * kRadians);
    }
    // A burst at the bearing and distance from the vehicle, the height above its hull.
    static ShotRecord Burst(VehicleUnit& v, int32_t shotKind, float bearing, float distance, float height)
    {
        ShotRecord shot;
        shot.shotKind = shotKind;
        shot.weapon = 80;
        PointAt(v, bearing, distance, &shot.landingX, &shot.landingY);
        shot.landingHeight = v.GetElevation() + height;
        shot.startX = shot.landingX;
        shot.startY = shot.landingY;
        return shot;
    }
    // A direct shot of the weapon's round fired from the bearing and range.
    static ShotRecord Fired(VehicleUnit& v, int32_t weapon, int32_t roundKind, float bearing, float range)
    {
        ShotRecord shot;
        shot.shotKind = 2;
        shot.weapon = weapon;
        shot.roundKind = roundKind;
        PointAt(v, bearing, range, &shot.startX, &shot.startY);
        shot.startHeight = v.GetElevation();
        shot.landingX = v.x;
        shot.landingY = v.y;
        shot.landingHeight = v.GetElevation() + 1.0f;
        shot.struckUnit = &v;
        return shot;
    }
    int TimedItemCount() { return battle_->TimedItems(0).Count() + battle_->TimedItems(1).Count(); }
};

TEST_F(VehicleHitsTest, TheStruckFaceFollowsTheBearing)
{
    VehicleUnit* v = Make(kPanzerIV);
    struct Case {
        float bearing;
        int face;
        float sideWeight;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f},   {20.0f, 0, 0.0f},  {35.0f, 0, 0.5f},  {50.0f, 0, 50.0f / 70.0f}, {70.1f, 1, 1.0f},
        {90.0f, 1, 1.0f},  {109.9f, 1, 1.0f}, {145.0f, 2, 0.5f}, {161.0f, 2, 0.0f},         {180.0f, 2, 0.0f},
        {-90.0f, 1, 1.0f}, {-20.0f, 0, 0.0f}, {-35.0f, 0, 0.5f}, {-170.0f, 2, 0.0f},
    };
    for (const Case& c : cases) {
        float px = 0.0f, py = 0.0f;
        PointAt(*v, c.bearing, 200.0f, &px, &py);
        float w = -1.0f;
        EXPECT_EQ(v->GetHitFacet(px, py, false, true, &w), c.face) << c.bearing;
        EXPECT_NEAR(w, c.sideWeight, 1e-3f) << c.bearing;
    }
    // The side chance when it is drawn: 0 at 20 degrees, a half at 35, all at 70.
    for (const auto& [bearing, share] : {std::pair{20.0f, 0.0f}, {35.0f, 0.5f}, {70.0f, 1.0f}}) {
        float px = 0.0f, py = 0.0f;
        PointAt(*v, bearing, 200.0f, &px, &py);
        int sides = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i)
            sides += v->GetHitFacet(px, py, false, true, nullptr) == 1 ? 1 : 0;
        EXPECT_NEAR(static_cast<float>(sides) / n, share, 0.03f) << bearing;
    }
}

TEST_F(VehicleHitsTest, RolledLocationsMatchTheTableInEachCase)
{
    struct Case {
        bool turret;
        bool hullDown;
        float shares[7];
    };
    const Case cases[] = {
        {false, false, {0.0f, 0.75f, 0.15f, 0.0f, 0.0f, 0.08f, 0.02f}},
        {true, false, {0.30f, 0.48f, 0.12f, 0.0f, 0.0f, 0.08f, 0.02f}},
        {false, true, {0.0f, 0.94f, 0.0f, 0.0f, 0.0f, 0.0f, 0.06f}},
        {true, true, {0.70f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f}},
    };
    for (const Case& c : cases) {
        Plated(50, 10, 4, c.turret);
        VehicleUnit* v = Make(kTestType);
        v->hiddenHull = c.hullDown ? 1 : 0;
        int counts[7] = {};
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            ++counts[v->RollHitLocation(false, false, 1.0f, true, 0.5f, nullptr)];
        for (int l = 0; l < 7; ++l)
            EXPECT_NEAR(static_cast<float>(counts[l]) / n, c.shares[l], 0.012f)
                << "turret " << c.turret << " hull down " << c.hullDown << " location " << l;
    }
}

TEST_F(VehicleHitsTest, ABurstHighAboveAnOpenVehicleStrikesItsRoof)
{
    // Thick plates all round and no roof: only a roof strike gets through, and then the crew
    // falls to the blast.
    Plated(200, 0);
    for (int i = 0; i < 30; ++i) {
        VehicleUnit* v = Make(kTestType);
        v->buttonedUp = 1;
        ShotRecord above = Burst(*v, 2, RandomFloat(360.0f), 3.0f, 4.0f);
        ASSERT_GE(v->ImpactAngleFromAbove(above.landingX, above.landingY, above.landingHeight), 40.0f);
        v->TakeHit(1000.0f, 0, &above);
        EXPECT_EQ(v->casualties, 4);

        VehicleUnit* w = Make(kTestType);
        w->buttonedUp = 1;
        ShotRecord level = Burst(*w, 2, RandomFloat(360.0f), 10.0f, 0.0f);
        w->TakeHit(1000.0f, 0, &level);
        EXPECT_EQ(w->casualties, 0);
    }
}

TEST_F(VehicleHitsTest, AnOrdinaryBlastDefeatsOnlyArmourBelowATenth)
{
    Plated(1, 1);
    struct Case {
        int shotKind;
        float condition;
        bool throughAlways;
        bool throughNever;
    };
    const Case cases[] = {
        {2, 0.05f, true, false},
        {2, 0.2f, false, true},
        {0, 0.2f, false, true},
        {2, 1.0f, false, true},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 20; ++i) {
            VehicleUnit* v = Make(kTestType);
            v->buttonedUp = 1;
            v->conditionFactors[0] = c.condition;
            ShotRecord shot = Burst(*v, c.shotKind, 0.0f, 5.0f, 0.0f);
            v->TakeHit(550.0f, 0, &shot);
            if (c.throughAlways) {
                EXPECT_EQ(v->casualties, 4) << c.condition;
            }
            if (c.throughNever) {
                EXPECT_EQ(v->casualties, 0) << c.condition;
            }
        }
    // A flame burst (shot kind 6) burns through far more than a tenth.
    int through = 0;
    for (int i = 0; i < 40; ++i) {
        VehicleUnit* v = Make(kTestType);
        v->buttonedUp = 1;
        ShotRecord shot = Burst(*v, 6, 0.0f, 5.0f, 0.0f);
        v->TakeHit(550.0f, 0, &shot);
        through += v->casualties > 0 ? 1 : 0;
    }
    EXPECT_GT(through, 20);
}

TEST_F(VehicleHitsTest, ABlastThatDoesNotGoThroughHurtsOnlyAnOpenCrewAndOnlyOneMan)
{
    // The chance that one man of an open crew falls: (blast count x 0.05 + 1) x strength / 275,
    // halved behind a front shield, at most 0.8, and 0.6 for a heavy blast.
    struct Case {
        const char* what;
        float strength;
        int blastCount;
        bool shield;
        bool heavy;
        bool closed;
        bool pillbox;
        float chance;
    };
    const Case cases[] = {
        {"plain", 110.0f, 0, false, false, false, false, 0.4f},
        {"ten blasts", 110.0f, 10, false, false, false, false, 0.6f},
        {"front shield", 110.0f, 0, true, false, false, false, 0.2f},
        {"strong", 500.0f, 0, false, false, false, false, 0.8f},
        {"heavy", 27.5f, 0, false, true, false, false, 0.6f},
        {"hatches closed", 500.0f, 0, false, false, true, false, 0.0f},
        {"pillbox", 500.0f, 0, false, false, false, true, 0.0f},
    };
    constexpr int n = 2000;
    for (const Case& c : cases) {
        VehicleTypeRecord& row = Plated(50, 20, 4);
        if (c.pillbox)
            row.vehicleClass = VehicleUnit::kPillboxClass;
        int lost = 0;
        for (int i = 0; i < n; ++i) {
            VehicleUnit* v = Make(kTestType, kGermanForce, 100.0f, 100.0f);
            v->buttonedUp = c.closed ? 1 : 0;
            v->ApplyNonPenetratingHit(c.strength, c.blastCount, c.shield, c.heavy);
            ASSERT_LE(v->casualties, 1) << c.what;
            lost += v->casualties;
        }
        EXPECT_NEAR(static_cast<float>(lost) / n, c.chance, 0.035f) << c.what;
    }
}

TEST_F(VehicleHitsTest, TheKnockOutChanceIsCappedAndFixedForFlameAndCharges)
{
    // No crew, so that only the knock-out roll can knock the vehicle out; no armour in the way.
    Plated(1, 1, 0);
    struct Case {
        int shotKind;
        float share;
    };
    for (const Case& c : {Case{2, 0.8f}, Case{3, 0.8f}, Case{6, 0.5f}, Case{9, 0.5f}}) {
        int out = 0;
        const int n = 500;
        for (int i = 0; i < n; ++i) {
            VehicleUnit* v = Make(kTestType);
            v->conditionFactors[0] = 0.0f;
            ShotRecord shot = Burst(*v, c.shotKind, 0.0f, 5.0f, 0.0f);
            v->TakeHit(100000.0f, 0, &shot);
            out += v->knockedOut ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<float>(out) / n, c.share, 0.06f) << c.shotKind;
    }
}

TEST_F(VehicleHitsTest, ABurstThatKnocksOutAPillboxSetsItAlightButSeldomBlowsItUp)
{
    // An anti-armour charge (the antitank grenade bundle) bursting at a pillbox it was thrown at
    // goes through where there is no armour. A knock-out always sets a pillbox on fire; only a
    // fire of the round's own (one in ten) may explode, at even odds, so about one knock-out in
    // twenty explodes.
    VehicleTypeRecord& row = Plated(1, 1, 0);
    row.vehicleClass = VehicleUnit::kPillboxClass;
    int out = 0;
    int burning = 0;
    int exploded = 0;
    constexpr int n = 2000;
    for (int i = 0; i < n; ++i) {
        VehicleUnit* v = Make(kTestType, kGermanForce, 100.0f, 100.0f);
        v->conditionFactors[0] = 0.0f;
        ShotRecord shot = Burst(*v, 8, 0.0f, 5.0f, 0.0f);
        shot.weapon = 191;
        shot.target = v;
        const int items = battle_->TimedItems(1).Count();
        v->TakeHit(100000.0f, 0, &shot);
        out += v->knockedOut;
        burning += v->smoking;
        exploded += battle_->TimedItems(1).Count() > items ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<float>(out) / n, 0.8f, 0.04f);
    EXPECT_EQ(burning, out);
    EXPECT_NEAR(static_cast<float>(exploded) / static_cast<float>(out), 0.05f, 0.02f);
}

TEST_F(VehicleHitsTest, SoftVehiclesLoseOnlyCrewToFlameAndLoadsNeverBurn)
{
    for (int i = 0; i < 60; ++i) {
        VehicleUnit* truck = Make(kOpelBlitz);
        ASSERT_FALSE(truck->IsArmored(0, 0));
        ShotRecord shot = Burst(*truck, 7, 0.0f, 3.0f, 0.0f);
        truck->TakeHit(300.0f, 0, &shot);
        EXPECT_EQ(truck->smoking, 0);
        if (truck->knockedOut) {
            EXPECT_GE(truck->casualties, truck->Type().crew);
        }
    }
    VehicleTypeRecord& load = Plated(0, 0, 2, false);
    load.vehicleClass = kTowedClass;
    for (int kind : {0, 2, 3, 6}) {
        for (int i = 0; i < 30; ++i) {
            VehicleUnit* v = Make(kTestType);
            ShotRecord shot = Burst(*v, kind, 0.0f, 3.0f, 0.0f);
            v->TakeHit(5000.0f, 0, &shot);
            EXPECT_EQ(v->smoking, 0);
            EXPECT_EQ(v->stress, 0.0f);
        }
    }
}

TEST_F(VehicleHitsTest, FireOnALoadKnocksItOutWithoutFireOrExplosion)
{
    VehicleTypeRecord& load = Plated(0, 0, 2, false);
    load.vehicleClass = kTowedClass;
    VehicleUnit* v = Make(kTestType);
    const int items = TimedItemCount();
    v->ApplyDamage(false, true, true, 0.0f, false, false, 1.0f, 1.0f, false);
    EXPECT_EQ(v->knockedOut, 1);
    EXPECT_EQ(v->smoking, 0);
    EXPECT_EQ(TimedItemCount(), items);
}

TEST_F(VehicleHitsTest, TwoCrewLostMakeTheNextCasualtyAbandonTheVehicle)
{
    struct Case {
        int vehicleClass;
        int lostBefore;
        bool leaves;
    };
    const Case cases[] = {
        {4, 0, false}, {4, 1, true}, {4, 2, true}, {6, 1, false}, {6, 2, true},
    };
    for (const Case& c : cases) {
        VehicleTypeRecord& row = Plated(50, 20, 5);
        row.vehicleClass = static_cast<uint32_t>(c.vehicleClass);
        VehicleUnit* v = Make(kTestType);
        v->buttonedUp = 1;
        v->casualties = c.lostBefore;
        v->ApplyDamage(false, false, false, 1.0f, true, true, 0.0f, 0.0f, false);
        EXPECT_EQ(v->casualties, c.lostBefore + 1);
        EXPECT_EQ(v->bailOutDelay >= 0, c.leaves) << c.vehicleClass << " " << c.lostBefore;
    }
}

TEST_F(VehicleHitsTest, AnExplosionPostsARoofBlastAboveTheWreck)
{
    for (const auto& [type, weapon] : {std::pair{kPanzerIV, 80}, std::pair{kOpelBlitz, 71}}) {
        VehicleUnit* v = Make(type);
        const int before = battle_->TimedItems(1).Count();
        v->ApplyDamage(true, true, true, 0.0f, false, false, 1.0f, 1.0f, false);
        EXPECT_EQ(v->active, 0);
        ASSERT_EQ(battle_->TimedItems(1).Count(), before + 1);
        auto* blast = static_cast<ShotRecord*>(battle_->TimedItems(1).GetAt(before));
        EXPECT_EQ(blast->shotKind, 2);
        EXPECT_EQ(blast->weapon, weapon);
        EXPECT_EQ(blast->topAttack, 1);
        EXPECT_FLOAT_EQ(blast->landingHeight, v->GetElevation() + 1.5f);

        // Beside it, a roofless vehicle with thick plates takes the blast on its top.
        Plated(200, 0);
        VehicleUnit* near = Make(kTestType, kGermanForce, v->x + 4.0f, v->y);
        near->buttonedUp = 1;
        near->TakeHit(1000.0f, 0, blast);
        EXPECT_EQ(near->casualties, 4);
    }
}

TEST_F(VehicleHitsTest, OnlyTheFirstCrossingOfPanicHalvesTheStepsToTheNextLookRound)
{
    // Crossing stress 350 halves the steps to the crew's next look round for threats and cuts
    // them to at most 80; a second shock above 350 leaves them. The reaction clock that paces
    // the target search is not touched.
    struct Case {
        int32_t timer;
        int32_t after;
    };
    for (const Case& c : {Case{60, 30}, Case{201, 80}, Case{159, 79}}) {
        VehicleUnit* v = Make(kPanzerIV);
        v->stress = 300.0f;
        v->soundTimer = c.timer;
        v->reactionCountdown = 150;
        v->AddCrewShock(500.0f, false, false);
        ASSERT_GE(v->stress, 350.0f);
        EXPECT_EQ(v->soundTimer, c.after) << c.timer;
        EXPECT_EQ(v->forceThreatReaction, 1);
        v->AddCrewShock(500.0f, false, false);
        EXPECT_EQ(v->soundTimer, c.after) << c.timer;
        EXPECT_EQ(v->reactionCountdown, 150);
    }
}

TEST_F(VehicleHitsTest, TheCrewWaitsByUrgencySeverityAndArmourBeforeLeaving)
{
    // The wait in seconds: 2 x 3^(k / 10) for k from 1 to 39 when urgent, else 5 to 65; above a
    // severity of 0.65 a curve shortens it (to 0.3 of it at 1.0). Five seconds more, 40 steps a
    // second, and a third of that for a soft vehicle.
    struct Case {
        int type;
        bool urgent;
        float severity;
        int divisor;
    };
    const Case cases[] = {
        {kPanzerIV, true, 0.0f, 1},  {kPanzerIV, false, 0.0f, 1}, {kPanzerIV, true, 0.8f, 1},
        {kPanzerIV, false, 1.0f, 1}, {kOpelBlitz, true, 0.0f, 3}, {kOpelBlitz, false, 0.5f, 3},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SeedRandom(seed);
            int delay = c.urgent ? static_cast<int>(2.0 * std::pow(3.0, 0.1 * RandomIntFrom1(39)))
                                 : RandomInt(61) + 5;
            if (c.severity > 0.65f) {
                const double s = c.severity;
                delay = static_cast<int>(delay * (3.985507 * s * s - 8.576087 * s + 4.89058));
            }
            VehicleUnit* v = Make(c.type);
            SeedRandom(seed);
            v->ScheduleAbandon(c.severity, c.urgent);
            EXPECT_EQ(v->bailOutDelay, (delay + 5) * 40 / c.divisor)
                << c.type << " " << c.urgent << " " << c.severity;
            EXPECT_EQ(v->bailOutFlag, c.urgent ? 1 : 0);
            EXPECT_FLOAT_EQ(v->moveBlockTime, 300.0f);
        }
    // No crew left: the vehicle simply drops out.
    VehicleUnit* empty = Make(kPanzerIV);
    empty->casualties = empty->Type().crew;
    empty->ScheduleAbandon(0.0f, true);
    EXPECT_EQ(empty->bailOutDelay, -1);
    EXPECT_EQ(empty->active, 0);
}

TEST_F(VehicleHitsTest, ASecondAbandonmentOnlyShortensTheWait)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        VehicleUnit* fresh = Make(kPanzerIV);
        VehicleUnit* waiting = Make(kPanzerIV);
        waiting->bailOutDelay = 1000;
        SeedRandom(seed);
        fresh->ScheduleAbandon(0.0f, false);
        SeedRandom(seed);
        waiting->ScheduleAbandon(0.0f, false);
        EXPECT_EQ(waiting->bailOutDelay, std::min(fresh->bailOutDelay, 600));
        EXPECT_FLOAT_EQ(waiting->fireBlockTime, 300.0f);
    }
}

TEST_F(VehicleHitsTest, DirectHitsNeverFindAWeakSpotOnAPillbox)
{
    VehicleUnit* pillbox = Make(kPillbox);
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    for (int i = 0; i < 2000; ++i) {
        ShotRecord shot = Fired(*pillbox, gun, 1, 0.0f, 300.0f);
        battle_->hitReportFlags[kWeakSpotNotice] = 0;
        pillbox->TestPenetration(&shot, i % 3, 0, nullptr);
        ASSERT_EQ(battle_->hitReportFlags[kWeakSpotNotice], 0);
    }
}

// A tank gun's shot straight at the upper hull front from 500 m, against plates from 20 to 250 mm:
// the round goes through when its penetration is above the armour it meets; short of that it
// goes partly through (spall) when it reaches 0.93 of the armour; the ratio is penetration over
// armour. Resolved, the hit reports a partial penetration as such, and a round that went through
// as a clean hole (2) from a ratio of 1.15, else as a near thing (1).
TEST_F(VehicleHitsTest, ARoundGoesThroughPartlyOrNotAsItsPenetrationMeetsThePlate)
{
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    int stopped = 0, partial = 0, near = 0, clean = 0;
    for (int16_t plate = 20; plate <= 250; plate = static_cast<int16_t>(plate + 2)) {
        Plated(plate, 10);
        const auto seed = static_cast<uint32_t>(7000 + plate);
        VehicleUnit* measured = Make(kTestType);
        ShotRecord shot = Fired(*measured, gun, 1, 0.0f, 500.0f);
        gRandom.Seed(seed);
        VehicleUnit::PenetrationTest test;
        const bool through = measured->TestPenetration(&shot, 1, 0, &test);
        const float p = test.penetration;
        const float a = test.armour;
        ASSERT_GT(a, 0.0f) << plate;
        EXPECT_EQ(through, p > a) << plate;
        EXPECT_FLOAT_EQ(test.ratio, p / a) << plate;
        EXPECT_EQ(test.partial, p >= 0.93f * a && p < a) << plate << ": " << p << " against " << a;

        VehicleUnit* struck = Make(kTestType);
        ShotRecord again = Fired(*struck, gun, 1, 0.0f, 500.0f);
        battle_->hitReportCount = 0;
        std::fill(std::begin(battle_->hitReportFlags), std::end(battle_->hitReportFlags), uint8_t{0});
        gRandom.Seed(seed);
        struck->ResolveDirectHit(&again, 1, 0);
        EXPECT_EQ(battle_->hitReportFlags[kPartialNotice], test.partial ? 1 : 0) << plate;
        EXPECT_EQ(battle_->hitReportCount, through ? (test.ratio < 1.15f ? 1 : 2) : 0) << plate;
        stopped += !through && !test.partial ? 1 : 0;
        partial += test.partial ? 1 : 0;
        near += through && test.ratio < 1.15f ? 1 : 0;
        clean += through && test.ratio >= 1.15f ? 1 : 0;
        measured->active = struck->active = 0;
    }
    EXPECT_GT(stopped, 0);
    EXPECT_GT(partial, 0);
    EXPECT_GT(near, 0);
    EXPECT_GT(clean, 0);
}

TEST_F(VehicleHitsTest, NoArmourGivesTheLargestRatioAndAlwaysPenetrates)
{
    VehicleUnit* v = Make(kSherman);
    v->conditionFactors[0] = 0.0f;
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    for (int i = 0; i < 50; ++i) {
        ShotRecord shot = Fired(*v, gun, 1, RandomFloat(360.0f), 800.0f);
        VehicleUnit::PenetrationTest test;
        EXPECT_TRUE(v->TestPenetration(&shot, i % 3, i % 3, &test));
        EXPECT_FLOAT_EQ(test.ratio, 999.0f);
    }
}

TEST_F(VehicleHitsTest, RunningGearAndGunHitsNeverGoOnToTheArmour)
{
    VehicleUnit* v = Make(kSherman);
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    int settled = 0;
    for (int i = 0; i < 3000; ++i) {
        ShotRecord shot = Fired(*v, gun, 0, RandomFloat(360.0f), 500.0f);
        int32_t face = -1;
        bool hits = true;
        const int32_t location = v->ChooseDirectHitLocation(&shot, &face, &hits);
        if (location == 5 || location == 6) {
            EXPECT_FALSE(hits);
            ++settled;
        } else {
            EXPECT_TRUE(hits);
        }
    }
    EXPECT_GT(settled, 0);
}

TEST_F(VehicleHitsTest, AMineImmobilisesAnArmouredVehicle)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->TakeMineHit(0);
    EXPECT_EQ(tank->immobilised, 1);
    EXPECT_EQ(tank->knockedOut, 0);
    VehicleUnit* truck = Make(kOpelBlitz);
    truck->TakeMineHit(true);
    EXPECT_EQ(truck->knockedOut, 1);
}

// The share of seeded shots that go through and that knock out, for a person to judge.
TEST_F(VehicleHitsTest, PenetrationAndKnockOutSharesHoldTogether)
{
    // A hundred shots of three tank guns at four vehicles, front and side, near and far; the
    // table is printed for a person to judge, and what must hold between its rows is checked.
    struct Gun {
        const char* name;
        int type;
    };
    struct Shares {
        int through = 0, out = 0, leaving = 0;
        double penetration = 0.0, armour = 0.0;
    };
    constexpr int kTiger = 3;
    constexpr int n = 100;
    const Gun guns[] = {{"Panzer IV gun", kPanzerIV}, {"Sherman gun", kSherman}, {"Tiger gun", kTiger}};
    const int targets[] = {kPanzerIV, kSherman, kTiger, kOpelBlitz};
    const float ranges[] = {100.0f, 1000.0f};
    Shares rows[3][4][2][2];
    std::printf("%-16s %-22s %6s %5s %8s %8s %8s %8s %8s\n", "gun", "target", "range", "face", "through",
                "out", "leaving", "pen mm", "armour");
    for (int g = 0; g < 3; ++g) {
        const int32_t weapon = static_cast<int32_t>(Row(guns[g].type).mainWeapon);
        for (int t = 0; t < 4; ++t)
            for (int r = 0; r < 2; ++r)
                for (int face = 0; face < 2; ++face) {
                    Shares& row = rows[g][t][r][face];
                    for (int i = 0; i < n; ++i) {
                        VehicleUnit* v = Make(targets[t]);
                        ShotRecord shot = Fired(*v, weapon, 1, face == 0 ? 0.0f : 90.0f, ranges[r]);
                        VehicleUnit::PenetrationTest test;
                        const int32_t location = 1 + i % 2;
                        const bool pierced = v->TestPenetration(&shot, location, face, &test);
                        row.penetration += test.penetration / n;
                        row.armour += test.armour / n;
                        if (pierced) {
                            ++row.through;
                            v->ApplyPenetration(&shot, location, test);
                            row.out += v->knockedOut ? 1 : 0;
                            row.leaving += v->knockedOut || !v->active || v->bailOutDelay >= 0 ? 1 : 0;
                        }
                    }
                    std::printf("%-16s %-22s %6.0f %5s %7d%% %7d%% %7d%% %8.0f %8.0f\n", guns[g].name,
                                Row(targets[t]).name, ranges[r], face == 0 ? "front" : "side",
                                row.through * 100 / n, row.out * 100 / n, row.leaving * 100 / n,
                                row.penetration, row.armour);
                    EXPECT_LE(row.out, row.through) << "only a pierced vehicle is knocked out";
                    EXPECT_GE(row.leaving, row.out) << "a knocked-out vehicle leaves the fight";
                }
    }
    for (int g = 0; g < 3; ++g)
        for (int t = 0; t < 4; ++t)
            for (int face = 0; face < 2; ++face) {
                const Shares& near = rows[g][t][0][face];
                const Shares& far = rows[g][t][1][face];
                EXPECT_GT(near.penetration, far.penetration) << guns[g].name << " loses punch with range";
                EXPECT_GE(near.through + n / 10, far.through) << guns[g].name << " against " << t;
            }
    for (int g = 0; g < 3; ++g) {
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(rows[g][3][r][0].through, n) << guns[g].name << ": a lorry stops no tank gun";
        for (int t = 0; t < 3; ++t)
            EXPECT_LT(rows[g][t][0][1].armour, rows[g][t][0][0].armour)
                << "a tank's side is thinner than its front";
    }
    // The Tiger's front shrugs off the Sherman's gun at a kilometre, its side does not; the Tiger's
    // gun goes through the Panzer IV and the Sherman from the front at close range.
    EXPECT_LT(rows[1][2][1][0].through, n / 10);
    EXPECT_GT(rows[1][2][1][1].through, n / 2);
    EXPECT_GT(rows[2][0][0][0].through, n * 9 / 10);
    EXPECT_GT(rows[2][1][0][0].through, n * 9 / 10);
}

TEST_F(VehicleHitsTest, AShellLandingOnAVehicleFindsItWhetherOrNotTheEnemyHasSeenIt)
{
    struct Case {
        uint8_t present;
        int32_t spottedLevel;
        bool found;
    };
    const Case cases[] = {{1, 0, true}, {1, 2, true}, {0, 2, false}, {0, 0, false}};
    for (const Case& c : cases) {
        VehicleUnit* v = Make(kPanzerIV);
        v->active = c.present;
        v->spottedLevel = c.spottedLevel;
        ShotRecord shot = Burst(*v, 5, 0.0f, 0.5f, 0.0f);
        float distance = -1.0f;
        Unit* hit = battle_->FindUnitHitAt(&shot, &distance);
        EXPECT_EQ(hit == v, c.found) << int(c.present) << " " << c.spottedLevel;
    }
}

TEST_F(VehicleHitsTest, ARoundThatKnocksAVehicleOutSetsItOnFireAtTheChanceOfItsKillValue)
{
    // No crew, so that only the round's kill roll knocks the vehicle out, and plates of a
    // millimetre, so that every round goes through as deep as it can: the kill value at its
    // highest. The fire chance is worked out here from the rule, shot by shot, and the burning
    // wrecks must add up to it.
    struct Case {
        const char* name;
        int32_t roundKind;
        int32_t shotKind;
        uint32_t flags;
        float q;
    };
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    const Case cases[] = {
        {"armour-piercing", 1, 2, 0x0, 1.2f},
        {"high explosive", 0, 2, 0x0, 3.0f},
        {"armour-piercing, burns easily", 1, 2, 0x1, 1.2f},
        {"armour-piercing, wet stowage", 1, 2, 0x200, 1.2f},
        {"flame", 1, 9, 0x0, 0.0f},
    };
    constexpr int n = 3000;
    for (const Case& c : cases) {
        VehicleTypeRecord& row = Plated(1, 1, 0);
        row.toughness = 5;
        row.flags = c.flags;
        int out = 0, burning = 0;
        double expected = 0.0, variance = 0.0;
        for (int i = 0; i < n; ++i) {
            VehicleUnit* v = Make(kTestType);
            ShotRecord shot = Fired(*v, gun, c.roundKind, 90.0f, 200.0f);
            shot.shotKind = c.shotKind;
            VehicleUnit::PenetrationTest test;
            ASSERT_TRUE(v->TestPenetration(&shot, 1, 1, &test)) << c.name;
            const float k = v->GetRoundKillValue(gun, c.shotKind, c.roundKind, test.ratio, test.depth);
            v->ApplyPenetration(&shot, 1, test);
            if (!v->knockedOut) {
                EXPECT_EQ(v->smoking, 0) << c.name << ": only a wreck burns";
                continue;
            }
            ++out;
            float f = c.q * std::sqrt(k) * 0.5f;
            if (c.flags & 0x1)
                f *= 2.5f;
            if (c.flags & 0x200)
                f *= 0.8f;
            f = c.shotKind == 9 ? 1.0f : std::min(f, 0.9f);
            expected += f;
            variance += f * (1.0f - f);
            if (v->smoking) {
                ++burning;
                EXPECT_EQ(v->active, 0) << c.name << ": a burning wreck is out of the fight";
            }
        }
        std::printf("%-32s knocked out %4d of %d, burning %4d, expected %7.1f\n", c.name, out, n, burning,
                    expected);
        ASSERT_GT(out, n / 50) << c.name << ": the kill roll knocks some out";
        EXPECT_NEAR(burning, expected, 4.0 * std::sqrt(variance) + 2.0) << c.name;
        if (c.shotKind == 9) {
            EXPECT_EQ(burning, out) << "a flame round that knocks a vehicle out always sets it burning";
        }
    }
}

namespace {

// A vehicle that remembers the crew it had lost when it left the fight: a crew that leaves counts
// every man as gone from the vehicle.
class CrewCountedVehicle : public VehicleUnit {
  public:
    void Deactivate() override
    {
        if (active && lostBeforeLeaving < 0)
            lostBeforeLeaving = casualties;
        VehicleUnit::Deactivate();
    }
    int32_t lostBeforeLeaving = -1;
};

} // namespace

TEST_F(VehicleHitsTest, APiercedPillboxLeftStandingBurnsAndAWreckedOneDoesNot)
{
    // A round through a pillbox that does not knock it out sets it on fire (which puts it out of
    // action); one that knocks it out does not. The crew's chance then follows the fire: with fire
    // the larger of the round's own share and 2.1 / (crew + 1); without, the round's share x 0.667,
    // and that share is 0 for a pillbox pierced at less than five times its armour.
    const int32_t gun = static_cast<int32_t>(Row(kPanzerIV).mainWeapon);
    VehicleTypeRecord& row = TestType(kPillbox);
    row.crew = 4;
    row.toughness = 5;
    // A shell whose filler makes the kill value certain once it is through, and the round's share
    // of the crew its most, 0.9, once it is through at five times the armour or more.
    gRoundTable.FindMutable(FindWeaponRound(0, gun, 0, nullptr))->factor = 20.0f;
    struct Case {
        const char* what;
        int32_t roundKind;
        float depth;
        float ratio;
        bool burns;
        float crewChance;
    };
    const Case cases[] = {
        {"left standing", 1, 0.0f, 1.25f, true, 2.1f / 5.0f},
        {"wrecked", 0, 7500.0f, 1.25f, false, 0.0f},
        {"wrecked through five times its armour", 0, 7500.0f, 6.0f, false, 0.9f * 0.667f},
    };
    constexpr int n = 500;
    for (const Case& c : cases) {
        int burning = 0;
        int out = 0;
        int lost = 0;
        for (int i = 0; i < n; ++i) {
            auto* v = new CrewCountedVehicle();
            v->InitialiseFromType(kTestType, kGermanForce, 3, 100.0f, 100.0f, 0.0f);
            battle_->AddUnit(v);
            ShotRecord shot = Fired(*v, gun, c.roundKind, 0.0f, 300.0f);
            VehicleUnit::PenetrationTest test;
            test.ratio = c.ratio;
            test.depth = c.depth;
            v->ApplyPenetration(&shot, 1, test);
            burning += v->smoking;
            out += v->knockedOut;
            lost += v->lostBeforeLeaving >= 0 ? v->lostBeforeLeaving : v->casualties;
        }
        EXPECT_EQ(out, n) << c.what;
        EXPECT_EQ(burning, c.burns ? n : 0) << c.what;
        const double expected = 4.0 * n * c.crewChance;
        EXPECT_NEAR(lost, expected, 4.0 * std::sqrt(expected * (1.0 - c.crewChance)) + 1.0) << c.what;
    }
}

TEST_F(VehicleHitsTest, ABurningWreckPostsItsFireAndGivesOffSmoke)
{
    VehicleUnit* v = Make(kPanzerIV);
    const int events = battle_->EventList().Count();
    v->ApplyDamage(true, true, false, 0.0f, false, false, 1.0f, 0.5f, false);
    EXPECT_EQ(v->knockedOut, 1);
    EXPECT_EQ(v->smoking, 1);
    EXPECT_GT(v->smokeHeight, 0.0f) << "the column over the wreck has a size";
    EXPECT_GT(battle_->EventList().Count(), events) << "the fire is heard";
}

TEST_F(VehicleHitsTest, ShippedTanksPiercedByTankGunsBurnAsOftenAsTheirKillValuesGive)
{
    // The armour-piercing rounds of three tank guns through the side of the shipped armour at
    // 500 m, crews as shipped. A vehicle burns only when the round's own kill roll knocks it out;
    // one that loses its whole crew is knocked out without fire. The table is printed for a
    // person to judge; the burning wrecks must match the chance the kill values give.
    constexpr int kTiger = 3;
    const int guns[] = {kPanzerIV, kSherman, kTiger};
    const int targets[] = {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25, 26, 40, 41, 42, 43, 44, 45};
    constexpr int n = 400;
    int allThrough = 0, allOut = 0, allBurning = 0;
    double allExpected = 0.0, allVariance = 0.0;
    std::printf("%-16s %-38s %7s %7s %7s %9s %9s\n", "gun", "target", "through", "out", "burning",
                "mean kill", "burn/pen");
    for (int g : guns) {
        const int32_t weapon = static_cast<int32_t>(Row(g).mainWeapon);
        for (int t : targets) {
            int through = 0, out = 0, burning = 0;
            double kills = 0.0, expected = 0.0;
            for (int i = 0; i < n; ++i) {
                VehicleUnit* v = Make(t);
                ShotRecord shot = Fired(*v, weapon, 1, 90.0f, 500.0f);
                VehicleUnit::PenetrationTest test;
                if (!v->TestPenetration(&shot, 1, 1, &test))
                    continue;
                ++through;
                const float k = v->GetRoundKillValue(weapon, 2, 1, test.ratio, test.depth);
                const int32_t rt = test.roundType;
                const float q = rt == 3 || rt == 7 || rt == 10 ? 1.5f : rt == 1 || rt == 9 ? 1.0f : 1.2f;
                float f = q * std::sqrt(k) * 0.5f;
                if (v->Type().flags & 0x1)
                    f *= 2.5f;
                if (v->Type().flags & 0x200)
                    f *= 0.8f;
                if (!v->HasWeapon(0))
                    f *= 0.5f;
                f = std::min(f, 0.9f);
                kills += k;
                expected += static_cast<double>(std::min(k, 1.0f)) * f;
                allVariance += static_cast<double>(std::min(k, 1.0f)) * f * (1.0 - std::min(k, 1.0f) * f);
                v->ApplyPenetration(&shot, 1, test);
                out += v->knockedOut ? 1 : 0;
                burning += v->smoking ? 1 : 0;
                EXPECT_TRUE(!v->smoking || v->knockedOut);
            }
            std::printf("%-16s %-38s %7d %7d %7d %9.4f %8.2f%%\n", Row(g).name, Row(t).name, through, out,
                        burning, through ? kills / through : 0.0, through ? 100.0 * expected / through : 0.0);
            allThrough += through;
            allOut += out;
            allBurning += burning;
            allExpected += expected;
        }
    }
    std::printf("all: through %d, knocked out %d, burning %d, expected burning %.1f\n", allThrough, allOut,
                allBurning, allExpected);
    ASSERT_GT(allThrough, 1000);
    EXPECT_NEAR(allBurning, allExpected, 4.0 * std::sqrt(allVariance) + 2.0);
}
