#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "SightFixture.h"
#include "map/MapMark.h"
#include "map/SightSampleRun.h"
#include "map/SightTables.h"
#include "map/SmokeCloudList.h"

using namespace sightfixture;

namespace {

struct PlainAnswer {
    float visibility = 1.0f;
    bool stopped = false;
    float x = 0.0f, y = 0.0f;
    int screened = 0;
};

// The sampling rules as plainly as they can be written: every sample in turn, every unit and cloud
// tested at every sample, the grid read cell by cell. Lines run from their lower-x end, without
// fire. A cloud counts at the samples inside it until the line first leaves it.
PlainAnswer PlainSampleLoop(Battlefield& map, const std::vector<UnitScreen>& units, bool stopWhenBlocked,
                            bool physicalOnly, float x1, float y1, float z1, float x2, float y2, float z2,
                            std::vector<SmokeCrossing> smoke = {})
{
    PlainAnswer answer;
    const SightConditions& conditions = map.GetSightConditions();
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(2.0f < distance))
        return answer;
    const float perMetre = 2.0f / distance;
    const float stepX = dx * perMetre, stepY = dy * perMetre, stepZ = dz * perMetre;
    const float heightScale = static_cast<float>(3.0 * Battlefield::kHeightStep * map.HeightUnit());
    const float heightBase = static_cast<float>(-3.0 * map.HeightUnit());
    const float haze = sight::kHaze[std::clamp(conditions.weatherIndex, 0, 3)];
    const float width = map.WidthMetres(), height = map.HeightMetres();
    const bool bothInside = x1 >= 0.0f && y1 >= 0.0f && x1 < width && y1 < height && x2 >= 0.0f &&
                            y2 >= 0.0f && x2 < width && y2 < height;
    bool entered = false, inside = false, previousWall = false, nearEnd = false, graceUsed = false;
    float v = 1.0f;
    float x = x1, y = y1, z = z1 + 1.7f;
    for (float t = 2.0f; t < distance; t += 2.0f, x += stepX, y += stepY, z += stepZ) {
        if (t < 8.1f || distance - t < 8.1f) {
            nearEnd = !graceUsed;
        } else {
            nearEnd = false;
            graceUsed = false;
        }
        const bool onMap = x >= 0.0f && y >= 0.0f && x < width && y < height;
        const auto i = static_cast<int64_t>(std::trunc(x * 0.5f));
        const auto j = static_cast<int64_t>(std::trunc(y * 0.5f));
        if ((!onMap && !bothInside) || !(x * 0.5f > -1.0f && y * 0.5f > -1.0f) || i >= map.FineWidth() ||
            j >= map.FineHeight()) {
            previousWall = false;
            continue;
        }
        const uint16_t cell = map.FineCell(static_cast<int32_t>(i), static_cast<int32_t>(j));
        const int type = cell >> 10;
        const float ground = (cell & 0x3FF) * heightScale + heightBase;
        const sight::SampleClass kind = sight::kClasses[type];
        float f = physicalOnly ? 1.0f : conditions.sightFactor;
        bool wallHere = false, insideHere = false, hazeHere = !physicalOnly;
        if (z <= ground && kind != sight::SampleClass::kNeverBlocks) {
            f = 0.0f;
        } else if (kind == sight::SampleClass::kStructure && z <= ground + sight::StructureHeight(type)) {
            if (type == 50) {
                f = 0.0f;
            } else if (inside || t == 2.0f) {
                f *= type == 46 ? 0.966f : 0.88f;
            } else {
                entered = true;
                f *= nearEnd ? 0.95f : 0.45f;
                graceUsed = graceUsed || nearEnd;
            }
            insideHere = true;
            hazeHere = false;
        } else if (kind == sight::SampleClass::kOpen || kind == sight::SampleClass::kStructure) {
            if (entered)
                f = 0.0f;
        } else if (kind == sight::SampleClass::kObstacle) {
            if (entered) {
                f = 0.0f;
            } else if (z <= ground + sight::kObstacles[type].height) {
                const float p = sight::kObstacles[type].sight;
                const float pass = sight::ThinsInSeason(type, conditions.season) ? p * 0.4f + 0.6f : p;
                if (type == sight::kWallType) {
                    wallHere = true;
                    if (!previousWall)
                        f = nearEnd ? f * pass : 0.0f;
                } else {
                    f *= pass;
                }
            }
        }
        if (inside && !insideHere) {
            f *= nearEnd ? 0.95f : 0.45f;
            graceUsed = graceUsed || nearEnd;
        }
        inside = insideHere;
        previousWall = wallHere;
        if (hazeHere && f > 0.0f) {
            float count = 0.0f;
            for (SmokeCrossing& cloud : smoke) {
                const bool in =
                    std::fabs(x - cloud.x) <= cloud.radius && std::fabs(y - cloud.y) <= cloud.radius;
                if (cloud.state != 2 && in) {
                    cloud.state = 1;
                    count += cloud.weight;
                } else if (cloud.state == 1 && !in) {
                    cloud.state = 2;
                }
            }
            for (const UnitScreen& unit : units) {
                const float ux = x - unit.x, uy = y - unit.y;
                if (std::fabs(ux) <= unit.radius && std::fabs(uy) <= unit.radius &&
                    ux * ux + uy * uy <= unit.radius * unit.radius)
                    count += 3.0f;
            }
            if (count > 0.0f) {
                f *= std::pow(haze, count);
                ++answer.screened;
            }
        }
        v *= f;
        if (stopWhenBlocked && v < 0.3f) {
            answer.stopped = true;
            answer.x = x, answer.y = y;
            answer.visibility = 0.0f;
            return answer;
        }
        if (v == 0.0f) {
            answer.visibility = 0.0f;
            return answer;
        }
    }
    answer.visibility = v;
    return answer;
}

