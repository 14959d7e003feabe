// The fragments a shot throws up where it lands, as they are drawn at their first step: how many,
// which texture set and slots, how big, and at what height, by the ground under the point and how
// high above it the target stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "EffectFixture.h"
#include "map/MapFixture.h"

namespace {

struct DebrisCase {
    int terrain;
    float targetHeight;
    // The soft-ground or water set of three pictures, else the debris set of eight.
    bool fragmentSet;
    // Every piece from the upper half of the debris set, the pieces flying up and down.
    bool elevated;
    // The drawing height above the ground: lowest and highest (RandomInt(2) adds 0 or 1).
    float liftLow, liftHigh;
};

void PrintTo(const DebrisCase& c, std::ostream* os)
{
    *os << "terrain " << c.terrain << " at " << c.targetHeight << " m";
}

class ImpactDebris : public EffectFixture, public testing::WithParamInterface<DebrisCase> {
  protected:
    static constexpr float kX = 201.0f, kY = 199.0f;

    void SetUp() override
    {
        EffectFixture::SetUp();
        map().LoadEffectTextures();
        ground_ = static_cast<float>(map().GroundHeight(kX, kY));
    }
    // The ground under the point.
    float ground_ = 0.0f;
    // Which set and slot each picture the effects bind stands for.
    struct Slot {
        bool fragment;
        int index;
    };
    std::map<PictureResource*, Slot> SlotsByPicture()
    {
        std::map<PictureResource*, Slot> slots;
        for (int k = 0; k < 8; ++k) {
            map().BindEffectTexture(k);
            slots[renderer().CurrentTexture()] = {false, k};
        }
        for (int k = 0; k < 3; ++k) {
            map().UseTextureVariantB(k);
            slots[renderer().CurrentTexture()] = {true, k};
        }
        return slots;
    }
};

TEST_P(ImpactDebris, TerrainAndTargetHeightChooseTheSetTheCountAndTheHeight)
{
    const DebrisCase& c = GetParam();
    const std::map<PictureResource*, Slot> slots = SlotsByPicture();
    ASSERT_EQ(slots.size(), 11u) << "eleven distinct pictures";
    SetFineType(map(), static_cast<int>(kX * 0.5f), static_cast<int>(kY * 0.5f), c.terrain);
    ASSERT_EQ(map().TerrainAt(kX, kY), c.terrain);

    for (uint32_t seed = 1; seed <= 12; ++seed) {
        ImpactDebrisEffect debris;
        debris.x = kX;
        debris.y = kY;
        debris.z = c.targetHeight;
        debris.startStep = 0;
        debris.lifetime = 40;
        gPresentationRandom.Seed(seed);
        debris.InitPieces(kX - 50.0f, kY);
        BeginWorldFrame();
        debris.Draw(0);

        const auto count = static_cast<int>(drawn.size());
        if (c.fragmentSet) {
            EXPECT_GE(count, 40) << seed;
            EXPECT_LE(count, 116) << seed;
            EXPECT_EQ(count % 4, 0) << "four times 10 to 29";
        } else {
            EXPECT_GE(count, 10) << seed;
            EXPECT_LE(count, 29) << seed;
        }
        const float height = drawn.empty() ? 0.0f : drawn.front().CentreZ();
        EXPECT_GE(height, ground_ + c.liftLow - 1e-4f) << seed;
        EXPECT_LE(height, ground_ + c.liftHigh + 1e-4f) << seed;
        int upperHalf = 0;
        for (const EffectPrimitive& p : drawn) {
            EXPECT_FLOAT_EQ(p.CentreZ(), height) << "at the first step every piece is at the point";
            EXPECT_NEAR(p.CentreX(), kX, 1e-3f);
            EXPECT_NEAR(p.CentreY(), kY, 1e-3f);
            const auto found = slots.find(p.texture);
            ASSERT_NE(found, slots.end()) << "an effect picture";
            EXPECT_EQ(found->second.fragment, c.fragmentSet);
            if (found->second.index >= 4)
                ++upperHalf;
            // Half the diagonal of the square is the half size times the square root of two.
            float extent = 0.0f;
            for (const auto& corner : p.corners)
                extent = std::max(extent, std::hypot(corner[0] - kX, corner[1] - kY, corner[2] - height));
            const float half = extent / std::sqrt(2.0f);
            const float largest = c.fragmentSet ? 0.03f : 0.06f;
            EXPECT_GE(half, 0.3f * largest - 1e-4f);
            EXPECT_LE(half, largest + 1e-4f);
        }
        if (c.elevated) {
            EXPECT_EQ(upperHalf, count) << "pieces thrown from a building";
        } else if (!c.fragmentSet) {
            EXPECT_LT(upperHalf, count) << "on open ground one piece in eight on average";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByGround, ImpactDebris,
    testing::Values(
        DebrisCase{0, 0.0f, false, false, 0.0f, 0.0f}, DebrisCase{18, 0.0f, true, false, 0.0f, 0.0f},
        DebrisCase{37, 0.0f, true, false, 0.0f, 0.0f}, DebrisCase{40, 0.0f, true, false, 0.0f, 0.0f},
        DebrisCase{41, 0.0f, false, false, 0.0f, 0.0f}, DebrisCase{44, 8.0f, false, false, 0.0f, 0.0f},
        DebrisCase{45, 0.0f, false, true, 0.0f, 1.0f}, DebrisCase{45, 9.0f, false, true, 0.0f, 1.0f},
        DebrisCase{48, 5.8f, false, true, 0.0f, 1.0f}, DebrisCase{48, 5.9f, false, true, 6.0f, 7.0f},
        DebrisCase{49, 12.0f, false, true, 6.0f, 7.0f}, DebrisCase{50, 12.0f, false, true, 0.0f, 1.0f},
        DebrisCase{51, 6.0f, false, false, 0.0f, 0.0f}));

TEST_F(ImpactDebris, AnUpperFloorRaisesThePointBySixOrSevenMetres)
{
    // Both heights occur over a few seeds: the lift is RandomInt(2) + 6, not a fixed 6.
    SetFineType(map(), static_cast<int>(kX * 0.5f), static_cast<int>(kY * 0.5f), 48);
    bool six = false, seven = false;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        ImpactDebrisEffect debris;
        debris.x = kX;
        debris.y = kY;
        debris.z = 6.0f;
        debris.lifetime = 40;
        gPresentationRandom.Seed(seed);
        debris.InitPieces(kX, kY - 30.0f);
        six = six || debris.z == ground_ + 6.0f;
        seven = seven || debris.z == ground_ + 7.0f;
    }
    EXPECT_TRUE(six);
    EXPECT_TRUE(seven);
}

} // namespace
