#include "map/UnitGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using Place = UnitGrid::Place;

// The callers' own test: within reach on both axes (a plain 2-D distance below the reach
// implies it); a place that is not a finite number is never turned away by the box.
bool WithinReach(const Place& p, float x, float y, float reach)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return true;
    return std::fabs(p.x - x) <= reach && std::fabs(p.y - y) <= reach;
}

std::vector<int32_t> PlainScan(const std::vector<Place>& places, float x, float y, float reach)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < places.size(); ++i)
        if (WithinReach(places[i], x, y, reach))
            out.push_back(static_cast<int32_t>(i));
    return out;
}

// The grid's answer after the caller's own test, which must be the plain scan's, index for
// index; before the test the answer is ascending and without repeats.
std::vector<int32_t> GridAnswer(const UnitGrid& grid, const std::vector<Place>& places, float x, float y,
                                float reach)
{
    std::vector<int32_t> near;
    grid.Near(x, y, reach, near);
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    EXPECT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
    std::vector<int32_t> kept;
    for (const int32_t i : near)
        if (WithinReach(places[static_cast<size_t>(i)], x, y, reach))
            kept.push_back(i);
    return kept;
}

struct Case {
    const char* name;
    float width, height, cell;
    // Share of places off the map, and of the list moved, added or removed each round.
    float offMap, moved, churn;
};

const Case kCases[] = {
    {"a 2 km map, a tenth moving", 2000.0f, 2000.0f, 100.0f, 0.0f, 0.1f, 0.0f},
    {"every unit moving, some off the map", 2000.0f, 1200.0f, 100.0f, 0.2f, 1.0f, 0.0f},
    {"units joining and leaving the list", 1600.0f, 1600.0f, 64.0f, 0.05f, 0.3f, 0.1f},
    {"one cell for a small map", 50.0f, 50.0f, 100.0f, 0.1f, 0.5f, 0.05f},
};

TEST(UnitGrid, FindsWhatAPlainScanFindsOverRandomPlacesAndMoves)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const auto placeAt = [&](int32_t k) {
            const bool off = unit(random) < c.offMap;
            const float spread = off ? 1.5f : 1.0f;
            const float base = off ? -0.25f : 0.0f;
            return Place{reinterpret_cast<const void*>(static_cast<uintptr_t>(k + 1)),
                         (base + spread * unit(random)) * c.width, (base + spread * unit(random)) * c.height};
        };
        std::vector<Place> places;
        int32_t made = 0;
        for (int i = 0; i < 300; ++i)
            places.push_back(placeAt(made++));
        UnitGrid grid(c.cell);
        for (int round = 0; round < 40; ++round) {
            grid.Sync(places, c.width, c.height);
            ASSERT_EQ(grid.Count(), static_cast<int32_t>(places.size()));
            for (int q = 0; q < 30; ++q) {
                const float x = (unit(random) * 1.2f - 0.1f) * c.width;
                const float y = (unit(random) * 1.2f - 0.1f) * c.height;
                const float reach = q % 10 == 0 ? 0.0f : unit(random) * 0.5f * std::max(c.width, c.height);
                ASSERT_EQ(GridAnswer(grid, places, x, y, reach), PlainScan(places, x, y, reach))
                    << "round " << round << " at " << x << ", " << y << " within " << reach;
            }
            // Moves: a short step for most, a jump across the map for a few, and a unit put in
            // the place of another at the same index.
            for (size_t i = 0; i < places.size(); ++i) {
                if (unit(random) >= c.moved)
                    continue;
                if (unit(random) < 0.1f) {
                    places[i] = placeAt(made++);
                } else {
                    places[i].x += (unit(random) - 0.5f) * 20.0f;
                    places[i].y += (unit(random) - 0.5f) * 20.0f;
                }
            }
            for (size_t i = 0; i < places.size() && c.churn > 0.0f; ++i)
                if (unit(random) < c.churn)
                    places.erase(places.begin() + static_cast<std::ptrdiff_t>(i));
            while (unit(random) < 1.0f - c.churn && c.churn > 0.0f && places.size() < 400)
                places.push_back(placeAt(made++));
        }
    }
}

TEST(UnitGrid, PlacesThatAreNotFiniteComeWithEveryAnswer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Place> places = {{nullptr, 10.0f, 10.0f},
                                 {nullptr, nan, 5.0f},
                                 {nullptr, 900.0f, 900.0f},
                                 {nullptr, 5.0f, -inf},
                                 {nullptr, 15.0f, 12.0f}};
    UnitGrid grid;
    grid.Sync(places, 1000.0f, 1000.0f);
    std::vector<int32_t> near;
    grid.Near(12.0f, 12.0f, 5.0f, near);
    EXPECT_EQ(near, (std::vector<int32_t>{0, 1, 3, 4}));
    // No finite point or reach to make a box of: every entry.
    for (const auto& [x, reach] : {std::pair{nan, 5.0f}, std::pair{12.0f, nan}, std::pair{12.0f, inf}}) {
        near.clear();
        grid.Near(x, 12.0f, reach, near);
        EXPECT_EQ(near, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
    // A unit that comes back to a finite place leaves the unplaced ones.
    places[1].x = 500.0f;
    grid.Sync(places, 1000.0f, 1000.0f);
    near.clear();
    grid.Near(12.0f, 12.0f, 5.0f, near);
    EXPECT_EQ(near, (std::vector<int32_t>{0, 3, 4}));
}

TEST(UnitGrid, AnotherMapPlacesEveryEntryAfresh)
{
    std::vector<Place> places = {{nullptr, 150.0f, 150.0f}, {nullptr, 1900.0f, 1900.0f}};
    UnitGrid grid;
    grid.Sync(places, 200.0f, 200.0f);
    grid.Sync(places, 2000.0f, 2000.0f);
    std::vector<int32_t> near;
    grid.Near(1900.0f, 1900.0f, 10.0f, near);
    EXPECT_EQ(near, (std::vector<int32_t>{1}));
    near.clear();
    grid.Near(150.0f, 150.0f, 10.0f, near);
    EXPECT_EQ(near, (std::vector<int32_t>{0}));
}

} // namespace
