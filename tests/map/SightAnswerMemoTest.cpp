#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "SightFixture.h"
#include "map/MapMark.h"

using namespace sightfixture;

namespace {

// Units that screen the lines passing within a few metres of them, as the battle's do: only the
// few beside a line are handed to it, so that the memo keeps lines with units beside them.
class NearUnits : public SightUnits {
  public:
    std::vector<UnitScreen> units;
    // The number naming the units as they stand, 0 for none; and how many lines gathered them.
    uint64_t number = 0;
    mutable int64_t gathered = 0;

    uint64_t ScreenGeneration() const override { return number; }

    int32_t UnitCount() const override { return static_cast<int32_t>(units.size()); }
    void UnitPosition(int32_t index, float& x, float& y) const override
    {
        x = units[static_cast<size_t>(index)].x;
        y = units[static_cast<size_t>(index)].y;
    }
    int32_t LastChangeStep(int32_t) const override { return INT32_MAX; }
    void CollectUnitsNearLine(std::vector<UnitScreen>& out, float x1, float y1, float x2,
                              float y2) const override
    {
        ++gathered;
        const float dx = x2 - x1, dy = y2 - y1;
        const float length = std::sqrt(dx * dx + dy * dy);
        for (const UnitScreen& unit : units) {
            const float across = length > 0.0f ? std::fabs((unit.x - x1) * dy - (unit.y - y1) * dx) / length
                                               : std::hypot(unit.x - x1, unit.y - y1);
            if (across <= 6.0f && unit.x >= std::min(x1, x2) - 6.0f && unit.x <= std::max(x1, x2) + 6.0f &&
                unit.y >= std::min(y1, y2) - 6.0f && unit.y <= std::max(y1, y2) + 6.0f)
                out.push_back(unit);
        }
    }
};

constexpr int kCells = 16;
constexpr float kSide = kCells * 20.0f;

// Rolling ground with woods, crops, hedges, walls and buildings, the same from the same seed.
std::unique_ptr<Battlefield> RollingMap(uint32_t seed)
{
    auto map = FlatMap(kCells);
    std::mt19937 random(seed);
    const int kinds[] = {0, 0, 0, 0, 0, 0, 20, 21, 22, 23, 41, 42, 45, 46, 47};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    std::uniform_int_distribution<int> patch(0, 9);
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j) {
            const double hill =
                14.0 * std::sin(i * 0.09) * std::cos(j * 0.07) + 6.0 * std::sin((i + j) * 0.21);
            const int kind = patch(random) == 0 ? kinds[pick(random)] : 0;
            map->FineCell(i, j) =
                static_cast<uint16_t>((kind << 10) | static_cast<int>(kGroundIndex + std::lround(hill)));
        }
    return map;
}

// The same question asked of both maps, answered to the bit.
struct Asked {
    bool lower, stop, physical, wantsPoint;
    float p[6];
};

void ExpectSameAnswer(Battlefield& kept, Battlefield& plain, const Asked& a, int n)
{
    float v1 = -1.0f, v2 = -1.0f, d1 = -1.0f, d2 = -1.0f;
    float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    const bool r1 = a.wantsPoint ? kept.TraceLineOfSight(a.lower, a.stop, a.physical, a.p[0], a.p[1], a.p[2],
                                                         a.p[3], a.p[4], a.p[5], v1, d1, &x1, &y1, &z1)
                                 : kept.TraceLineOfSight(a.lower, a.stop, a.physical, a.p[0], a.p[1], a.p[2],
                                                         a.p[3], a.p[4], a.p[5], v1, d1);
    const bool r2 = a.wantsPoint ? plain.TraceLineOfSight(a.lower, a.stop, a.physical, a.p[0], a.p[1], a.p[2],
                                                          a.p[3], a.p[4], a.p[5], v2, d2, &x2, &y2, &z2)
                                 : plain.TraceLineOfSight(a.lower, a.stop, a.physical, a.p[0], a.p[1], a.p[2],
                                                          a.p[3], a.p[4], a.p[5], v2, d2);
    ASSERT_EQ(r1, r2) << n;
    ASSERT_EQ(std::bit_cast<uint32_t>(v1), std::bit_cast<uint32_t>(v2)) << n << " " << v1 << " " << v2;
    ASSERT_EQ(std::bit_cast<uint32_t>(d1), std::bit_cast<uint32_t>(d2)) << n;
    ASSERT_EQ(x1, x2) << n;
    ASSERT_EQ(y1, y2) << n;
    ASSERT_EQ(z1, z2) << n;
}

MapMark* AddCloud(Battlefield& map, float x, float y, float radius, int kind, int startStep)
{
    auto* cloud = new MapMark;
    cloud->x = x;
    cloud->y = y;
    cloud->radius = radius;
    cloud->lifetime = 400;
    cloud->kind = kind;
    cloud->spread = 0.5f;
    cloud->startStep = startStep;
    map.SmokeClouds()->Append(cloud);
    return cloud;
}