struct Tally {
    int screened = 0;
    int open = 0;
    int smoked = 0;
};

// One line, as CompareRandomLines takes it (conditions by n), with units on the line, beside it
// and anywhere, or with none: it answers bit for bit as the plain loop does, with and without a
// stop point, and asked from its far end it stops where the plain loop from that end does.
void CompareLine(Battlefield& map, TestUnits& units, std::mt19937& random, int n, const float (&ends)[6],
                 bool withUnits, Tally& tally)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    SightConditions conditions;
    conditions.season = n % 4;
    conditions.weatherIndex = (n / 4) % 4;
    conditions.sightFactor = n % 3 == 0 ? 0.995f : 1.0f;
    map.SetSightConditions(conditions);
    float p[6] = {ends[0], ends[1], ends[2], ends[3], ends[4], ends[5]};
    if (p[0] > p[3] || (p[0] == p[3] && p[1] > p[4])) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[4]);
        std::swap(p[2], p[5]);
    }
    units.units.clear();
    for (int u = 0; withUnits && u < 4; ++u) {
        const float along = unit(random);
        const float aside = u == 0 ? 0.0f : (unit(random) - 0.5f) * 8.0f;
        units.units.push_back({p[0] + along * (p[3] - p[0]) + aside, p[1] + along * (p[4] - p[1]) - aside,
                               u == 3 ? 30.0f * unit(random) : 0.5f + 3.0f * unit(random), 0});
    }
    std::vector<UnitScreen> screens;
    units.CollectUnitsNearLine(screens, p[0], p[1], p[3], p[4]);
    const bool stop = n & 1, physical = (n & 6) == 6;
    // The clouds over the line, as the map gathers them from each end (none for the ground alone).
    std::vector<SmokeCrossing> smoke, smokeFromFar;
    if (!physical && map.SmokeClouds()) {
        SmokeCloudList::CollectNearLine(*map.SmokeClouds(), conditions, smoke, p[0], p[1], p[3], p[4]);
        SmokeCloudList::CollectNearLine(*map.SmokeClouds(), conditions, smokeFromFar, p[3], p[4], p[0], p[1]);
    }
    const PlainAnswer plain =
        PlainSampleLoop(map, screens, stop, physical, p[0], p[1], p[2], p[3], p[4], p[5], smoke);
    float quick = -1.0f, ordered = -1.0f, distance = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    map.TraceLineOfSight(false, stop, physical, p[0], p[1], p[2], p[3], p[4], p[5], quick, distance);
    map.TraceLineOfSight(false, stop, physical, p[0], p[1], p[2], p[3], p[4], p[5], ordered, distance, &x, &y,
                         &z);
    EXPECT_EQ(std::bit_cast<uint32_t>(plain.visibility), std::bit_cast<uint32_t>(quick)) << n;
    EXPECT_EQ(std::bit_cast<uint32_t>(plain.visibility), std::bit_cast<uint32_t>(ordered)) << n;
    if (plain.stopped) {
        EXPECT_EQ(x, plain.x) << n;
        EXPECT_EQ(y, plain.y) << n;
    }
    // From the far end the answer is the same and a stop point is found walking from there.
    float back = -1.0f, bx = 0.0f, by = 0.0f, bz = 0.0f;
    map.TraceLineOfSight(false, stop, physical, p[3], p[4], p[5], p[0], p[1], p[2], back, distance, &bx, &by,
                         &bz);
    EXPECT_EQ(std::bit_cast<uint32_t>(plain.visibility), std::bit_cast<uint32_t>(back)) << n;
    const PlainAnswer fromFar =
        PlainSampleLoop(map, screens, stop, physical, p[3], p[4], p[5], p[0], p[1], p[2], smokeFromFar);
    if (back == 0.0f && fromFar.stopped) {
        EXPECT_EQ(bx, fromFar.x) << n;
        EXPECT_EQ(by, fromFar.y) << n;
    }
    tally.screened += plain.screened > 0;
    tally.open += plain.visibility > 0.0f;
    tally.smoked += !smoke.empty();
}

