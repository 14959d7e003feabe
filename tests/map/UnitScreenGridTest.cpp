#include "map/UnitScreenGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Place = UnitScreenGrid::Place;

struct Line {
    float x1, y1, x2, y2;
};

// The two tests the grid's owners make: the segment within reach (float, as the sight bench's
// units test), and the box and the infinite line (double, as the battle's vehicles test).
bool NearSegment(const Place& p, const Line& l, float reach)
{
    if (p.x < std::min(l.x1, l.x2) - reach || p.x > std::max(l.x1, l.x2) + reach ||
        p.y < std::min(l.y1, l.y2) - reach || p.y > std::max(l.y1, l.y2) + reach)
        return false;
    const float dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const float length2 = dx * dx + dy * dy;
    float u = length2 > 0.0f ? ((p.x - l.x1) * dx + (p.y - l.y1) * dy) / length2 : 0.0f;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    const float ex = l.x1 + u * dx - p.x, ey = l.y1 + u * dy - p.y;
    return ex * ex + ey * ey < reach * reach;
}

bool NearBoxAndLine(const Place& p, const Line& l, float across, float margin)
{
    if (p.x < std::min(l.x1, l.x2) - margin || p.x > std::max(l.x1, l.x2) + margin ||
        p.y < std::min(l.y1, l.y2) - margin || p.y > std::max(l.y1, l.y2) + margin)
        return false;
    const double dx = static_cast<double>(l.x2) - l.x1, dy = static_cast<double>(l.y2) - l.y1;
    if (dx == 0.0)
        return std::fabs(static_cast<double>(p.x) - l.x1) <= across;
    return std::fabs(dy * (static_cast<double>(p.x) - l.x1) - dx * (static_cast<double>(p.y) - l.y1)) /
               std::sqrt(dx * dx + dy * dy) <=
           across;
}

struct Query {
    float across, margin;
    bool segment; // the segment test (reach = across = margin), else the box and line test
};

// The grid's answer for the line, strictly ascending, run through the owner's test, must be the
// plain scan's answer in the same order.
void ExpectAsThePlainScan(const UnitScreenGrid& grid, const std::vector<Place>& places, const Line& l,
                          const Query& q, const char* what)
{
    const auto accepts = [&](const Place& p) {
        return q.segment ? NearSegment(p, l, q.across) : NearBoxAndLine(p, l, q.across, q.margin);
    };
    std::vector<int32_t> plain;
    for (int32_t k = 0; k < static_cast<int32_t>(places.size()); ++k)
        if (accepts(places[static_cast<size_t>(k)]))
            plain.push_back(k);
    std::vector<int32_t> found;
    grid.Near(l.x1, l.y1, l.x2, l.y2, q.across, q.margin, found);
    ASSERT_TRUE(std::adjacent_find(found.begin(), found.end(), std::greater_equal<>()) == found.end())
        << what;
    std::vector<int32_t> kept;
    for (const int32_t k : found) {
        ASSERT_GE(k, 0) << what;
        ASSERT_LT(k, static_cast<int32_t>(places.size())) << what;
        if (accepts(places[static_cast<size_t>(k)]))
            kept.push_back(k);
    }
    ASSERT_EQ(kept, plain) << what << " line " << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2;
}

// Lines of every kind over the places: random, axis-aligned both ways, of no length, nearly
// level and nearly upright, ending at a place, passing a place a float step inside and outside
// the reach, and far off the places.
std::vector<Line> LinesOver(const std::vector<Place>& places, std::mt19937& random)
{
    std::uniform_real_distribution<float> any(-100.0f, 2100.0f);
    std::uniform_real_distribution<float> tilt(-0.02f, 0.02f);
    std::vector<Line> lines;
    for (int k = 0; k < 300; ++k)
        lines.push_back({any(random), any(random), any(random), any(random)});
    for (int k = 0; k < 40; ++k) {
        const float a = any(random), b = any(random), c = any(random);
        lines.push_back({a, b, c, b});
        lines.push_back({a, b, a, c});
        lines.push_back({a, b, a, b});
        lines.push_back({a, b, c, b + (c - a) * tilt(random)});
        lines.push_back({a, b, a + (c - b) * tilt(random), c});
    }
    std::uniform_int_distribution<size_t> pick(0, places.size() - 1);
    for (int k = 0; k < 100; ++k) {
        const Place& p = places[pick(random)];
        const Place& q = places[pick(random)];
        if (std::isfinite(p.x) && std::isfinite(q.x)) {
            lines.push_back({p.x, p.y, q.x, q.y});
            // A level line 2 m and 25 m from the place, and a float step either side.
            for (const float off : {2.0f, 25.0f})
                for (const float y :
                     {p.y + off, std::nextafter(p.y + off, 0.0f), std::nextafter(p.y + off, 1e9f)})
                    lines.push_back({p.x - 300.0f, y, p.x + 300.0f, y});
        }
    }
    lines.push_back({-5000.0f, -5000.0f, -4000.0f, -4500.0f});
    lines.push_back({1e7f, 2.0f, -1e7f, 5.0f});
    return lines;
}

} // namespace

