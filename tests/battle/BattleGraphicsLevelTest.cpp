// The battle's graphics are loaded again at a smaller texture level when texture memory runs short.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "framework/TextureCache.h"
#include "map/SceneFixture.h"

namespace {

class BattleGraphicsLevelTest : public SceneFixture {
  protected:
    void TearDown() override
    {
        GetTextureCache().SetTextureMemoryLimit(savedLimit_);
        renderer().SetTextureLevel(0);
        map().FreeGraphics();
        SceneFixture::TearDown();
    }
    // The texture memory the battle's graphics take at the level.
    int64_t MemoryAtLevel(uint32_t level)
    {
        map().FreeGraphics();
        renderer().SetTextureLevel(level);
        const int64_t before = GetTextureCache().TextureMemoryUsed();
        EXPECT_TRUE(battle().LoadGraphics(false));
        const int64_t used = GetTextureCache().TextureMemoryUsed() - before;
        map().FreeGraphics();
        return used;
    }
    int64_t savedLimit_ = GetTextureCache().TextureMemoryLimit();
};

} // namespace

TEST_F(BattleGraphicsLevelTest, ShortOfMemoryTheSetIsLoadedAgainOneLevelDown)
{
    const int64_t full = MemoryAtLevel(0);
    const int64_t halved = MemoryAtLevel(1);
    ASSERT_GT(full, halved);
    ASSERT_GT(halved, 0);
    // Room for the halved set but not for the whole one: the load steps down once and succeeds.
    const int64_t base = GetTextureCache().TextureMemoryUsed();
    GetTextureCache().SetTextureMemoryLimit(base + (full + halved) / 2);
    renderer().SetTextureLevel(0);
    EXPECT_TRUE(battle().LoadGraphics(false));
    EXPECT_EQ(renderer().GetTextureLevel(), 1u);
    EXPECT_FALSE(renderer().IsTextureMemoryShort());
    EXPECT_LE(GetTextureCache().TextureMemoryUsed(), base + (full + halved) / 2);
    EXPECT_GT(GetTextureCache().TextureMemoryUsed(), base);
}
