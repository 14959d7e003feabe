#include <gtest/gtest.h>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "map/TargetLine.h"

namespace {
// A 200 x 200 m map, flat, or with a 10 m ridge over the cells of x 80 to 100 m.
std::unique_ptr<Battlefield> Map(bool ridge)
{
    CellSource source;
    if (ridge)
        source.elevation = [](int x, int) { return x == 4 ? 10.0f : 0.0f; };
    return BuildMap(10, 10, source);
}

void ExpectSame(const TargetLine& a, const TargetLine& b)
{
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (size_t i = 0; i < a.segments.size(); ++i) {
        EXPECT_FLOAT_EQ(a.segments[i].from.x, b.segments[i].from.x);
        EXPECT_FLOAT_EQ(a.segments[i].to.x, b.segments[i].to.x);
        EXPECT_FLOAT_EQ(a.segments[i].to.z, b.segments[i].to.z);
    }
}
} // namespace

TEST(TargetLine, FlatGroundIsOneSegmentLiftedByTheViewLevel)
{
    const auto map = Map(false);
    struct Case {
        int32_t level;
        bool wide;
        float lift;
        float halfWidth;
    };
    for (const Case& c : {Case{0, false, 0.4f, 0.38f}, Case{4, true, 0.4f, 0.76f},
                          Case{5, false, 0.7f, 0.38f}, Case{8, false, 3.7f, 0.38f}}) {
        SCOPED_TRACE(c.level);
        const TargetLine line = PlanTargetLine(*map, {20, 100, 0}, {180, 100, 0}, c.wide, c.level);
        ASSERT_EQ(line.segments.size(), 1u);
        EXPECT_FLOAT_EQ(line.segments[0].from.z, c.lift);
        EXPECT_FLOAT_EQ(line.segments[0].to.z, c.lift);
        // Across a line along x the tape spreads along y.
        EXPECT_NEAR(line.acrossX, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(line.acrossY, c.halfWidth);
        EXPECT_FLOAT_EQ(line.ridgeHeight, c.halfWidth * 0.5f);
    }
}

TEST(TargetLine, ARidgeStartsASegmentAtTheFirstProbeWithinTheClearance)
{
    const auto map = Map(true);
    const TargetLine line = PlanTargetLine(*map, {20, 100, 0}, {180, 100, 0}, false, 0);
    ASSERT_GT(line.segments.size(), 2u);
    // The probes run every 5 m from x = 20 at the lifted height 0.4; the first one over ground
    // higher than 0.2 ends the first segment there, 0.4 above the ground.
    float first = 20.0f;
    while (map->GroundHeight(first, 100.0f) <= 0.2)
        first += 5.0f;
    EXPECT_FLOAT_EQ(line.segments[0].to.x, first);
    EXPECT_FLOAT_EQ(line.segments[0].to.z, static_cast<float>(map->GroundHeight(first, 100.0f)) + 0.4f);
    for (size_t i = 1; i < line.segments.size(); ++i)
        EXPECT_FLOAT_EQ(line.segments[i].from.x, line.segments[i - 1].to.x);
    EXPECT_FLOAT_EQ(line.segments.back().to.x, 180.0f);

    ExpectSame(PlanTargetLine(*map, {180, 100, 0}, {20, 100, 0}, false, 0), line);
    // Under 5 m the line is straight even through the hill.
    EXPECT_EQ(PlanTargetLine(*map, {88, 100, 0}, {92, 100, 0}, false, 0).segments.size(), 1u);
}

TEST(TargetLine, EndPointsAxisClampAndStepLimit)
{
    const auto map = Map(false);
    EXPECT_TRUE(PlanTargetLine(*map, {50, 50, 1}, {50, 50, 1}, false, 0).segments.empty());
    // An exact diagonal walks along y, so the lower y is the start.
    EXPECT_FLOAT_EQ(PlanTargetLine(*map, {10, 0, 0}, {0, 10, 0}, false, 0).segments[0].from.x, 10.0f);
    EXPECT_FLOAT_EQ(PlanTargetLine(*map, {10, 0, 0}, {0, 9, 0}, false, 0).segments[0].from.x, 0.0f);
    EXPECT_FLOAT_EQ(PlanTargetLine(*map, {-1.0e6f, 100, 0}, {100, 100, 0}, false, 0).segments[0].from.x,
                    -25000.0f);
    // A line that dives steeply meets the ground at every probe: 3,000 of them, then the rest
    // goes straight.
    const TargetLine buried = PlanTargetLine(*map, {-25000, 100, 0}, {25000, 100, -25000}, false, 0);
    EXPECT_EQ(buried.segments.size(), 3001u);
    EXPECT_FLOAT_EQ(buried.segments.back().to.x, 25000.0f);
}

TEST(TargetLine, StyleBandsStayInsideTheirStrip)
{
    float start = 0.0f;
    float end = 0.0f;
    LineStyleBand(0, &start, &end);
    EXPECT_FLOAT_EQ(start, 0.001f);
    EXPECT_FLOAT_EQ(end, 0.03025f);
    LineStyleBand(31, &start, &end);
    EXPECT_FLOAT_EQ(start, 0.96975f);
    EXPECT_FLOAT_EQ(end, 0.999f);
}