// Random lines between the given bounds and eye heights, every season, weather and kind of line,
// compared as CompareLine does. Given a snap, some ends are moved onto the nearest multiple of it
// in x or y.
Tally CompareRandomLines(Battlefield& map, TestUnits& units, std::mt19937& random, int lines, float low,
                         float high, float eyeLow, float eyeHigh, float snap = 0.0f)
{
    std::uniform_real_distribution<float> place(low, high);
    std::uniform_real_distribution<float> eye(eyeLow, eyeHigh);
    Tally tally;
    for (int n = 0; n < lines; ++n) {
        float p[6] = {place(random), place(random), eye(random), place(random), place(random), eye(random)};
        if (snap > 0.0f) {
            const auto which = static_cast<int>(random() % 8);
            for (const int axis : {0, 1, 3, 4})
                if (which & (axis == 0 || axis == 3 ? 1 : 2) && (axis < 3 || which & 4))
                    p[axis] = std::round(p[axis] / snap) * snap;
        }
        CompareLine(map, units, random, n, p, true, tally);
    }
    return tally;
}

} // namespace

// Lines over rough ground with buildings, walls, woods and units standing on and beside them, some
// running off the map.
TEST(SightSampling, LinesAnswerAsThePlainLoopDoes)
{
    auto map = FlatMap(9);
    std::mt19937 random(57);
    std::uniform_int_distribution<int> index(280, 330);
    std::uniform_int_distribution<int> type(0, 63);
    std::uniform_int_distribution<int> share(0, 9);
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j) {
            // Mostly open ground, with patches of every type.
            const int kind = share(random) < 7 ? 0 : type(random);
            map->FineCell(i, j) = static_cast<uint16_t>((kind << 10) | index(random));
        }
    TestUnits units;
    map->SetSightUnits(&units);
    const Tally tally = CompareRandomLines(*map, units, random, 4000, -15.0f, 195.0f, GroundMetres() - 1.0f,
                                           GroundMetres() + 8.0f);
    EXPECT_GT(tally.screened, 400);
    EXPECT_GT(tally.open, 800);
}

// Maps of rolling ground, each hill and hollow a different height, with patches of every type
// (woods and crops most often), units standing on and beside the lines, and on half the maps smoke
// clouds of both kinds, crossed by lines lying wholly on the map, most of them long, at heights
// from under the ground to well above everything: every line answers bit for bit as the plain
// loop does, both where the walk steps over tiles in clear air and where it weighs each cell.
TEST(SightSampling, LinesOnRandomMapsWithUnitsAndSmokeAnswerAsThePlainLoopDoes)
{
    std::mt19937 random(85);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> type(0, 63);
    Tally tally;
    for (int m = 0; m < 6; ++m) {
        auto map = FlatMap(16);
        const float waveX = 0.02f + 0.1f * unit(random), waveY = 0.02f + 0.1f * unit(random);
        const float rise = 4.0f + 20.0f * unit(random);
        const int wood = m % 2 == 0 ? 20 : 30;
        for (int i = 0; i < map->FineWidth(); ++i)
            for (int j = 0; j < map->FineHeight(); ++j) {
                const float hill = rise * std::sin(i * waveX + m) * std::cos(j * waveY);
                const auto index = static_cast<int>(kGroundIndex + std::lround(hill) + random() % 3);
                const float pick = unit(random);
                // Patches a tile or so across of woods or crops, and single cells of any type.
                const bool patch = ((i / 9 + j / 7 + m) % 4) == 0;
                const int kind =
                    patch ? wood + static_cast<int>(random() % 2) : (pick < 0.9f ? 0 : type(random));
                map->FineCell(i, j) = static_cast<uint16_t>((kind << 10) | index);
            }
        TestUnits units;
        map->SetSightUnits(&units);
        for (int c = 0; m % 2 == 1 && c < 5; ++c) {
            auto* cloud = new MapMark;
            cloud->x = 320.0f * unit(random);
            cloud->y = 320.0f * unit(random);
            cloud->radius = 5.0f + 30.0f * unit(random);
            cloud->lifetime = 400;
            cloud->kind = c % 2 == 0 ? SmokeCloudList::kFadingKind : 0;
            cloud->spread = 0.5f;
            cloud->startStep = 0;
            map->SmokeClouds()->Append(cloud);
        }
        const Tally one = CompareRandomLines(*map, units, random, 1500, 0.5f, 319.5f, GroundMetres() - 4.0f,
                                             GroundMetres() + 30.0f);
        tally.screened += one.screened, tally.open += one.open, tally.smoked += one.smoked;
        map->SmokeClouds()->RemoveAll(true);
    }
    EXPECT_GT(tally.screened, 1000);
    EXPECT_GT(tally.open, 1500);
    EXPECT_GT(tally.smoked, 300);
}

