/*
 * Checks what a shot adds to a unit's drawing: the recoil of the gun, the sphere of a mortar blast
 * and the smoke of a gun. The fire timer drives them; it counts down from 2.5 s for an ordinary
 * shot, so a larger value means an earlier moment. ArmedUnit builds a unit with a weapon kind,
 * size figure and timer, the draw calls add to drawn, and the tests read that list. Most tests
 * also compare the draw state before and after, as a drawing call must leave it as found.
 * MuzzleSmoke is tested both through its gun and directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EffectFixture.h"
#include "models/MuzzleSmoke.h"
#include "models/geometry/SphereMesh.h"

namespace {

class WeaponFire : public EffectFixture {
  protected:
    // How far the frame moved along y for a recoil amount of -1.
    float Recoil(Unit& unit, float amount = -1.0f)
    {
        // Starting from the identity makes the translation in row 3 the recoil alone, and the push
        // and pop keep the caller's matrix untouched.
        renderer().PushMatrix();
        renderer().LoadIdentity();
        unit.ApplyGunRecoil(amount);
        const float moved = renderer().Current().m[3][1];
        renderer().PopMatrix();
        return moved;
    }
};

// In the rows from 1.25 to 2.25 the share is the timer less 1.25, so 1.5 gives 0.25 and 2.0 gives
// 0.75. As the timer counts down, the gun is thrown back fully at 2.25 and has returned by 1.25.
struct RecoilCase {
    float timer;
    float share;
};

// The parameter sits in a subclass, so the plain WeaponFire tests stay free of it.
class RecoilProfile : public WeaponFire, public testing::WithParamInterface<RecoilCase> {};

TEST_P(RecoilProfile, FollowsTheFireTimer)
{
    // Size figure 0: the caller's amount unscaled.
    InfantryUnit* gun = ArmedUnit(2, 0, GetParam().timer);
    // The amount passed is -1, so the movement is the share with its sign turned.
    EXPECT_NEAR(Recoil(*gun), -GetParam().share, 1e-5f) << "timer " << GetParam().timer;
}

INSTANTIATE_TEST_SUITE_P(Timers, RecoilProfile,
                         testing::Values(RecoilCase{0.0f, 0.0f}, RecoilCase{1.0f, 0.0f},
                                         RecoilCase{1.25f, 0.0f}, RecoilCase{1.5f, 0.25f},
                                         RecoilCase{2.0f, 0.75f}, RecoilCase{2.25f, 1.0f},
                                         RecoilCase{2.5f, 0.0f}, RecoilCase{3.0f, 0.0f},
                                         RecoilCase{4.5f, 0.0f}));

TEST_F(WeaponFire, RecoilScalesBySizeFigureAndKind)
{
    // ArmedUnit takes the weapon kind, the size figure and the timer. At 2.25 the share is 1, so
    // what differs from the amount comes from the size figure: -0.012 becomes -0.024.
    InfantryUnit* big = ArmedUnit(3, 100, 2.25f);
    EXPECT_NEAR(Recoil(*big, -0.012f), -0.012f * 2.0f, 1e-6f) << "size figure 100: twice the amount";
    InfantryUnit* mortar = ArmedUnit(4, 100, 2.25f);
    EXPECT_EQ(Recoil(*mortar), 0.0f) << "only guns and howitzers recoil";
    InfantryUnit* none = ArmedUnit(2, 0, 2.25f);
    // The weapon is taken away in the table entry of the unit's type, after the unit was made. The
    // timer still gives the full share, so -9 comes back unchanged.
    gInfantryTypeTable.FindMutable(kTestType)->weapon = Unit::kNoWeapon;
    EXPECT_NEAR(Recoil(*none, -9.0f), -9.0f, 1e-5f) << "no weapon: the amount without a kind check";
    EXPECT_EQ(Recoil(*none, 0.0f), 0.0f);
}

TEST_F(WeaponFire, MortarBlastIsOneWhiteSphereAtItsAlpha)
{
    const float timer = 1.0f;
    InfantryUnit* mortar = ArmedUnit(4, 0, timer);
    BeginWorldFrame();
    // Near test is switched off first so that the state comparison would notice a draw that leaves
    // it switched on.
    renderer().nearTest = false;
    const DrawState before = StateNow();
    mortar->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
    EXPECT_EQ(StateNow(), before) << "alpha, culling, near test and stack depth as found";
    renderer().nearTest = true;
    // The sphere once: one primitive a run of its mesh, each of them white at the blast's alpha,
    // its fans handed over as partly outside.
    ASSERT_EQ(drawn.size(), static_cast<size_t>(geometry::gSphere.runCount));
    // At a timer of 1, r = sqrt(0.62) = 0.787 and q = 0.213 x 0.15 = 0.032, which gives an alpha
    // of about 0.016. That is some 4 steps of 255, and the tolerance allows one.
    const float r = std::sqrt(1.02f - timer * 0.4f);
    const float q = (1.0f - r) * 0.15f;
    for (const EffectPrimitive& p : drawn) {
        EXPECT_NEAR(p.alpha, q / (2.0f - q), 1.0f / 255.0f);
        EXPECT_EQ(p.colour, 0xFFFFFFu) << "white";
        EXPECT_TRUE(p.partlyOutside);
        EXPECT_FALSE(p.culling) << "seen from inside too";
    }

    // The flame weapon must add nothing.
    drawn.clear();
    InfantryUnit* flame = ArmedUnit(6, 0, 4.5f);
    // The state is taken again here, since near test was switched back on after the first
    // comparison.
    const DrawState found = StateNow();
    flame->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
    EXPECT_TRUE(drawn.empty()) << "a flame weapon's jet is its shot";
    EXPECT_EQ(StateNow(), found);
}

TEST_F(WeaponFire, MortarBlastStaysUnderEightPercentOverAShot)
{
    // Over the 2.5 s of an ordinary shot the blast is most opaque at the shot, about 6.9 %, and
    // fades as it grows. Its alpha reaches 0.15 / 1.85 (8.1 %) only as the blast shrinks to nothing,
    // at a timer of 2.55 s, which an ordinary shot never has; a longer timer shows no blast yet.
    float most = 0.0f;
    // An integer counter keeps the timers exact to the hundredth, with no float error adding up.
    // It runs from 2.50 down to 0.05, fifty mortars in all.
    for (int hundredths = 250; hundredths > 0; hundredths -= 5) {
        const float timer = static_cast<float>(hundredths) / 100.0f;
        InfantryUnit* mortar = ArmedUnit(4, 0, timer);
        BeginWorldFrame();
        mortar->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
        for (const EffectPrimitive& p : drawn)
            most = std::max(most, p.alpha);
        // Each round makes a new mortar, so the list is emptied to keep them from piling up in the
        // battle. The mortar pointer is not used after this.
        battle().UnitList().RemoveAll(true);
    }
    EXPECT_LT(most, 0.08f);
    EXPECT_NEAR(most, 0.069f, 1.5f / 255.0f) << "at the shot";
    // At 2.6 the value under the root is 1.02 - 1.04 = -0.02, so the blast has no radius and must
    // be skipped.
    InfantryUnit* early = ArmedUnit(4, 0, 2.6f);
    BeginWorldFrame();
    early->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
    EXPECT_TRUE(drawn.empty()) << "a timer above 2.55 s shows nothing yet";
}

TEST_F(WeaponFire, NothingWithoutTimerOrInAPick)
{
    // A timer of zero means no shot is under way, so neither blast nor recoil may appear.
    InfantryUnit* mortar = ArmedUnit(4, 0, 0.0f);
    BeginWorldFrame();
    mortar->DrawFireEffect(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(Recoil(*mortar), 0.0f);
    InfantryUnit* gun = ArmedUnit(2, 0, 2.0f);
    // Outside a pick this gun, at a timer of 2.0, would recoil by 0.75 and make smoke, so the
    // zeros below are due to the pick mode. Both calls must come before it is reset.
    renderer().pickMode = 1;
    gun->DrawFireEffect(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Recoil(*gun), 0.0f);
    renderer().pickMode = 0;
    EXPECT_EQ(gun->ownedObject, nullptr) << "a pick pass makes no smoke";
    EXPECT_TRUE(drawn.empty());
}

TEST_F(WeaponFire, TheWeaponKindIsTheOneTheUnitAnswers)
{
    // A squad that has taken up its antitank weapon answers kind 1 for it, whatever the table
    // holds for that weapon: no smoke, no blast.
    BeginWorldFrame();
    // The table kinds are varied while the unit's answer stays 1, so code that read the kind from
    // the table would draw something here and fail.
    for (const uint32_t tableKind : {2u, 3u, 4u}) {
        InfantryUnit* squad = ArmedUnit(tableKind, 0, 2.0f);
        squad->antitankWeapon = kTestWeapon;
        squad->kindOrderFlag = 1;
        int32_t weapon = 0, kind = -1;
        squad->GetWeapon(&weapon, &kind, 2);
        // Confirms the set-up first: if the squad did not answer kind 1, the empty results below
        // would prove nothing about it.
        ASSERT_EQ(kind, 1);
        drawn.clear();
        squad->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
        EXPECT_TRUE(drawn.empty()) << tableKind;
        EXPECT_EQ(squad->ownedObject, nullptr) << tableKind;
    }
}

TEST_F(WeaponFire, GunSmokeIsMadeOnceAndDrawnAsFacingQuads)
{
    InfantryUnit* gun = ArmedUnit(2, 0, 2.0f);
    BeginWorldFrame();
    const DrawState before = StateNow();
    // A fixed seed makes the smoke's random values the same on each run.
    gPresentationRandom.Seed(5);
    gun->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
    EXPECT_EQ(StateNow(), before);
    // The cast gives null both for a missing object and for one of another type, and the assertion
    // then stops the test before the pointer is used.
    auto* smoke = dynamic_cast<MuzzleSmoke*>(gun->ownedObject);
    ASSERT_NE(smoke, nullptr);
    EXPECT_GE(smoke->puffCount, 6);
    EXPECT_FALSE(drawn.empty());
    for (const EffectPrimitive& p : drawn) {
        EXPECT_EQ(p.kind, Renderer::ModelPrimitive::Quad);
        EXPECT_TRUE(p.nearTest);
        EXPECT_LE(p.alpha, 1.0f);
    }
    const size_t first = drawn.size();
    drawn.clear();
    // The timer is unchanged, so the same object and the same number of quads are expected. Puffs
    // drawn at random again for each frame could change that number.
    gun->DrawFireEffect(1.0f, 0.0f, 0.5f, 0.2f);
    EXPECT_EQ(gun->ownedObject, smoke) << "the set serves every later frame";
    EXPECT_EQ(drawn.size(), first) << "the cloud depends on the timer alone";
}

// The size comes from both inputs but never drops below 0.2 in these rows: a blast of zero or a
// negative pair gives that floor, and so does 1 and 1, where the product would be 0.023. The floor
// goes with 6 puffs, and the largest cloud stops at 75.
struct SetupCase {
    float blast, pair;
    float size;
    int32_t puffs;
};

class SmokeSetup : public testing::TestWithParam<SetupCase> {};

TEST_P(SmokeSetup, SizeAndCount)
{
    const SetupCase& c = GetParam();
    gPresentationRandom.Seed(7);
    MuzzleSmoke smoke;
    smoke.Setup(c.blast, c.pair);
    EXPECT_NEAR(smoke.cloudSize, c.size, 1e-3f);
    EXPECT_EQ(smoke.puffCount, c.puffs);
    // The random values of each puff are checked against their ranges, whatever the size of the
    // cloud. The delay stays below 0.35 s, so each puff has appeared early in the shot.
    for (int i = 0; i < smoke.puffCount; ++i) {
        EXPECT_LT(smoke.delay[i], 0.35f);
        EXPECT_GE(smoke.size[i], 0.02f);
        EXPECT_LE(smoke.size[i], 1.0f);
        EXPECT_GE(smoke.flashThreshold[i], 0.02f);
        EXPECT_LT(smoke.flashThreshold[i], 0.11f);
        EXPECT_GE(smoke.cutOff[i], 0.1f);
        EXPECT_LE(smoke.cutOff[i], 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Clouds, SmokeSetup,
                         testing::Values(SetupCase{0.0f, 600.0f, 0.2f, 6}, SetupCase{1.0f, 1.0f, 0.2f, 6},
                                         SetupCase{16.0f, -400.0f, 0.2f, 6},
                                         // 16^0.25 x 0.46 x sqrt(400 x 0.0025) = 0.92
                                         SetupCase{16.0f, 400.0f, 0.92f, 27},
                                         // 10000^0.25 x 0.46 x sqrt(1600 x 0.0025) = 9.2: capped puffs
                                         SetupCase{10000.0f, 1600.0f, 9.2f, 75}));

TEST_F(WeaponFire, APuffShowsOnlyAfterItsDelay)
{
    gPresentationRandom.Seed(3);
    MuzzleSmoke smoke;
    smoke.Setup(16.0f, 400.0f);
    // Random values are overwritten to leave a single puff with a known delay. The cut-off is set
    // to 1.0, the top of its range.
    smoke.puffCount = 1;
    smoke.delay[0] = 0.3f;
    smoke.cutOff[0] = 1.0f;
    BeginWorldFrame();
    const DrawState before = StateNow();
    // The last argument is the timer, so 2.5 - 0.29 means 0.29 s after an ordinary shot, just
    // short of the 0.3 s delay.
    smoke.Draw(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 10.0f, 2.5f - 0.29f);
    EXPECT_TRUE(drawn.empty()) << "0.29 s after the shot";
    smoke.Draw(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 10.0f, 2.5f - 0.31f);
    ASSERT_EQ(drawn.size(), 1u) << "0.31 s after the shot";
    // A puff's age counts from its own delay, not from the shot: 0.31 - 0.30 = 0.01.
    EXPECT_NEAR(smoke.age[0], 0.01f, 1e-4f);
    EXPECT_EQ(StateNow(), before);
}

} // namespace
