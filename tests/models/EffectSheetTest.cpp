// The replay's effects as a person sees them, saved as effects.png beside the test binary: a
// shell's arc, a blast with its pieces and puffs, a debris burst, a flame jet with its burning
// roof, a gun's muzzle smoke, a mortar's muzzle blast and a smoke patch, each drawn by the scene's
// effects pass over the same ground.
#include <vector>

#include "EffectFixture.h"
#include "battle/ReplayClock.h"
#include "models/MuzzleSmoke.h"
#include "support/PngWriter.h"
#include "units/Geometry.h"

namespace {

class EffectSheet : public EffectFixture {
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        gReplayStep = 0;
        Look(200.0f, 170.0f, 90.0f, 1);
    }
    void TearDown() override
    {
        battle().EffectList().RemoveAll(true);
        gReplayStep = 0;
        EffectFixture::TearDown();
    }
    // Draws the view at the step with the effect in the battle's list, and once without it.
    void Frames(BattleEffect* effect, int32_t step, std::vector<uint16_t>& sheet)
    {
        gReplayStep = step;
        DrawView();
        bare_ = Pixels();
        battle().EffectList().Append(effect);
        gPresentationRandom.Seed(3);
        DrawView();
        const DrawState after = StateNow();
        EXPECT_EQ(after.culling, true);
        EXPECT_EQ(after.alphaByte, 255u);
        EXPECT_EQ(after.nearTest, true);
        const std::vector<uint16_t> shown = Pixels();
        sheet.insert(sheet.end(), shown.begin(), shown.end());
        battle().EffectList().RemoveAll(true);
    }
    // Whether the frame changed near the map point's place on the screen.
    bool ChangedAt(float x, float y, float z)
    {
        int32_t sx = 0, sy = 0;
        if (!ScreenOf(x, y, z, sx, sy))
            return false;
        const std::vector<uint16_t> now = Pixels();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = sx + dx, py = sy + dy;
                if (px < 0 || py < 0 || px >= 800 || py >= 600)
                    continue;
                const size_t i = static_cast<size_t>(py) * 800 + static_cast<size_t>(px);
                if (now[i] != bare_[i])
                    return true;
            }
        return false;
    }
    std::vector<uint16_t> bare_;
};

TEST_F(EffectSheet, ShellBlastDebrisFlameAndMuzzleSmoke)
{
    std::vector<uint16_t> sheet;
    const float ground = Ground(200.0f, 200.0f);

    auto* shell = new ShotEffect;
    shell->kind = 5;
    shell->startStep = 0;
    shell->lifetime = 60;
    shell->x = 170.0f;
    shell->y = 195.0f;
    shell->z = ground + 1.0f;
    shell->hasOrigin = 1;
    shell->heading = 0.0f;
    shell->targetX = 230.0f;
    shell->targetY = 195.0f;
    shell->targetZ = ground;
    shell->seen = 1;
    Frames(shell, 30, sheet);
    // Mid-flight: half way along and a quarter of the arc factor up.
    EXPECT_TRUE(ChangedAt(200.0f, 195.0f, ground + 0.5f + 0.25f * 0.00305f * 3600.0f)) << "the shell";

    auto* blast = new BlastEffect;
    blast->x = 200.0f;
    blast->y = 200.0f;
    blast->z = ground;
    blast->size = 60.0f;
    blast->lifetime = 160;
    gPresentationRandom.Seed(8);
    blast->InitPieces();
    const float puffZ = ground;
    Frames(blast, 30, sheet);
    EXPECT_TRUE(ChangedAt(200.0f, 200.0f, puffZ)) << "the first puff at the centre";

    auto* burst = new DebrisBurstEffect;
    burst->x = 200.0f;
    burst->y = 200.0f;
    burst->z = ground;
    burst->lifetime = 80;
    gPresentationRandom.Seed(2);
    burst->InitPieces(5.0e7f, 90.0f);
    Frames(burst, 12, sheet);

    InfantryUnit* crew = AddSquad(185.0f, 195.0f, true);
    auto* jet = new ShotEffect;
    jet->kind = ShotEffect::kFlameKind;
    jet->shooter = crew;
    jet->lifetime = 40;
    jet->hasOrigin = 1;
    jet->heading = HeadingDegrees(30.0f, 10.0f);
    jet->targetX = 215.0f;
    jet->targetY = 205.0f;
    jet->targetZ = ground;
    jet->seen = 1;
    jet->LengthenFlame();
    Frames(jet, 60, sheet);
    EXPECT_TRUE(ChangedAt(215.0f, 205.0f, ground)) << "the burning roof";

    // The muzzle smoke of a gun 0.4 s after its shot, drawn at the unit's place.
    battle().UnitList().RemoveAll(true);
    gReplayStep = 0;
    DrawView();
    bare_ = Pixels();
    InfantryUnit* gun = ArmedUnit(2, 0, 2.1f);
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    renderer().PushMatrix();
    renderer().Translate(gun->x, gun->y, Ground(gun->x, gun->y));
    const DrawState before = StateNow();
    gDrawnModelScale = 1.0f;
    gPresentationRandom.Seed(6);
    gun->DrawFireEffect(1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(StateNow(), before);
    renderer().PopMatrix();
    renderer().DrawDeferredPool();
    device().Flush();
    ASSERT_NE(dynamic_cast<MuzzleSmoke*>(gun->ownedObject), nullptr);
    const std::vector<uint16_t> smoke = Pixels();
    sheet.insert(sheet.end(), smoke.begin(), smoke.end());

    // A mortar's muzzle blast late in its shot, when the white sphere shows most.
    battle().UnitList().RemoveAll(true);
    DrawView();
    bare_ = Pixels();
    InfantryUnit* mortar = ArmedUnit(4, 0, 2.45f);
    ASSERT_TRUE(renderer().BeginFrame());
    map().SetUpSceneCamera();
    renderer().PushMatrix();
    renderer().Translate(mortar->x, mortar->y, Ground(mortar->x, mortar->y));
    const DrawState beforeBlast = StateNow();
    gPresentationRandom.Seed(6);
    // Drawn in metres at a model scale that makes the flash about 2 m across.
    mortar->DrawFireEffect(60.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(StateNow(), beforeBlast);
    renderer().PopMatrix();
    renderer().DrawDeferredPool();
    device().Flush();
    EXPECT_TRUE(ChangedAt(mortar->x, mortar->y + 1.0f, Ground(mortar->x, mortar->y) + 2.0f)) << "the blast";
    const std::vector<uint16_t> muzzleBlast = Pixels();
    sheet.insert(sheet.end(), muzzleBlast.begin(), muzzleBlast.end());

    // A smoke patch at the height of its life.
    auto* patch = new SmokePatchEffect;
    patch->x = 200.0f;
    patch->y = 200.0f;
    patch->startStep = 0;
    patch->lifetime = 400;
    Frames(patch, 200, sheet);
    EXPECT_TRUE(ChangedAt(200.0f, 200.0f, ground + 1.0f)) << "the smoke patch";
    EXPECT_TRUE(WritePng565("effects.png", sheet.data(), 800, 600 * 7, 800));
}

} // namespace