// Whole 16-m tiles of one kind (open ground, woods, crops, hedges, walls, buildings of every kind,
// ground no line is stopped by) on uneven ground, crossed by long lines from below the ground to
// high above everything, so that lines pass in clear air above some tiles and through what stands
// on others; then the buildings are knocked down and woods planted, and the lines still answer as
// the plain loop does on the changed ground.
TEST(SightSampling, LinesOverWholeTilesAnswerAsThePlainLoopDoes)
{
    constexpr int kCells = 30;
    auto map = FlatMap(kCells);
    std::mt19937 random(91);
    const int kinds[] = {0,  0,  0,  0,  1,  2,  11, 16, 19, 20, 21, 22, 23,
                         26, 30, 32, 41, 45, 46, 47, 48, 49, 50, 51, 60};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    std::uniform_int_distribution<int> rise(-40, 40);
    constexpr int kTile = 8;
    const int tiles = map->FineWidth() / kTile;
    std::vector<int> tileKind(static_cast<size_t>(tiles * tiles));
    const auto paintTile = [&](int tx, int ty, int kind, int index) {
        for (int i = tx * kTile; i < (tx + 1) * kTile; ++i)
            for (int j = ty * kTile; j < (ty + 1) * kTile; ++j)
                // A cell here and there a little higher or lower, as real ground is.
                map->FineCell(i, j) = static_cast<uint16_t>((kind << 10) | (index + (i * 7 + j * 3) % 5 - 2));
        tileKind[static_cast<size_t>(tx * tiles + ty)] = kind;
    };
    std::vector<int> tileIndex(tileKind.size());
    for (int tx = 0; tx < tiles; ++tx)
        for (int ty = 0; ty < tiles; ++ty) {
            tileIndex[static_cast<size_t>(tx * tiles + ty)] = kGroundIndex + rise(random);
            paintTile(tx, ty, kinds[pick(random)], tileIndex[static_cast<size_t>(tx * tiles + ty)]);
        }
    TestUnits units;
    map->SetSightUnits(&units);
    const float side = kCells * 20.0f;
    const Tally before = CompareRandomLines(*map, units, random, 3000, -30.0f, side + 30.0f,
                                            GroundMetres() - 1.0f, GroundMetres() + 30.0f);

    // Every building comes down to open ground, and some open tiles become woods.
    std::uniform_int_distribution<int> chance(0, 3);
    for (int tx = 0; tx < tiles; ++tx)
        for (int ty = 0; ty < tiles; ++ty) {
            const auto tile = static_cast<size_t>(tx * tiles + ty);
            if (tileKind[tile] >= 45 && tileKind[tile] <= 50)
                paintTile(tx, ty, 0, tileIndex[tile]);
            else if (tileKind[tile] == 0 && chance(random) == 0)
                paintTile(tx, ty, 22, tileIndex[tile]);
        }
    const Tally after = CompareRandomLines(*map, units, random, 3000, -30.0f, side + 30.0f,
                                           GroundMetres() - 1.0f, GroundMetres() + 30.0f);
    EXPECT_GT(before.open, 300);
    EXPECT_GT(after.open, 300);
    EXPECT_GT(before.screened + after.screened, 300);
}

// Tiles of open ground at many heights, woods, crops, hedges and ground no line is stopped by, side
// by side, so that a line in clear air over one tile meets the next one's trees or rising ground
// at its first sample there; ends on tile edges, lines along them and lines starting off the map
// among them. Every line answers as the plain loop does.
TEST(SightSampling, LinesSteppingOverClearTilesAnswerAsThePlainLoopDoes)
{
    // 300 fine cells a side: the last column and row of tiles are half tiles.
    constexpr int kCells = 30;
    auto map = FlatMap(kCells);
    std::mt19937 random(23);
    const int kinds[] = {0, 0, 0, 0, 0, 2, 19, 22, 22, 26, 51};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    std::uniform_int_distribution<int> rise(-60, 60);
    constexpr int kTile = 8;
    const int tiles = (map->FineWidth() + kTile - 1) / kTile;
    for (int tx = 0; tx < tiles; ++tx)
        for (int ty = 0; ty < tiles; ++ty) {
            const int kind = kinds[pick(random)];
            const int index = kGroundIndex + rise(random);
            for (int i = tx * kTile; i < std::min((tx + 1) * kTile, map->FineWidth()); ++i)
                for (int j = ty * kTile; j < std::min((ty + 1) * kTile, map->FineHeight()); ++j)
                    map->FineCell(i, j) = static_cast<uint16_t>((kind << 10) | index);
        }
    TestUnits units;
    map->SetSightUnits(&units);
    const float side = kCells * 20.0f;
    const float tileMetres = 2.0f * kTile;
    const Tally tally = CompareRandomLines(*map, units, random, 4000, -20.0f, side + 20.0f,
                                           GroundMetres() - 2.0f, GroundMetres() + 24.0f, tileMetres);
    EXPECT_GT(tally.open, 400);
    EXPECT_GT(tally.screened, 300);
}

