/*
 * Checks what debris, blasts, smoke patches, shots, flame jets and fragments draw at chosen steps
 * of their life. A drawing test builds an effect, lets InitPieces lay out its pieces where it has
 * some, opens a world frame with BeginWorldFrame and draws through DrawAt, which leaves the
 * primitives of that one draw in drawn. Random spread comes from the global gPresentationRandom,
 * so tests that compare two results seed it before each. A step counts from the effect's
 * startStep, and most expected values follow from the share of the lifetime that has passed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EffectFixture.h"
#include "battle/BattleEvent.h"

namespace {

// Adds to the effect fixture a draw that guards the renderer's state and a ready-made shot whose
// fields a test can then change.
class EffectDraw : public EffectFixture {
  protected:
    // Draws the effect at the step and checks that it leaves the renderer as it found it.
    void DrawAt(BattleEffect& effect, int32_t step)
    {
        // Start empty, so that a count or an empty check speaks of this draw alone and not of the
        // steps drawn before.
        drawn.clear();
        const DrawState before = StateNow();
        effect.Draw(step);
        EXPECT_EQ(StateNow(), before) << "step " << step;
    }
    // A shot at the viewer's own unit's flight from (100, 100, 10) to (200, 100, 10).
    ShotEffect& Shot(int16_t kind, int32_t lifetime = 40)
    {
        // Replaces the shot made by the call before, which is destroyed: a reference from an
        // earlier call must not be used after this. The stored origin and seen = 1 let most kinds
        // draw without a shooter.
        shot_ = std::make_unique<ShotEffect>();
        shot_->kind = kind;
        shot_->lifetime = lifetime;
        shot_->startStep = 0;
        shot_->x = 100.0f;
        shot_->y = 100.0f;
        shot_->z = 10.0f;
        shot_->hasOrigin = 1;
        shot_->heading = 0.0f;
        shot_->targetX = 200.0f;
        shot_->targetY = 100.0f;
        shot_->targetZ = 10.0f;
        shot_->seen = 1;
        return *shot_;
    }
    std::unique_ptr<ShotEffect> shot_;
};

TEST_F(EffectDraw, DebrisFadesFromOpaqueToClearAndThenIsGone)
{
    DebrisBurstEffect burst;
    burst.x = 200.0f;
    burst.y = 200.0f;
    burst.z = 10.0f;
    burst.startStep = 100;
    burst.lifetime = 80;
    // A fixed seed makes the random spread of the pieces the same on every run.
    gPresentationRandom.Seed(11);
    burst.InitPieces(0.0f, 45.0f);
    EXPECT_EQ(burst.pieces.count, 62) << "strength 0";
    BeginWorldFrame();
    DrawAt(burst, 99);
    EXPECT_TRUE(drawn.empty()) << "before its start";
    DrawAt(burst, 100);
    ASSERT_EQ(drawn.size(), 62u);
    for (const EffectPrimitive& p : drawn) {
        EXPECT_EQ(p.alpha, 1.0f);
        EXPECT_FALSE(p.culling) << "double-sided pieces";
    }
    // The life runs from step 100 to 100 + 80 = 180 with both ends included: at 180 pieces are
    // still handed over, though fully clear, and at 181 nothing is.
    DrawAt(burst, 180);
    ASSERT_FALSE(drawn.empty());
    for (const EffectPrimitive& p : drawn)
        EXPECT_EQ(p.alpha, 0.0f);
    DrawAt(burst, 181);
    EXPECT_TRUE(drawn.empty()) << "past its end";
}

TEST_F(EffectDraw, DebrisStrengthSetsThePieceCount)
{
    // The count grows with strength from 62 and stops at 250: a strength fifty times greater than
    // 1.0e8 adds no more pieces.
    for (const auto& [strength, pieces] : {std::pair{0.0f, 62}, {1.0e8f, 250}, {5.0e9f, 250}}) {
        DebrisBurstEffect burst;
        burst.lifetime = 80;
        burst.InitPieces(strength, 0.0f);
        EXPECT_EQ(burst.pieces.count, pieces) << strength;
        EXPECT_EQ(burst.textureFamily, 1);
        EXPECT_EQ(burst.z, 1.5f);
    }
}

// One blast to set up and the counts InitPieces must give for it.
struct BlastCase {
    int32_t lifetime;
    bool structure;
    int32_t pieces, puffs;
};

// Joins the drawing fixture to the table of blast cases, so each row runs as a test of its own.
class BlastSetup : public EffectDraw, public testing::WithParamInterface<BlastCase> {};

TEST_P(BlastSetup, PiecesAndPuffsByLifetime)
{
    const BlastCase& c = GetParam();
    BlastEffect blast;
    blast.x = 200.0f;
    blast.y = 200.0f;
    blast.size = 40.0f;
    blast.lifetime = c.lifetime;
    blast.structureBlast = c.structure ? 1 : 0;
    gPresentationRandom.Seed(4);
    blast.InitPieces();
    EXPECT_EQ(blast.pieces.count, c.pieces);
    EXPECT_EQ(blast.puffCount, c.puffs);
    // Puff 0 is the fixed one that the exact checks can rely on: centred, starting at 0.05 and
    // sized 1.5 x 0.075 x 40 = 4.5.
    EXPECT_EQ(blast.puffOffset[0][0], 0.0f) << "puff 0 stays at the centre";
    EXPECT_EQ(blast.puffOffset[0][2], 0.0f);
    EXPECT_EQ(blast.puffStart[0], 0.05f);
    EXPECT_FLOAT_EQ(blast.puffSize[0], 1.5f * 0.075f * 40.0f);
    EXPECT_FLOAT_EQ(blast.lowestPieceHeight, -4.0f) << "flat ground";
}

// A structure blast keeps three fifths of the pieces, rounded down: 164 gives 98 and 48 gives 28.
// The longest life meets the limit of 250 pieces, and the shortest has no pieces but still one
// puff.
INSTANTIATE_TEST_SUITE_P(Lifetimes, BlastSetup,
                         testing::Values(BlastCase{200, false, 164, 6}, BlastCase{200, true, 98, 3},
                                         BlastCase{15, false, 0, 1}, BlastCase{1000, false, 250, 10},
                                         // 0.12 x 5 x 5 is 3, 0.12 x 10 x 10 is 12, 0.12 x 15 x 15
                                         // is 27 and 0.12 x 20 x 20 is 48: whole counts, none lost.
                                         BlastCase{27, false, 3, 1}, BlastCase{53, false, 12, 1},
                                         BlastCase{80, false, 27, 1}, BlastCase{106, false, 48, 1},
                                         BlastCase{106, true, 28, 1}));

TEST_F(EffectDraw, BlastPuffsRiseOverTwoThirdsAndFramesStayBelowTen)
{
    BlastEffect blast;
    blast.x = 200.0f;
    blast.y = 200.0f;
    blast.z = 10.0f;
    blast.size = 40.0f;
    blast.lifetime = 120;
    gPresentationRandom.Seed(9);
    blast.InitPieces();
    BeginWorldFrame();
    // g = 1.5 f reaches the first puff's start of 0.05 at f = 1/30: step 4.
    DrawAt(blast, 3);
    // At step 3, g is 1.5 x 3 / 120 = 0.0375, still short of 0.05, so only pieces are drawn, one
    // primitive each.
    const size_t piecesOnly = drawn.size();
    EXPECT_EQ(piecesOnly, static_cast<size_t>(blast.pieces.count));
    DrawAt(blast, 4);
    EXPECT_GT(drawn.size(), piecesOnly) << "the first puff shows";
    // Two thirds of 120 steps is 80, so at step 81 g is 1.0125, past the end of the puffs' time.
    // The count is only bounded from above here, as a piece may no longer be drawn.
    DrawAt(blast, 81);
    EXPECT_LE(drawn.size(), static_cast<size_t>(blast.pieces.count)) << "no puffs past two thirds";
    DrawAt(blast, 121);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(EffectDraw, SmokePatchPeaksAtHalfItsLifeAndStopsAtItsEnd)
{
    SmokePatchEffect patch;
    patch.x = 210.0f;
    patch.y = 190.0f;
    patch.startStep = 0;
    patch.lifetime = 400;
    BeginWorldFrame();
    // Leave one block in view, the patch's own, so that the point (20, 20) tried at the end lies
    // on the map but in a hidden block.
    map().BlockVisibility().Clear();
    map().BlockVisibility().At<uint8_t>(2, 2) = 2;
    SetLevel(3);
    renderer().nearTest = true;
    const int32_t ix = 10, iy = 9;
    // The patch's cell chooses one of 29 sets of 16 records: (90 + 10 + 9) % 29 = 22, so records
    // 352 to 367 are used, beginning with 367.
    const int pattern = (ix * iy + ix + iy) % 29;
    // Sixteen upright flames of smoke of the patch's decoration set, drawn last to first, each
    // between its two points spread about the patch, standing on the ground, scaled in height.
    auto expectPatch = [&](float heightScale, float spread) {
        ASSERT_EQ(drawn.size(), 16u);
        for (int j = 0; j < 16; ++j) {
            // A record holds the two foot points of a flame as offsets from the patch in f[0] to
            // f[3], and its height in f[4].
            const float* f = map().decorationRecords[pattern * 16 + 15 - j];
            const EffectPrimitive& q = drawn[static_cast<size_t>(j)];
            ASSERT_EQ(q.corners.size(), 4u);
            EXPECT_NEAR(q.corners[0][0], patch.x + spread * f[0], 1e-3f) << j;
            EXPECT_NEAR(q.corners[0][1], patch.y + spread * f[1], 1e-3f) << j;
            EXPECT_NEAR(q.corners[3][0], patch.x + spread * f[2], 1e-3f) << j;
            EXPECT_NEAR(q.corners[3][1], patch.y + spread * f[3], 1e-3f) << j;
            EXPECT_NEAR(q.corners[1][2] - q.corners[0][2], f[4] * heightScale, 1e-3f) << j;
        }
    };
    // Height follows the share of life passed up to the middle: 0.5 at step 200 of 400 and 0.25 at
    // step 100. The spread stays at 0.25 throughout.
    DrawAt(patch, 200);
    expectPatch(0.5f, 0.25f);
    DrawAt(patch, 100);
    expectPatch(0.25f, 0.25f);
    // A long patch is 2.15 times as large in both height and spread.
    patch.longPatch = 1;
    DrawAt(patch, 200);
    expectPatch(0.5f * 2.15f, 0.25f * 2.15f);
    DrawAt(patch, 401);
    EXPECT_TRUE(drawn.empty()) << "nothing past the end";
    DrawAt(patch, -1);
    EXPECT_TRUE(drawn.empty()) << "nothing before the start";
    SetLevel(6);
    DrawAt(patch, 200);
    // Seen from high up: one box, two flat halves over the patch's own point.
    ASSERT_EQ(drawn.size(), 2u) << "seen from high up";
    EXPECT_NEAR(0.5f * (drawn[0].CentreX() + drawn[1].CentreX()), patch.x, 1e-3f);
    EXPECT_NEAR(0.5f * (drawn[0].CentreY() + drawn[1].CentreY()), patch.y, 1e-3f);
    // Outside the grid, or in a block out of view: nothing.
    SetLevel(3);
    // Four points miss the grid, one past each side, and must be turned away before any cell or
    // block is looked up; the fifth is on the map but out of view.
    for (const auto& [px, py] : {std::pair{-30.0f, 100.0f},
                                 {100.0f, -90.0f},
                                 {5000.0f, 100.0f},
                                 {100.0f, 5000.0f},
                                 {20.0f, 20.0f}}) {
        patch.x = px;
        patch.y = py;
        DrawAt(patch, 200);
        EXPECT_TRUE(drawn.empty()) << px << ", " << py;
    }
}

TEST_F(EffectDraw, ShotArcAddsAQuarterOfItsFactorAtMidFlight)
{
    ShotEffect& shot = Shot(5, 40);
    BeginWorldFrame();
    SetLevel(0);
    DrawAt(shot, 20);
    ASSERT_FALSE(drawn.empty());
    const EffectPrimitive& nose = drawn.front();
    ASSERT_EQ(nose.kind, Renderer::ModelPrimitive::Fan);
    const float size = 0.112f;
    // The arc factor grows with the square of the lifetime: 0.00305 x 1600 = 4.88. Half way a
    // quarter of it, 1.22, is added to the straight line, which puts the nose at height 11.22.
    const float k = 0.00305f * 40.0f * 40.0f;
    // The nose tip leads the shot's own point by three sizes, 0.336 m, so it is at x 150.336 and
    // not 150.
    EXPECT_NEAR(nose.corners[0][0], 150.0f + 3.0f * size, 1e-3f);
    EXPECT_NEAR(nose.corners[0][1], 100.0f, 1e-3f);
    EXPECT_NEAR(nose.corners[0][2], 10.0f + 0.25f * k, 1e-3f);
}

TEST_F(EffectDraw, ShotsThatCannotBeShownDrawNothing)
{
    BeginWorldFrame();
    ShotEffect& orphan = Shot(24);
    orphan.hasOrigin = 0;
    DrawAt(orphan, 20);
    EXPECT_TRUE(drawn.empty()) << "no shooter and no stored origin";
    // The jet has a stored origin from Shot, yet that is not enough for this kind: it needs the
    // shooter itself.
    ShotEffect& jet = Shot(18);
    DrawAt(jet, 20);
    EXPECT_TRUE(drawn.empty()) << "a flame jet without its shooter";

    InfantryUnit* enemy = AddSquad(120.0f, 100.0f, false);
    ShotEffect& hidden = Shot(5);
    hidden.shooter = enemy;
    hidden.seen = 0;
    DrawAt(hidden, 20);
    EXPECT_TRUE(drawn.empty()) << "an enemy's unseen shell";
    // Same enemy and same seen = 0 as the shell before, so the kind alone makes this one visible.
    ShotEffect& heavy = Shot(22);
    heavy.shooter = enemy;
    heavy.seen = 0;
    DrawAt(heavy, 10);
    EXPECT_FALSE(drawn.empty()) << "a heavy round of a known enemy";
    ShotEffect& none = Shot(0);
    DrawAt(none, 20);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(EffectDraw, ABurstSendsItsRoundsOneAfterAnother)
{
    // Kind 24: four rounds, each leaving 1/(3 x 2.9) of the lifetime after the one before and
    // flying for 1/2.9 of it, so the first lands as the last leaves.
    ShotEffect& burst = Shot(24, 290);
    BeginWorldFrame();
    // Draws the burst at a step and returns how many of its rounds are in the air.
    const auto rounds = [&](int32_t step) {
        DrawAt(burst, step);
        int fans = 0;
        // One textured quad (the streak's base) a round.
        for (const EffectPrimitive& p : drawn)
            fans += p.kind == Renderer::ModelPrimitive::Quad;
        return fans;
    };
    // With 290 steps the rounds leave at 0, 33.3, 66.7 and 100 and each flies for 100. At 80 three
    // are up; at 110 the first has landed and the fourth has left, so it is three again; at 150
    // the third and fourth remain.
    EXPECT_EQ(rounds(20), 1);
    EXPECT_EQ(rounds(40), 2);
    EXPECT_EQ(rounds(80), 3);
    EXPECT_EQ(rounds(99), 3);
    EXPECT_EQ(rounds(110), 3) << "the first has landed as the last leaves";
    EXPECT_EQ(rounds(150), 2);
    EXPECT_EQ(rounds(290), 0);
}

TEST_F(EffectDraw, AKindOneShotIsHiddenNearItsOrigin)
{
    // A lifetime of 100 steps over 100 m makes the step number equal the metres flown, so steps 3
    // and 4 give d² of 9 and 16, either side of 10.
    ShotEffect& shot = Shot(1, 100);
    BeginWorldFrame();
    DrawAt(shot, 3);
    EXPECT_TRUE(drawn.empty()) << "3 m out: d² below 10";
    DrawAt(shot, 4);
    EXPECT_FALSE(drawn.empty()) << "4 m out";
}

TEST_F(EffectDraw, AFallingShotStaysOverItsTarget)
{
    ShotEffect& shot = Shot(10, 40);
    BeginWorldFrame();
    DrawAt(shot, 20);
    ASSERT_FALSE(drawn.empty());
    // Half way through its life a flying shot would be at x 150; this kind ignores the origin and
    // is already above the target at 200.
    EXPECT_NEAR(drawn.front().CentreX(), 200.0f, 1.0f);
    EXPECT_NEAR(drawn.front().CentreZ(), 10.0f + 400.0f, 1.0f) << "half way down from 800 m";
}

TEST_F(EffectDraw, EveryShotKindLeavesTheRendererAsFound)
{
    InfantryUnit* own = AddSquad(100.0f, 100.0f, true);
    BeginWorldFrame();
    // There is nothing to assert in the loop itself: DrawAt compares the state before and after
    // each draw, whether or not the kind draws anything.
    for (int16_t kind = 0; kind <= 25; ++kind) {
        for (bool nearTest : {true, false}) {
            ShotEffect& shot = Shot(kind, 60);
            shot.shooter = own;
            // Shots built by hand need this call, which SpawnShotEffect makes unneeded for shots
            // that come from an event.
            if (kind == ShotEffect::kFlameKind)
                shot.LengthenFlame();
            renderer().nearTest = nearTest;
            // Steps 66 and 119 lie past the 60 steps given here; they take the flame into the time
            // that LengthenFlame adds.
            for (int32_t step : {1, 15, 30, 59, 66, 119})
                DrawAt(shot, step);
        }
    }
    // The inner loop ends with the near test off, so switch it on again.
    renderer().nearTest = true;
}

TEST_F(EffectDraw, AReseededStepDrawsTheSameWhateverCameBefore)
{
    InfantryUnit* own = AddSquad(100.0f, 100.0f, true);
    BeginWorldFrame();
    for (int16_t kind : {int16_t{4}, int16_t{15}, int16_t{18}}) {
        ShotEffect& shot = Shot(kind, 60);
        shot.shooter = own;
        if (kind == ShotEffect::kFlameKind)
            shot.LengthenFlame();
        // Draw takes random numbers as it goes, so the same seed must be set right before each of
        // the two draws compared.
        gPresentationRandom.Seed(77);
        DrawAt(shot, 40);
        const std::vector<EffectPrimitive> first = drawn;
        ASSERT_FALSE(first.empty()) << kind;
        // Draws out of order, one of them past the 60 steps given, to use up random numbers and to
        // show up anything Draw might keep in the shot from one step to the next. The repeat must
        // then match exactly, not just nearly.
        for (int32_t step : {10, 90, 30})
            DrawAt(shot, step);
        gPresentationRandom.Seed(77);
        DrawAt(shot, 40);
        ASSERT_EQ(drawn.size(), first.size()) << kind;
        for (size_t i = 0; i < first.size(); ++i)
            for (size_t c = 0; c < first[i].corners.size(); ++c)
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(drawn[i].corners[c][static_cast<size_t>(a)],
                              first[i].corners[c][static_cast<size_t>(a)]);
    }
}

TEST_F(EffectDraw, AFlameShotIsLengthenedWhenItIsMade)
{
    BattleEvent e;
    e.kind = BattleEvent::EventShot;
    e.dueStep = 10;
    e.flightSteps = 50;
    e.modelCode = ShotEffect::kFlameKind;
    battle().SpawnShotEffect(&e);
    // The new effect is the last in the list, and the event just spawned was a shot, so the cast
    // holds.
    auto* shot = static_cast<ShotEffect*>(battle().EffectList().GetAt(battle().EffectList().Count() - 1));
    // 50 flight steps become 120 and not 100, while 80 below doubles to 160. The flight time first
    // given stays in firstLifetime.
    EXPECT_EQ(shot->lifetime, 120) << "before any draw";
    EXPECT_EQ(shot->firstLifetime, 50);
    e.flightSteps = 80;
    battle().SpawnShotEffect(&e);
    shot = static_cast<ShotEffect*>(battle().EffectList().GetAt(battle().EffectList().Count() - 1));
    EXPECT_EQ(shot->lifetime, 160);
}

TEST_F(EffectDraw, TheFlameJetPopsWhatItPushesAndBurnsItsTarget)
{
    InfantryUnit* own = AddSquad(100.0f, 100.0f, true);
    ShotEffect& jet = Shot(18, 50);
    jet.shooter = own;
    jet.LengthenFlame();
    BeginWorldFrame();
    // The tube grows over the first 50 steps, not over the lengthened life: at step 25 it has half
    // of its 20 pieces.
    DrawAt(jet, 25);
    int strips = 0;
    for (const EffectPrimitive& p : drawn)
        strips += p.kind == Renderer::ModelPrimitive::Strip;
    EXPECT_EQ(strips, 10) << "half grown: ten pieces of the tube";
    EXPECT_EQ(drawn.size(), 10u) << "no roof yet";
    // Step 60 is after the first 50 steps but within the added time: the tube is complete and the
    // target's roof adds four primitives.
    DrawAt(jet, 60);
    EXPECT_EQ(drawn.size(), 20u + 4u) << "the whole tube and the burning roof";
    for (const EffectPrimitive& p : drawn) {
        if (p.kind == Renderer::ModelPrimitive::Quad) {
            EXPECT_FALSE(p.culling);
        }
    }
}

TEST_F(EffectDraw, FragmentsArePushedAwayFromTheShooter)
{
    // Makes fragments at (200, 200) for a shooter at (sx, sy). The same seed each time gives equal
    // random velocities, so the difference between two results is the push alone.
    const auto make = [](float sx, float sy) {
        auto debris = std::make_unique<ImpactDebrisEffect>();
        debris->x = 200.0f;
        debris->y = 200.0f;
        debris->lifetime = 30;
        gPresentationRandom.Seed(21);
        debris->InitPieces(sx, sy);
        return debris;
    };
    // A shooter on the very spot gives a direction of zero length; the velocities must stay finite
    // instead of coming from a division by zero.
    const auto still = make(200.0f, 200.0f);
    const auto pushed = make(100.0f, 200.0f);
    ASSERT_EQ(still->pieces.count, pushed->pieces.count);
    ASSERT_GE(still->pieces.count, 10);
    for (int32_t i = 0; i < still->pieces.count; ++i) {
        EXPECT_TRUE(std::isfinite(still->pieces.velocity[i][0]));
        // The shooter stands 100 m to the west, so the push is 4 along x and nothing along y.
        EXPECT_NEAR(pushed->pieces.velocity[i][0] - still->pieces.velocity[i][0], 4.0f, 1e-4f);
        EXPECT_NEAR(pushed->pieces.velocity[i][1] - still->pieces.velocity[i][1], 0.0f, 1e-4f);
    }
}

} // namespace
