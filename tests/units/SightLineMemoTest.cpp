#include "units/sight/SightLineMemo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "map/Battlefield.h"
#include "tests/map/MapFixture.h"
#include "tests/map/SightFixture.h"
#include "tests/support/RollingGround.h"

namespace {

struct Answer {
    bool clear = false;
    float visibility = -1.0f;
    float distance = -1.0f;
};

// The same answer to the bit.
void ExpectSame(const Answer& a, const Answer& b, int line)
{
    EXPECT_EQ(a.clear, b.clear) << line;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.visibility), std::bit_cast<uint32_t>(b.visibility)) << line;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.distance), std::bit_cast<uint32_t>(b.distance)) << line;
}

struct Ends {
    float x1, y1, z1, x2, y2, z2;
    Ends Reversed() const { return {x2, y2, z2, x1, y1, z1}; }
};

Answer Plain(Battlefield& map, const Ends& e)
{
    Answer a;
    a.clear = map.TraceLineOfSight(false, false, false, e.x1, e.y1, e.z1, e.x2, e.y2, e.z2, a.visibility,
                                   a.distance);
    return a;
}

Answer Memo(Battlefield& map, const Ends& e)
{
    Answer a;
    a.clear = SightLineMemo::Trace(map, e.x1, e.y1, e.z1, e.x2, e.y2, e.z2, a.visibility, a.distance);
    return a;
}

class SightLineMemoTest : public ::testing::Test {
  protected:
    // 600 m of rolling ground with patches of trees and brush, and units that screen every line.
    void SetUp() override
    {
        CellSource source;
        source.code = [](int x, int y) { return (x / 3 + y / 2) % 4 == 0 ? 20 + (x + y) % 3 : 0; };
        map_ = BuildRollingGround(source);
        ASSERT_TRUE(map_);
        units_.units = {{250.0f, 300.0f, 4.0f, 0}, {400.0f, 180.0f, 3.0f, 0}};
        map_->SetSightUnits(&units_);
    }
    void TearDown() override { map_->SetSightUnits(nullptr); }

    // A line between two points on the map, each at the ground or a little above it.
    Ends RandomLine(std::mt19937& random)
    {
        std::uniform_real_distribution<float> along(5.0f, 595.0f);
        std::uniform_real_distribution<float> above(0.0f, 4.0f);
        Ends e{};
        e.x1 = along(random), e.y1 = along(random);
        e.x2 = along(random), e.y2 = along(random);
        e.z1 = static_cast<float>(map_->GroundHeight(e.x1, e.y1)) + above(random);
        e.z2 = static_cast<float>(map_->GroundHeight(e.x2, e.y2)) + above(random);
        return e;
    }

    std::unique_ptr<Battlefield> map_;
    sightfixture::TestUnits units_;
};

} // namespace

// What the memo leans on: a line answers the same either way round, to the bit.
TEST_F(SightLineMemoTest, ALineAnswersTheSameEitherWayRound)
{
    std::mt19937 random(5);
    int blocked = 0, seen = 0;
    for (int i = 0; i < 300; ++i) {
        const Ends e = RandomLine(random);
        const Answer forth = Plain(*map_, e);
        ExpectSame(forth, Plain(*map_, e.Reversed()), i);
        (forth.visibility > 0.0f ? seen : blocked) += 1;
    }
    // Both kinds of line were asked.
    EXPECT_GT(blocked, 10);
    EXPECT_GT(seen, 10);
}

TEST_F(SightLineMemoTest, AnOpenMemoAnswersAsTheMapDoesAndTracesEachLineOnce)
{
    std::mt19937 random(9);
    const SightLineMemo memo;
    for (int i = 0; i < 100; ++i) {
        const Ends e = RandomLine(random);
        const Answer plain = Plain(*map_, e);
        const int32_t before = memo.SharedCount();
        ExpectSame(Memo(*map_, e), plain, i);
        ExpectSame(Memo(*map_, e.Reversed()), plain, i);
        ExpectSame(Memo(*map_, e), plain, i);
        // The first asking traced; the other two were answered from the memo.
        EXPECT_EQ(memo.SharedCount() - before, 2) << i;
    }
}