// Cells of open ground, bushes, crops, hedges, walls, buildings and ground no line is stopped by at
// several heights, with a tall tree in every 16-m tile so that no tile is clear above the rest:
// level and nearly level lines skim the tops of the cells, a float step above, on and below each
// (as the sampling loop works them out) and a little further off, rising, falling and both ways
// along both axes. Every line answers as the plain loop does.
TEST(SightSampling, LinesSkimmingCellTopsAnswerAsThePlainLoopDoes)
{
    constexpr int kCells = 12;
    auto map = FlatMap(kCells);
    std::mt19937 random(71);
    const int kinds[] = {0, 0, 1, 19, 22, 23, 26, 41, 46, 47, 51};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    std::uniform_int_distribution<int> rise(-3, 3);
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j) {
            const bool tree = i % 8 == 5 && j % 8 == 2;
            const int kind = tree ? 22 : kinds[pick(random)];
            map->FineCell(i, j) =
                static_cast<uint16_t>((kind << 10) | (kGroundIndex + (tree ? 3 : rise(random))));
        }
    TestUnits units;
    map->SetSightUnits(&units);
    // The cells' tops as the sampling loop works them out: ground plus what stands on it.
    const float heightScale = static_cast<float>(3.0 * Battlefield::kHeightStep * map->HeightUnit());
    const float heightBase = static_cast<float>(-3.0 * map->HeightUnit());
    const float side = kCells * 20.0f;
    Tally tally;
    for (int offset = -3; offset <= 3; ++offset)
        for (const float stands : {0.0f, 1.8f, 2.0f, 2.4f, 4.5f, 6.0f, 12.0f}) {
            const float ground = static_cast<float>(kGroundIndex + offset) * heightScale + heightBase;
            const float top = ground + stands;
            for (const float height :
                 {std::nextafter(top, 0.0f), top, std::nextafter(top, 1.0e9f), top - 0.01f, top + 0.01f}) {
                // The first sample is 1.7 m above the line's lower end.
                const float eye = height - 1.7f;
                const Tally level =
                    CompareRandomLines(*map, units, random, 8, -10.0f, side + 10.0f, eye, eye);
                const Tally sloped = CompareRandomLines(*map, units, random, 8, -10.0f, side + 10.0f,
                                                        eye - 0.02f, eye + 0.02f);
                tally.open += level.open + sloped.open;
                tally.screened += level.screened + sloped.screened;
            }
        }
    EXPECT_GT(tally.open, 100);
    EXPECT_GT(tally.screened, 300);
}

// Tiles of open ground at several heights beside tiles with a tree and tiles of ground no line is
// stopped by, crossed by lines whose samples fall on tile edges and corners, a float step and a
// centimetre either side of them, along both axes and the diagonals both ways, and whose heights
// pass each tile's top and the cells' tops at the edges: level, rising and falling through them,
// from ends on the map, on its edge and off it. The walk over clear tiles moves from tile to
// tile by the edge a sample crossed and steps over a tile above its top; every line answers as
// the plain loop does.
TEST(SightSampling, LinesAlongTileEdgesAndCornersAnswerAsThePlainLoopDoes)
{
    constexpr int kCells = 12;
    auto map = FlatMap(kCells);
    constexpr int kTile = 8;
    const int tiles = map->FineWidth() / kTile;
    for (int tx = 0; tx < tiles; ++tx)
        for (int ty = 0; ty < tiles; ++ty) {
            // Open ground stepping up and down tile by tile, a tree in every third tile (so its top
            // is over its cells') and ground no line is stopped by in every seventh.
            const int rise = (tx * 5 + ty * 3) % 7 - 3;
            const int kind = (tx + 2 * ty) % 7 == 0 ? 51 : 0;
            for (int i = tx * kTile; i < (tx + 1) * kTile; ++i)
                for (int j = ty * kTile; j < (ty + 1) * kTile; ++j)
                    map->FineCell(i, j) = static_cast<uint16_t>((kind << 10) | (kGroundIndex + rise));
            if ((tx + ty) % 3 == 0)
                map->FineCell(tx * kTile + 3, ty * kTile + 4) =
                    static_cast<uint16_t>((22 << 10) | kGroundIndex);
        }
    TestUnits units;
    map->SetSightUnits(&units);
    const float heightScale = static_cast<float>(3.0 * Battlefield::kHeightStep * map->HeightUnit());
    const float side = kCells * 20.0f;
    const float tile = 2.0f * kTile;
    std::mt19937 random(13);
    Tally tally;
    int n = 0;
    // Every eighth line or so has units about it; the rest have the whole line to walk.
    const auto compare = [&](const float(&ends)[6]) {
        CompareLine(*map, units, random, n, ends, (n & 8) != 0, tally);
        ++n;
    };
    // Where a line starts across an edge: on it, a float step and a centimetre either side.
    const auto near = [](float edge) {
        return std::array<float, 5>{edge, std::nextafter(edge, -1.0e9f), std::nextafter(edge, 1.0e9f),
                                    edge - 0.01f, edge + 0.01f};
    };
    for (const float from : {-tile, 0.0f, tile, 3.0f * tile})
        for (const float across : near(4.0f * tile))
            for (const int rise : {-3, 0, 3})
                for (const float climb : {0.0f, 2.5f, -2.5f, 9.0f, -9.0f})
                    for (const float above : {0.0005f, 0.002f, 0.6f}) {
                        // The first sample 1.7 m above the line's lower end, just within a tile top's
                        // rounding room, just above it or well above.
                        const float eye =
                            GroundMetres() + static_cast<float>(rise) * heightScale + above - 1.7f;
                        const float length = 8.0f * tile;
                        // Along x and along y, on and beside a tile edge.
                        compare({from, across, eye, from + length, across, eye + climb});
                        compare({across, from, eye, across, from + length, eye + climb});
                        // Diagonals through tile corners, rising and falling in y, and one steeper.
                        compare({from, across, eye, from + length, across + length, eye + climb});
                        compare({from, across + length, eye, from + length, across, eye + climb});
                        compare({from, across, eye - climb, from + 0.5f * length, side + tile, eye});
                    }
    EXPECT_GT(tally.open, 200);
    EXPECT_GT(tally.screened, 50);
}