TEST(UnitScreenGrid, FindsWhatThePlainScanFindsInListOrder)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> across(0.0f, 2000.0f);
    std::normal_distribution<float> cluster(0.0f, 30.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Layout {
        const char* what;
        int32_t spread, clustered;
        bool unplaced;
    };
    // Fewer than a word of places, several words, all in one spot, and places that are no
    // numbers among them.
    const Layout layouts[] = {{"a few", 7, 0, false},
                              {"spread", 150, 0, false},
                              {"clusters", 40, 160, false},
                              {"one spot", 0, 70, false},
                              {"unplaced among them", 90, 30, true}};
    const Query queries[] = {
        {2.0f, 2.0f, true}, {25.0f, 20.0f, false}, {0.0f, 0.0f, false}, {60.0f, 5.0f, false}};
    for (const Layout& layout : layouts) {
        std::vector<Place> places;
        for (int k = 0; k < layout.spread; ++k)
            places.push_back({across(random), across(random)});
        const Place centre{across(random), across(random)};
        for (int k = 0; k < layout.clustered; ++k) {
            if (layout.spread == 0)
                places.push_back(centre);
            else
                places.push_back({centre.x + cluster(random), centre.y + cluster(random)});
        }
        if (layout.unplaced) {
            places.insert(places.begin() + 3, {nan, 10.0f});
            places.insert(places.begin() + 40, {inf, -inf});
            places.push_back({5.0f, nan});
        }
        UnitScreenGrid grid;
        grid.Build(places);
        EXPECT_EQ(grid.Count(), static_cast<int32_t>(places.size()));
        for (const Line& l : LinesOver(places, random))
            for (const Query& q : queries)
                ExpectAsThePlainScan(grid, places, l, q, layout.what);
    }
}

TEST(UnitScreenGrid, BuiltAgainFollowsPlacesThatMovedCameAndWent)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, 1500.0f);
    std::uniform_real_distribution<float> step(-40.0f, 40.0f);
    std::vector<Place> places;
    for (int k = 0; k < 120; ++k)
        places.push_back({across(random), across(random)});
    UnitScreenGrid grid;
    for (int round = 0; round < 12; ++round) {
        grid.Build(places);
        for (const Line& l : LinesOver(places, random))
            ExpectAsThePlainScan(grid, places, l, {25.0f, 20.0f, false}, "after a change");
        for (Place& p : places)
            p.x += step(random), p.y += step(random);
        places.erase(places.begin() + round * 3);
        places.insert(places.begin() + round * 5, {across(random), across(random)});
        if (round % 4 == 3)
            places.resize(places.size() + 70, {across(random), across(random)});
    }
    grid.Build({});
    std::vector<int32_t> found;
    grid.Near(0.0f, 0.0f, 100.0f, 100.0f, 25.0f, 20.0f, found);
    EXPECT_TRUE(found.empty());
}

TEST(UnitScreenGrid, ALineThatIsNoNumberHasEveryPlaceLookedAt)
{
    const std::vector<Place> places = {{10.0f, 10.0f}, {500.0f, 20.0f}, {40.0f, 900.0f}};
    UnitScreenGrid grid;
    grid.Build(places);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<int32_t> found;
    grid.Near(nan, 0.0f, 100.0f, 100.0f, 2.0f, 2.0f, found);
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1, 2}));
    found.clear();
    grid.Near(0.0f, 0.0f, 100.0f, 100.0f, std::numeric_limits<float>::infinity(), 2.0f, found);
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1, 2}));
}