TEST_F(SightLineMemoTest, WhatIsNotTheSameLineIsTraced)
{
    const float g = static_cast<float>(map_->GroundHeight(100.0f, 100.0f));
    const struct {
        Ends first, second;
        int32_t shared;
    } cases[] = {
        // The same line.
        {{100, 100, g, 300, 200, g}, {100, 100, g, 300, 200, g}, 1},
        // One end a little higher.
        {{100, 100, g, 300, 200, g}, {100, 100, g + 0.001f, 300, 200, g}, 0},
        // One end moved.
        {{100, 100, g, 300, 200, g}, {100, 100, g, 300, 200.01f, g}, 0},
        // Negative zero is another float, though equal.
        {{0.0f, 100, g, 300, 200, g}, {-0.0f, 100, g, 300, 200, g}, 0},
        // Both ends on one ground point: the line is sampled from the end asked first, so it is
        // shared only the way it was asked.
        {{100, 100, g, 100, 100, g + 30.0f}, {100, 100, g + 30.0f, 100, 100, g}, 0},
        {{100, 100, g, 100, 100, g + 30.0f}, {100, 100, g, 100, 100, g + 30.0f}, 1},
        // Ends that are not numbers are never kept.
        {{NAN, 100, g, 300, 200, g}, {NAN, 100, g, 300, 200, g}, 0},
    };
    int line = 0;
    for (const auto& c : cases) {
        const SightLineMemo memo;
        ExpectSame(Memo(*map_, c.first), Plain(*map_, c.first), line);
        ExpectSame(Memo(*map_, c.second), Plain(*map_, c.second), line);
        EXPECT_EQ(memo.SharedCount(), c.shared) << line;
        ++line;
    }
}

TEST_F(SightLineMemoTest, MemosNestAndKeepTheirMapsApart)
{
    const Ends e{100, 100, 20, 300, 200, 20};
    auto other = BuildMap(30, 30, {});
    ASSERT_TRUE(other);
    const SightLineMemo outer;
    Memo(*map_, e);
    {
        // An inner memo starts empty and takes the lines asked while it is open.
        const SightLineMemo inner;
        Memo(*map_, e);
        Memo(*map_, e);
        EXPECT_EQ(inner.SharedCount(), 1);
        // Another map's line is its own.
        ExpectSame(Memo(*other, e), Plain(*other, e), 0);
        EXPECT_EQ(inner.SharedCount(), 1);
    }
    Memo(*map_, e);
    EXPECT_EQ(outer.SharedCount(), 1);
}

TEST_F(SightLineMemoTest, WithNoMemoOpenEveryLineIsTraced)
{
    // The map is changed between two askings: without a memo the second sees the change.
    // High above the trees, so that only the new unit thickens the air.
    const float z1 = static_cast<float>(map_->GroundHeight(100.0f, 300.0f)) + 40.0f;
    const float z2 = static_cast<float>(map_->GroundHeight(500.0f, 300.0f)) + 40.0f;
    const Ends e{100, 300, z1, 500, 300, z2};
    const Answer before = Memo(*map_, e);
    units_.units.push_back({300.0f, 300.0f, 30.0f, 0});
    const Answer after = Memo(*map_, e);
    ExpectSame(after, Plain(*map_, e), 0);
    EXPECT_NE(std::bit_cast<uint32_t>(before.visibility), std::bit_cast<uint32_t>(after.visibility));
}

TEST_F(SightLineMemoTest, AFullMemoLetsItsOldestLinesGo)
{
    std::mt19937 random(3);
    std::vector<Ends> lines;
    for (int i = 0; i < 9; ++i)
        lines.push_back(RandomLine(random));
    const SightLineMemo memo;
    for (const Ends& e : lines)
        Memo(*map_, e);
    // The first line made way for the ninth; the last eight are still there.
    for (int i = 8; i >= 1; --i)
        Memo(*map_, lines[i]);
    EXPECT_EQ(memo.SharedCount(), 8);
    ExpectSame(Memo(*map_, lines[0]), Plain(*map_, lines[0]), 0);
    EXPECT_EQ(memo.SharedCount(), 8);
}

TEST(SightLineMemoStillPeriod, NamesEachTimeTheOutermostMemoIsOpen)
{
    EXPECT_EQ(SightLineMemo::StillPeriod(), 0u);
    uint64_t first = 0;
    {
        const SightLineMemo outer;
        first = SightLineMemo::StillPeriod();
        EXPECT_NE(first, 0u);
        {
            const SightLineMemo inner;
            EXPECT_EQ(SightLineMemo::StillPeriod(), first) << "an inner memo is the same still time";
        }
        EXPECT_EQ(SightLineMemo::StillPeriod(), first);
    }
    EXPECT_EQ(SightLineMemo::StillPeriod(), 0u);
    const SightLineMemo again;
    EXPECT_NE(SightLineMemo::StillPeriod(), 0u);
    EXPECT_NE(SightLineMemo::StillPeriod(), first) << "a new still time has a new number";
}