// For every type of cell, on grounds across the height range and at heights a float step and more
// either side of the ground and of whatever stands on it, the walk's per-type heights give what
// the full test gives: a sample is sent back to it exactly where the full test finds ground that
// stops lines, a building's walls or a wall, and any other sample takes an obstacle's factor
// exactly where the full test does.
TEST(SightSampling, ThePlainWalksHeightsAgreeWithTheFullTestForEveryType)
{
    const float heightScale = static_cast<float>(3.0 * Battlefield::kHeightStep * 0.25);
    const float heightBase = static_cast<float>(-3.0 * 0.25);
    int closed = 0, screened = 0;
    for (int type = 0; type < 64; ++type) {
        const sight::SampleClass kind = sight::kClasses[type];
        const sight::PlainRise rise = sight::kPlainRises[type];
        for (const int index : {0, 1, 7, 300, 511, 1023}) {
            const float ground = static_cast<float>(index) * heightScale + heightBase;
            std::vector<float> heights;
            for (const float level :
                 {ground, ground + sight::StructureHeight(type), ground + sight::kObstacles[type].height}) {
                heights.insert(heights.end(), {level, std::nextafter(level, -1.0e9f),
                                               std::nextafter(level, 1.0e9f), level - 0.5f, level + 0.5f});
            }
            heights.push_back(ground + 100.0f);
            for (const float z : heights) {
                const bool structure =
                    kind == sight::SampleClass::kStructure && z <= ground + sight::StructureHeight(type);
                const bool wall = type == sight::kWallType && z <= ground + sight::kObstacles[type].height;
                const bool notPlain =
                    (z <= ground && kind != sight::SampleClass::kNeverBlocks) || structure || wall;
                EXPECT_EQ(!(z > ground + rise.closes), notPlain) << type << " " << index << " " << z;
                if (notPlain) {
                    ++closed;
                    continue;
                }
                const bool through =
                    kind == sight::SampleClass::kObstacle && z <= ground + sight::kObstacles[type].height;
                EXPECT_EQ(z <= ground + rise.screens, through) << type << " " << index << " " << z;
                screened += through;
            }
        }
    }
    EXPECT_GT(closed, 1000);
    EXPECT_GT(screened, 300);
}

