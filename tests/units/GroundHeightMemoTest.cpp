#include "units/sight/GroundHeightMemo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "tests/map/MapFixture.h"
#include "tests/support/RollingGround.h"
#include "tests/units/TestUnit.h"
#include "units/sight/SightLineMemo.h"

namespace {

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

float Plain(const Battlefield& map, float x, float y)
{
    return static_cast<float>(map.GroundHeight(x, y));
}

class GroundHeightMemoTest : public ::testing::Test {
  protected:
    // 600 m of rolling ground.
    void SetUp() override
    {
        map_ = BuildRollingGround();
        ASSERT_TRUE(map_);
    }

    // Points all over the map and past its edges, with neighbours a bit apart, edges, whole
    // cells and coordinates that are not numbers.
    std::vector<std::pair<float, float>> Places()
    {
        std::vector<std::pair<float, float>> places;
        std::mt19937 random(17);
        std::uniform_real_distribution<float> along(-20.0f, 620.0f);
        for (int i = 0; i < 400; ++i) {
            const float x = along(random);
            const float y = along(random);
            places.emplace_back(x, y);
            places.emplace_back(std::nextafter(x, 1000.0f), y);
            places.emplace_back(x, std::nextafter(y, -1000.0f));
        }
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const auto& p : std::vector<std::pair<float, float>>{
                 {0, 0}, {2, 2}, {600, 600}, {599.99f, 0.01f}, {-0.0f, 0.0f}, {nan, 300}, {300, nan}})
            places.push_back(p);
        return places;
    }

    std::unique_ptr<Battlefield> map_;
};

} // namespace

TEST_F(GroundHeightMemoTest, AnOpenMemoAnswersAsTheMapDoesToTheBit)
{
    const auto places = Places();
    const GroundHeightMemo memo;
    // Each place asked three times, in two passes, so that answers come from the memo both
    // right after a place was read and after other places took its slot.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [x, y] : places) {
            const float expected = Plain(*map_, x, y);
            EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(expected)) << x << " " << y;
            EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(expected)) << x << " " << y;
        }
    EXPECT_GE(memo.SharedCount(), static_cast<int32_t>(places.size()) * 2);
}

TEST_F(GroundHeightMemoTest, PlacesOnAnotherMapAreNotShared)
{
    CellSource flat;
    flat.elevation = [](int, int) { return 3.0f; };
    const auto other = BuildMap(30, 30, flat);
    ASSERT_TRUE(other);
    const GroundHeightMemo memo;
    for (const auto& [x, y] : Places()) {
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(Plain(*map_, x, y)));
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*other, x, y)), Bits(Plain(*other, x, y)));
    }
}

TEST_F(GroundHeightMemoTest, WithNoMemoOpenTheMapIsReadEachTime)
{
    const float x = 123.4f;
    const float y = 234.5f;
    const float before = GroundHeightMemo::GroundAt(*map_, x, y);
    // The ground under the place changes: with no memo open the change is seen at once.
    const int32_t i = static_cast<int32_t>(x * 0.5f);
    const int32_t j = static_cast<int32_t>(y * 0.5f);
    for (int32_t di = 0; di < 2; ++di)
        for (int32_t dj = 0; dj < 2; ++dj) {
            uint16_t& cell = map_->FineCell(i + di, j + dj);
            cell = static_cast<uint16_t>((cell & ~Battlefield::kHeightIndexMask) |
                                         ((cell & Battlefield::kHeightIndexMask) + 40));
        }
    const float after = GroundHeightMemo::GroundAt(*map_, x, y);
    EXPECT_NE(Bits(after), Bits(before));
    EXPECT_EQ(Bits(after), Bits(Plain(*map_, x, y)));

    // An open memo is only right while the ground stands still: it keeps what it read, which is
    // why it is opened only around work that changes nothing on the map.
    {
        const GroundHeightMemo memo;
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(after));
        map_->FineCell(i, j) = static_cast<uint16_t>(map_->FineCell(i, j) + 40);
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(after));
        EXPECT_NE(Bits(Plain(*map_, x, y)), Bits(after));
    }
    EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(Plain(*map_, x, y)));
}

TEST_F(GroundHeightMemoTest, MemosNestAndASightLineMemoOpensOne)
{
    const float x = 321.0f;
    const float y = 87.5f;
    const GroundHeightMemo outer;
    GroundHeightMemo::GroundAt(*map_, x, y);
    {
        const GroundHeightMemo inner;
        GroundHeightMemo::GroundAt(*map_, x, y);
        GroundHeightMemo::GroundAt(*map_, x, y);
        EXPECT_EQ(inner.SharedCount(), 1);
    }
    EXPECT_EQ(outer.SharedCount(), 0);
    {
        // The sight line memo's rule is the ground memo's: it keeps one open with it.
        const SightLineMemo lines;
        map_->FineCell(static_cast<int32_t>(x * 0.5f), static_cast<int32_t>(y * 0.5f)) += 40;
        const float fresh = Plain(*map_, x, y);
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(fresh));
        EXPECT_EQ(Bits(GroundHeightMemo::GroundAt(*map_, x, y)), Bits(fresh));
        EXPECT_EQ(outer.SharedCount(), 0);
    }
    GroundHeightMemo::GroundAt(*map_, x, y);
    EXPECT_EQ(outer.SharedCount(), 1);
}

// A unit standing on the ground of the current battle is placed through the open memo: the same
// height to the bit as the map gives, and read from the map once for each place.
TEST_F(GroundHeightMemoTest, AUnitOnTheGroundIsPlacedThroughTheOpenMemo)
{
    Battle battle;
    battle.SetBattlefield(map_.release());
    Battle* const saved = gBattle;
    gBattle = &battle;
    const Battlefield& map = *battle.GetBattlefield();
    ASSERT_EQ(Battlefield::Current(), &map);
    std::mt19937 random(29);
    std::uniform_real_distribution<float> along(5.0f, 595.0f);
    for (const int32_t kind : {Unit::kVehicle, Unit::kInfantry, Unit::kFortification}) {
        TestUnit unit(kind);
        const GroundHeightMemo heights;
        for (int i = 0; i < 50; ++i) {
            unit.x = along(random);
            unit.y = along(random);
            const float plain = Plain(map, unit.x, unit.y);
            EXPECT_EQ(Bits(unit.GetElevation()), Bits(plain)) << kind << " " << i;
            EXPECT_EQ(Bits(unit.GetElevation()), Bits(plain)) << kind << " " << i;
        }
        // Each place read once and answered once from the memo (barring two places sharing a slot).
        EXPECT_GE(heights.SharedCount(), 45) << kind;
    }
    gBattle = saved;
}
