// Tracer as the replay shows it: a machine gun's burst seen at the close camera levels, crossing
// the view and flying away from the eye, must glow as bright streaks, not as dark slivers with a
// light tip. The frames are written as tracer-<level>.png beside the test binary.
#include <cstdio>
#include <string>
#include <vector>

#include "EffectFixture.h"
#include "battle/ReplayClock.h"
#include "support/PngWriter.h"

namespace {

class TracerView : public EffectFixture {
  protected:
    void TearDown() override
    {
        battle().EffectList().RemoveAll(true);
        gReplayStep = 0;
        EffectFixture::TearDown();
    }
    // Pixels the burst turned a bright tracer colour: red and green well up, as in yellow-white or
    // orange, where the ground and sky are neither.
    static int Glowing(const std::vector<uint16_t>& bare, const std::vector<uint16_t>& shown)
    {
        int n = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const int r = shown[i] >> 11, g = (shown[i] >> 5) & 63;
            n += shown[i] != bare[i] && r >= 24 && g >= 36;
        }
        return n;
    }
};

// A burst of four rounds from a squad at the start point to the target, drawn a quarter of the way
// through its flight, and the fewest glowing pixels it makes at levels 1 to 3 (the streak is drawn
// larger from higher levels, but the eye stands farther off; flying away, it is foreshortened).
struct Burst {
    const char* how;
    float fromX, fromY, toX, toY;
    int least[3];
};

TEST_F(TracerView, ABurstGlowsAtEveryCloseLevel)
{
    const Burst bursts[] = {
        {"across the view", 150.0f, 230.0f, 260.0f, 240.0f, {30, 16, 12}},
        {"away from the eye", 195.0f, 175.0f, 215.0f, 300.0f, {5, 5, 5}},
    };
    for (const Burst& b : bursts) {
        battle().UnitList().RemoveAll(true);
        InfantryUnit* gunner = AddSquad(b.fromX, b.fromY, true, 0.0f);
        for (int level = 1; level <= 3; ++level) {
            Look(200.0f, 160.0f, 90.0f, level);
            gReplayStep = 10;
            DrawView();
            const std::vector<uint16_t> bare = Pixels();
            auto* burst = new ShotEffect;
            burst->kind = 24;
            burst->shooter = gunner;
            burst->startStep = 0;
            burst->lifetime = 40;
            burst->targetX = b.toX;
            burst->targetY = b.toY;
            burst->targetZ = Ground(b.toX, b.toY);
            burst->seen = 1;
            battle().EffectList().Append(burst);
            DrawView();
            const std::vector<uint16_t> shown = Pixels();
            const int glowing = Glowing(bare, shown);
            std::printf("%s, level %d: %d glowing pixels\n", b.how, level, glowing);
            EXPECT_GE(glowing, b.least[level - 1]) << b.how << ", level " << level;
            if (b.fromX < 160.0f)
                WritePng565(("tracer-" + std::to_string(level) + ".png").c_str(), shown.data(), 800, 600,
                            800);
            battle().EffectList().RemoveAll(true);
        }
    }
}

} // namespace