// Two copies of one battlefield, one keeping answers and one tracing every line, are asked the same
// lines between a pool of places (so that lines come again) while between the questions units
// move onto and off the lines, smoke is laid and clears, cells burn and go out, the ground
// changes, places move and the season, weather and sight factor turn: every answer is the same
// to the bit, and the memo answers a good share of them.
// named: the units are named by a number that moves with every change of them, so that a kept
// line's units need not be gathered again while it stands.
void ExpectKeptAnswersAreTheTracedOnes(bool named)
{
    auto kept = RollingMap(3);
    auto plain = RollingMap(3);
    plain->SetSightAnswerMemoEnabled(false);
    NearUnits keptUnits, plainUnits;
    kept->SetSightUnits(&keptUnits);
    plain->SetSightUnits(&plainUnits);

    std::mt19937 random(1944);
    std::uniform_real_distribution<float> place(-10.0f, kSide + 10.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::array<float, 3>> pool(8);
    const auto newPlace = [&](std::array<float, 3>& p) {
        p[0] = place(random), p[1] = place(random);
        p[2] = static_cast<float>(kept->GroundHeight(p[0], p[1])) + (unit(random) < 0.3f ? 6.0f : 0.0f);
    };
    for (auto& p : pool)
        newPlace(p);
    for (int u = 0; u < 6; ++u)
        keptUnits.units.push_back({place(random), place(random), 1.5f + 2.0f * unit(random)});
    plainUnits.units = keptUnits.units;
    uint64_t numbers = 1;
    keptUnits.number = named ? numbers : 0;

    SightConditions conditions;
    int step = 0;
    int changes = 0;
    for (int n = 0; n < 60000; ++n) {
        const int what = static_cast<int>(random() % 100);
        if (what < 94) {
            const auto& a = pool[random() % pool.size()];
            const auto& b = pool[random() % pool.size()];
            const uint32_t flags = random();
            const Asked asked{(flags & 1) != 0,
                              (flags & 2) != 0,
                              (flags & 4) != 0,
                              (flags & 0x38) == 0,
                              {a[0], a[1], a[2], b[0], b[1], b[2]}};
            ExpectSameAnswer(*kept, *plain, asked, n);
            if (::testing::Test::HasFatalFailure())
                return;
            continue;
        }
        ++changes;
        if (what < 96) {
            // A unit moves a little, or onto the line between two places.
            UnitScreen& moved = keptUnits.units[random() % keptUnits.units.size()];
            if (unit(random) < 0.5f) {
                moved.x += unit(random) - 0.5f;
                moved.y += unit(random) - 0.5f;
            } else {
                const auto& a = pool[random() % pool.size()];
                const auto& b = pool[random() % pool.size()];
                const float t = unit(random);
                moved.x = a[0] + t * (b[0] - a[0]);
                moved.y = a[1] + t * (b[1] - a[1]);
            }
            plainUnits.units = keptUnits.units;
            keptUnits.number = named ? ++numbers : 0;
        } else if (what < 97) {
            // A place moves: new lines from it.
            newPlace(pool[random() % pool.size()]);
        } else if (what < 98) {
            // A cloud is laid on a line, or every cloud clears.
            if (unit(random) < 0.7f) {
                const auto& a = pool[random() % pool.size()];
                const auto& b = pool[random() % pool.size()];
                const float t = unit(random), radius = 2.0f + 8.0f * unit(random);
                const int kind = unit(random) < 0.5f ? 2 : 0;
                AddCloud(*kept, a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), radius, kind, step);
                AddCloud(*plain, a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), radius, kind, step);
            } else {
                kept->SmokeClouds()->RemoveAll(true);
                plain->SmokeClouds()->RemoveAll(true);
            }
        } else if (what < 99) {
            // A cell burns, heavily or not, or every fire goes out.
            if (unit(random) < 0.6f) {
                const int cx = static_cast<int>(random() % kCells), cy = static_cast<int>(random() % kCells);
                const auto level = static_cast<uint8_t>(random() % 8);
                kept->CellEffectLevel(cx, cy) = level;
                plain->CellEffectLevel(cx, cy) = level;
            } else {
                for (int cx = 0; cx < kCells; ++cx)
                    for (int cy = 0; cy < kCells; ++cy)
                        kept->CellEffectLevel(cx, cy) = plain->CellEffectLevel(cx, cy) = 0;
            }
        } else if (unit(random) < 0.5f) {
            // The ground under a place rises or falls, or a wall goes up there.
            const auto& a = pool[random() % pool.size()];
            const int i = std::clamp(static_cast<int>(a[0] * 0.5f), 0, kept->FineWidth() - 1);
            const int j = std::clamp(static_cast<int>(a[1] * 0.5f), 0, kept->FineHeight() - 1);
            const uint16_t cell = static_cast<uint16_t>(unit(random) < 0.5f ? (kept->FineCell(i, j) + 30)
                                                                            : ((41 << 10) | kGroundIndex));
            for (int di = 0; di < 3; ++di)
                for (int dj = 0; dj < 3; ++dj)
                    if (kept->IsFineInside(i + di, j + dj)) {
                        kept->FineCell(i + di, j + dj) = cell;
                        plain->FineCell(i + di, j + dj) = cell;
                    }
        } else {
            // Time passes (fading smoke thins), the season, the weather or the sight factor turn.
            step += 20;
            conditions.step = step;
            const int turn = static_cast<int>(random() % 3);
            if (turn == 0)
                conditions.season = static_cast<int32_t>(random() % 4);
            else if (turn == 1)
                conditions.weatherIndex = static_cast<int32_t>(random() % 4);
            else
                conditions.sightFactor = unit(random) < 0.5f ? 1.0f : 0.995f;
            kept->SetSightConditions(conditions);
            plain->SetSightConditions(conditions);
        }
    }
    EXPECT_GT(changes, 2400);
    EXPECT_EQ(plain->SightAnswersReused(), 0);
    EXPECT_EQ(plain->SightAnswerMemoBytes(), 0u);
    // Most pairs come again between changes.
    EXPECT_GT(kept->SightAnswersReused(), 6000) << kept->SightAnswersReused();
    EXPECT_LE(kept->SightAnswerMemoBytes(), 4u << 20);
    // Named units are gathered for fewer lines than the plain map's.
    if (named) {
        EXPECT_LT(keptUnits.gathered * 10, plainUnits.gathered * 9)
            << keptUnits.gathered << " " << plainUnits.gathered;
    }
}

} // namespace