// Ground covered by one obstacle or another, crossed by level lines whose samples lie exactly at
// the obstacle's top, a float step either side of it and just above the ground, in every season
// and with and without a sight factor: each sample takes the obstacle's factor exactly where the
// plain loop gives it.
TEST(SightSampling, LinesAtAnObstaclesTopAnswerAsThePlainLoopDoes)
{
    constexpr int kCells = 12;
    auto map = FlatMap(kCells);
    TestUnits units;
    map->SetSightUnits(&units);
    std::mt19937 random(13);
    const float heightScale = static_cast<float>(3.0 * Battlefield::kHeightStep * map->HeightUnit());
    const float heightBase = static_cast<float>(-3.0 * map->HeightUnit());
    const float ground = static_cast<float>(kGroundIndex) * heightScale + heightBase;
    const float side = kCells * 20.0f;
    Tally tally;
    int n = 0;
    for (const int type : {19, 20, 21, 22, 23, 24, 25, 26, 30, 31, 32, 33, 34, 35}) {
        for (int i = 0; i < map->FineWidth(); ++i)
            for (int j = 0; j < map->FineHeight(); ++j)
                map->FineCell(i, j) = static_cast<uint16_t>((type << 10) | kGroundIndex);
        const float top = ground + sight::kObstacles[type].height;
        for (const float height :
             {top, std::nextafter(top, 0.0f), std::nextafter(top, 1.0e9f), ground + 0.01f}) {
            // The first sample is 1.7 m above the line's lower end: that end is moved a float step
            // at a time until the samples lie at exactly this height.
            float eye = height - 1.7f;
            for (int step = 0; step < 16 && eye + 1.7f != height; ++step)
                eye = std::nextafter(eye, eye + 1.7f < height ? 1.0e9f : -1.0e9f);
            ASSERT_EQ(eye + 1.7f, height);
            for (int line = 0; line < 12; ++line, ++n) {
                const float across = 5.0f + 19.0f * static_cast<float>(line);
                const float ends[2][6] = {{3.0f, across, eye, side - 3.0f, side - across, eye},
                                          {across, 3.0f, eye, side - across, side - 3.0f, eye}};
                for (const auto& end : ends)
                    CompareLine(*map, units, random, n, end, false, tally);
            }
        }
    }
    EXPECT_GT(tally.open, 200);
}

// A power of two above half a float step, for magnitudes across the range, as the library's split
// and scale give it.
TEST(SightSampling, TheAdditionErrorBoundIsHalfAFloatStep)
{
    for (const double magnitude : {1.0, 1.5, 2.0, 3.999, 1000.0, 8191.9, 1.0e9, 1.0e-12, 0.0, 1.0e300}) {
        int exponent = 0;
        std::frexp(magnitude, &exponent);
        EXPECT_EQ(SightSampleRun::AdditionErrorBound(magnitude), std::ldexp(1.0, exponent - 25)) << magnitude;
        if (magnitude >= 1.0) {
            EXPECT_EQ(SightSampleRun::UncheckedAdditionErrorBound(magnitude), std::ldexp(1.0, exponent - 25))
                << magnitude;
        }
    }
}

// The span of samples near a point holds every sample that passes within reach of it, along lines
// long enough for the float walk to drift.
TEST(SightSampling, TheSpanNearAPointHoldsEverySampleWithinReach)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0.0f, 8000.0f);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> reach(0.0f, 6.0f);
    int near = 0;
    for (int n = 0; n < 300; ++n) {
        SightSampleRun run;
        run.x = place(random), run.y = place(random);
        const float heading = turn(random);
        run.stepX = 2.0f * std::cos(heading), run.stepY = 2.0f * std::sin(heading);
        run.count = 1 + n * 13;
        // A point beside some sample of the walk.
        std::vector<float> xs, ys;
        float x = run.x, y = run.y;
        for (int32_t k = 0; k < run.count; ++k, x += run.stepX, y += run.stepY)
            xs.push_back(x), ys.push_back(y);
        const auto pick = static_cast<size_t>(random() % xs.size());
        const float r = reach(random);
        const float px = xs[pick] + r * 0.7f, py = ys[pick] - r * 0.7f;
        int32_t first = -1, last = -1;
        const bool any = run.SpanNear(px, py, r, first, last);
        for (int32_t k = 0; k < run.count; ++k) {
            if (std::fabs(xs[k] - px) <= r && std::fabs(ys[k] - py) <= r) {
                ++near;
                ASSERT_TRUE(any) << n;
                EXPECT_TRUE(k >= first && k <= last) << n << " " << k;
            }
        }
        if (any) {
            EXPECT_GE(first, 0);
            EXPECT_LT(last, run.count);
        }
    }
    EXPECT_GT(near, 300);

    // A walk that does not move in the plane gives every sample.
    SightSampleRun upright;
    upright.x = 5.0f, upright.y = 5.0f, upright.stepZ = 2.0f, upright.count = 9;
    int32_t first = -1, last = -1;
    EXPECT_TRUE(upright.SpanNear(100.0f, 100.0f, 1.0f, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 8);
    // A point far behind the start gives none.
    SightSampleRun ahead;
    ahead.stepX = 2.0f, ahead.count = 50;
    EXPECT_FALSE(ahead.SpanNear(-50.0f, 0.0f, 1.5f, first, last));
}

// Rolling ground 1.28 km a side in 64-m squares, most of them open, some with woods, buildings,
// walls or ground no line is stopped by, crossed by long lines from near the ground to well above
// everything and by high level and nearly level ones, so that lines run long stretches in clear air
// while their coordinates cross powers of two (256, 512 and 1024 m across the map; 16, 32 and 64 m
// in height), where the float walk's rounding of each step changes. Then buildings come down, woods
// grow in open squares and the ground is dug out in places, a few at a time with lines asked
// between: every line still answers as the plain loop does on the changed ground.
TEST(SightSampling, LongLinesAcrossPowersOfTwoOverChangingGroundAnswerAsThePlainLoopDoes)
{
    constexpr int kCells = 64;
    auto map = FlatMap(kCells);
    std::mt19937 random(29);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr int kSquare = 32;
    const int squares = map->FineWidth() / kSquare;
    const int kinds[] = {0, 0, 0, 0, 0, 0, 22, 26, 45, 48, 41, 51};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    std::vector<int> squareKind(static_cast<size_t>(squares * squares));
    const auto groundAt = [](int i, int j) {
        return static_cast<int>(kGroundIndex +
                                std::lround(40.0f * std::sin(i * 0.013f) * std::cos(j * 0.021f)));
    };
    for (int bx = 0; bx < squares; ++bx)
        for (int by = 0; by < squares; ++by) {
            const int kind = kinds[pick(random)];
            squareKind[static_cast<size_t>(bx * squares + by)] = kind;
            for (int i = bx * kSquare; i < (bx + 1) * kSquare; ++i)
                for (int j = by * kSquare; j < (by + 1) * kSquare; ++j) {
                    // The square's kind in patches, open ground between.
                    const bool patch = kind != 0 && (i / 5 + j / 3) % 3 == 0;
                    map->FineCell(i, j) = static_cast<uint16_t>(((patch ? kind : 0) << 10) | groundAt(i, j));
                }
        }
    TestUnits units;
    map->SetSightUnits(&units);
    const float side = kCells * 20.0f;
    const float ground = GroundMetres();
    int n = 0;
    Tally tally;
    const auto compareMany = [&](int lines) {
        std::uniform_real_distribution<float> place(1.0f, side - 1.0f);
        std::uniform_real_distribution<float> low(ground - 6.0f, ground + 4.0f);
        std::uniform_real_distribution<float> high(ground + 10.0f, ground + 90.0f);
        for (int line = 0; line < lines; ++line, ++n) {
            float ends[6] = {place(random), place(random), low(random),
                             place(random), place(random), high(random)};
            switch (line % 4) {
            case 0: // Both ends high.
                ends[2] = high(random);
                break;
            case 1: // Level or nearly so, high above.
                ends[2] = ends[5] + (unit(random) - 0.5f) * 0.1f;
                break;
            case 2: // Along an axis, across the powers of two.
                ends[1] = ends[4];
                ends[0] = 200.0f * unit(random), ends[3] = side - 200.0f * unit(random);
                break;
            default: // From near the ground up into clear air.
                break;
            }
            if (line % 16 == 5) // An end just off the map.
                ends[3] = side + 5.0f;
            CompareLine(*map, units, random, n, ends, n % 5 == 0, tally);
        }
    };
    compareMany(2500);
    const Tally before = tally;

    // Buildings come down, open squares grow woods, and craters are dug here and there, a few at a
    // time with lines asked between, so that the changed tiles are worked out on their own.
    std::vector<int> changing;
    for (int square = 0; square < squares * squares; ++square) {
        const int kind = squareKind[static_cast<size_t>(square)];
        if (kind == 45 || kind == 48 || (kind == 0 && unit(random) < 0.3f))
            changing.push_back(square);
    }
    for (size_t next = 0; next < changing.size(); next += 2) {
        for (size_t c = next; c < std::min(next + 2, changing.size()); ++c) {
            const int bx = changing[c] / squares, by = changing[c] % squares;
            const bool grow = squareKind[static_cast<size_t>(changing[c])] == 0;
            for (int i = bx * kSquare; i < (bx + 1) * kSquare; ++i)
                for (int j = by * kSquare; j < (by + 1) * kSquare; ++j)
                    if ((i / 5 + j / 3) % 3 == 0)
                        map->FineCell(i, j) = static_cast<uint16_t>(((grow ? 22 : 0) << 10) | groundAt(i, j));
        }
        const int ci = static_cast<int>(random() % 640), cj = static_cast<int>(random() % 640);
        for (int i = std::max(0, ci - 2); i < std::min(640, ci + 3); ++i)
            for (int j = std::max(0, cj - 2); j < std::min(640, cj + 3); ++j)
                map->FineCell(i, j) =
                    static_cast<uint16_t>((map->FineCell(i, j) & 0xFC00) | (groundAt(i, j) - 8));
        compareMany(60);
    }
    EXPECT_GT(before.open, 600);
    EXPECT_GT(tally.open - before.open, 600);
    EXPECT_GT(tally.screened, 100);
}