TEST(SightAnswerMemo, KeptAnswersAreTheTracedOnes)
{
    ExpectKeptAnswersAreTheTracedOnes(false);
}

TEST(SightAnswerMemo, KeptAnswersOfNamedUnitsAreTheTracedOnes)
{
    ExpectKeptAnswersAreTheTracedOnes(true);
}

// A line is answered again from the memo only while what decides it stands: a unit stepping onto
// it, a cloud laid across it or a wall raised on it is seen at the next question.
TEST(SightAnswerMemo, AChangeBesideTheLineIsSeenAtOnce)
{
    auto map = FlatMap(10);
    NearUnits units;
    map->SetSightUnits(&units);
    const float z = GroundMetres();
    const auto visibility = [&](bool physical) {
        float v = -1.0f, d = 0.0f;
        map->TraceLineOfSight(false, false, physical, 10.0f, 100.0f, z, 190.0f, 100.0f, z, v, d);
        return v;
    };
    EXPECT_EQ(visibility(false), 1.0f);
    EXPECT_EQ(visibility(false), 1.0f);
    EXPECT_EQ(map->SightAnswersReused(), 1);

    units.units.push_back({100.0f, 100.0f, 2.0f});
    const float screened = visibility(false);
    EXPECT_LT(screened, 1.0f);
    EXPECT_EQ(visibility(false), screened);
    EXPECT_EQ(map->SightAnswersReused(), 2);
    // Only the ground counts for a physical line: the unit beside it changes nothing.
    EXPECT_EQ(visibility(true), 1.0f);
    units.units.back().x = 100.5f;
    EXPECT_EQ(visibility(true), 1.0f);
    EXPECT_EQ(map->SightAnswersReused(), 3);
    units.units.clear();

    AddCloud(*map, 60.0f, 100.0f, 5.0f, 0, 0);
    EXPECT_LT(visibility(false), 1.0f);
    map->SmokeClouds()->RemoveAll(true);
    EXPECT_EQ(visibility(false), 1.0f);

    Paint(*map, 98, 90, 102, 110, 41);
    EXPECT_EQ(visibility(true), 0.0f);
    EXPECT_EQ(visibility(false), 0.0f);
}

// The season thins the woods, the weather the haze round a unit and the sight factor every
// sample: a line asked again after any of them turns is answered for the new conditions.
TEST(SightAnswerMemo, NewConditionsAreSeenAtOnce)
{
    auto map = FlatMap(10);
    Paint(*map, 80, 90, 120, 110, 20);
    NearUnits units;
    units.units.push_back({150.0f, 100.0f, 2.0f});
    map->SetSightUnits(&units);
    const float z = GroundMetres();
    const auto visibility = [&] {
        float v = -1.0f, d = 0.0f;
        map->TraceLineOfSight(false, false, false, 10.0f, 100.0f, z, 190.0f, 100.0f, z, v, d);
        return v;
    };
    SightConditions conditions;
    std::vector<float> seen;
    for (int turn = 0; turn < 4; ++turn) {
        if (turn == 1)
            conditions.season = 3;
        else if (turn == 2)
            conditions.weatherIndex = 3;
        else if (turn == 3)
            conditions.sightFactor = 0.99f;
        map->SetSightConditions(conditions);
        const float first = visibility();
        EXPECT_EQ(visibility(), first) << turn;
        for (const float before : seen)
            EXPECT_NE(first, before) << turn;
        seen.push_back(first);
    }
    EXPECT_EQ(map->SightAnswersReused(), 4);
}
