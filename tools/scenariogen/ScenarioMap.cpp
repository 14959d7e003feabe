/*
 * Turns a parsed scenario description into a grid of 20 m cells and then into a finished map.
 * LayScenarioCells works in a fixed order, because each step reads what earlier ones wrote: ground
 * and areas, water, roads, bridges, buildings, hedges and walls, zones, and last the rounding of
 * heights. BuildScenarioMap takes the finished cells, feeds them to a new Battlefield, has it
 * build its terrain and places both cameras. Either function stops at its first failure and leaves
 * the file, the description line and a message in the ScenarioError.
 */
#include "ScenarioMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "map/Battlefield.h"
#include "map/CellRecord.h"

namespace {

// Metres to cell is floor(p / 20) and cell to its centre is (c + 0.5) * 20: 45 m lies in cell 2,
// whose centre is at 50 m.
constexpr float kCell = 20.0f;
// The oblique middle camera level: 140 m up, looking 18 degrees down across the map.
constexpr int32_t kStartViewLevel = 3;
// Directions by bit: north (+y), east (+x), south (-y), west (-x).
constexpr int kNorth = 1, kEast = 2, kSouth = 4, kWest = 8;
// Indexed by direction number d, whose bit is 1 << d, so the entries must stay in the order north,
// east, south, west.
constexpr int kStepX[4] = {0, 1, 0, -1};
constexpr int kStepY[4] = {1, 0, -1, 0};

// A lattice value in [-1, 1] of our own hash: the same for a seed and point on every machine.
float LatticeValue(uint32_t seed, int32_t ix, int32_t iy)
{
    // Negative lattice coordinates wrap to unsigned values here, which is well defined, so ground
    // noise has no special case at or below zero.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(ix) * 0x85EBCA77u ^
                 static_cast<uint32_t>(iy) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The low 16 bits are scaled to the range: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 = 1.
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

// Blends the four lattice values around a point. The weights are eased with 3t² - 2t³, whose slope
// is zero at 0 and 1, so the ground shows no crease where one lattice square meets the next.
float SmoothNoise(uint32_t seed, float x, float y)
{
    // Floor, not a plain cast, keeps tx and ty within 0 to 1 for negative coordinates as well:
    // -0.25 gives lattice point -1 and a fraction of 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = LatticeValue(seed, ix, iy), b = LatticeValue(seed, ix + 1, iy);
    const float c = LatticeValue(seed, ix, iy + 1), d = LatticeValue(seed, ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float DistanceToSegment(float px, float py, const ScenarioPoint& a, const ScenarioPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // The projection of the point on the segment, as a fraction of its length. A segment of no
    // length takes t = 0, which avoids the division by zero and measures to a.
    float t = length2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0f;
    // Past an end the nearest point is that end. For a segment from (0, 0) to (100, 0) and the
    // point (130, 40), t = 1.3 becomes 1 and the distance is hypot(30, 40) = 50.
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

float DistanceToLine(float px, float py, const std::vector<ScenarioPoint>& points)
{
    // Stays at this huge value when there are fewer than two points, so such a line is near
    // nothing.
    float best = 1e30f;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        best = std::min(best, DistanceToSegment(px, py, points[i], points[i + 1]));
    return best;
}

// Counts the polygon edges that a ray towards +x crosses; an odd count means inside. The polygon
// closes itself from the last point to the first, and where its outline overlaps itself an area
// enclosed twice counts as outside.
bool InsidePolygon(float px, float py, const std::vector<ScenarioPoint>& points)
{
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const ScenarioPoint& a = points[i];
        const ScenarioPoint& b = points[j];
        // An end exactly at py counts as not above it, so a ray through a corner shared by a
        // rising pair of edges counts one crossing, not two. Level edges fail the first test,
        // which also keeps b.y - a.y from being zero in the division.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The cells a polyline passes through, in order, each step to a side neighbour.
std::vector<std::pair<int32_t, int32_t>> TraceCells(const std::vector<ScenarioPoint>& points)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    // Cells may lie outside the map, even at negative indices; callers must test the range before
    // they index with them.
    auto add = [&cells](int32_t x, int32_t y) {
        if (!cells.empty()) {
            // A copy, not a reference, because the emplace_back below may move the vector's
            // storage.
            auto [lx, ly] = cells.back();
            if (lx == x && ly == y)
                return;
            // A diagonal step goes round through a side neighbour.
            if (lx != x && ly != y)
                cells.emplace_back(x, ly);
        }
        cells.emplace_back(x, y);
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const ScenarioPoint& a = points[i];
        const ScenarioPoint& b = points[i + 1];
        // Samples lie less than 4 m apart, so two in a row differ by at most one cell on each
        // axis. That is what lets add repair each jump with a single extra cell: from (0, 0) to
        // (1, 1) it inserts (1, 0).
        const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 2.0f));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            add(static_cast<int32_t>(std::floor((a.x + (b.x - a.x) * t) / kCell)),
                static_cast<int32_t>(std::floor((a.y + (b.y - a.y) * t) / kCell)));
        }
    }
    return cells;
}

// The direction bit that leads from the first cell to the second, or 0 when they are not side
// neighbours. From (3, 4) to (4, 4) it is kEast, 2.
int DirectionBetween(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int d = 0; d < 4; ++d)
        if (x0 + kStepX[d] == x1 && y0 + kStepY[d] == y1)
            return 1 << d;
    return 0;
}

// The linear piece (road pieces, 0..55) that joins the directions.
int RoadPiece(int joins)
{
    switch (joins) {
    case kEast:
    case kWest:
    case kEast | kWest:
        return 1;
    case kNorth | kSouth | kEast | kWest:
        return 28;
    case kNorth | kSouth | kEast:
        return 24;
    case kNorth | kSouth | kWest:
        return 25;
    case kEast | kWest | kNorth:
        return 26;
    case kEast | kWest | kSouth:
        return 27;
    case kSouth | kEast:
        return 42;
    case kEast | kNorth:
        return 43;
    case kNorth | kWest:
        return 44;
    case kWest | kSouth:
        return 45;
    // Joins to the north, the south or both, and a cell with no join at all, take piece 0. A
    // road's loose end thus uses the same piece as a straight stretch.
    default:
        return 0;
    }
}

// The terrain-object piece (0..29) that joins the directions.
int ObjectPiece(int joins)
{
    // The same cases as in RoadPiece but with another numbering, so the two tables cannot be
    // swapped. Here too, north, south, both or no join fall to piece 0.
    switch (joins) {
    case kEast:
    case kWest:
    case kEast | kWest:
        return 1;
    case kNorth | kSouth | kEast | kWest:
        return 16;
    case kNorth | kSouth | kEast:
        return 12;
    case kNorth | kSouth | kWest:
        return 13;
    case kEast | kWest | kNorth:
        return 14;
    case kEast | kWest | kSouth:
        return 15;
    case kSouth | kEast:
        return 22;
    case kEast | kNorth:
        return 23;
    case kNorth | kWest:
        return 24;
    case kWest | kSouth:
        return 25;
    default:
        return 0;
    }
}

// Code 37 comes from rivers and from lake areas. Streams get 63 and do not count, which is why a
// road may cross a stream without a bridge but not a river.
bool IsDeepWater(uint8_t code)
{
    return code == 37;
}

// Structure codes of each building style: the square footprint's code for quarter turn 0 and
// the diamond's (0 when the style has none); the next quarter turns follow two codes on (one for
// the full-cell styles).
struct BuildingCodes {
    int square;
    int diamond;
    int stride;
};
// Indexed by ScenarioBuilding::style, so the rows must keep the order of ScenarioBuildingStyles.
// Square and diamond codes of the first four styles interleave, hence their stride of 2.
constexpr BuildingCodes kBuildingCodes[] = {
    {98, 97, 2}, {90, 89, 2}, {114, 113, 2}, {106, 105, 2}, {121, 0, 1}, {125, 0, 1},
};

} // namespace

// Needs values the parser has already checked: hill radii above zero, lines of two or more points,
// known building styles and facings in steps of 45 degrees. After a failure the cells are left
// partly filled and must not be built into a map.
bool LayScenarioCells(const ScenarioDescription& d, ScenarioCells& cells, ScenarioError& error)
{
    const int32_t w = d.width, h = d.height;
    cells.width = w;
    cells.height = h;
    const size_t n = static_cast<size_t>(w) * h;
    cells.elevation.assign(n, 0.0f);
    cells.code.assign(n, 0);
    cells.second.assign(n, 0);
    cells.zone.assign(n, 0);
    cells.buildingLine.assign(n, 0);
    // Returns false in every case, so that a check can record its error and leave in one
    // statement.
    auto fail = [&error, &d](int line, const std::string& message) {
        error.file = d.file;
        error.line = line;
        error.message = message;
        return false;
    };
    auto centre = [](int32_t c) { return (static_cast<float>(c) + 0.5f) * kCell; };

    // The ground: a smooth base with two octaves of our own noise, then the hills and valleys.
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const float px = centre(x), py = centre(y);
            float e = d.base;
            // The scale divides the coordinates below, so a scale of zero or less leaves the
            // ground without noise instead of failing.
            if (d.noiseAmplitude != 0.0f && d.noiseScale > 0.0f) {
                // The second octave is 2.3 times as fine and has 0.35 of the strength, so together
                // they move the ground by at most 1.35 times the amplitude. Its shifted seed keeps
                // it from repeating the first pattern.
                e += d.noiseAmplitude *
                     (SmoothNoise(d.seed, px / d.noiseScale, py / d.noiseScale) +
                      0.35f * SmoothNoise(d.seed + 7u, 2.3f * px / d.noiseScale, 2.3f * py / d.noiseScale));
            }
            for (const ScenarioHill& hill : d.hills) {
                // Each hill is a bell curve without a hard edge: the radius is where the height
                // has fallen to about 37 percent. A 20 m hill of radius 100 m adds 7.4 m at 100 m
                // and 0.4 m at 200 m. Valleys arrive with a negative height.
                const float r = std::hypot(px - hill.x, py - hill.y) / hill.radius;
                e += hill.height * std::exp(-r * r);
            }
            cells.elevation[cells.Index(x, y)] = e;
        }
    }

    // Areas paint their cells in the order written.
    for (const ScenarioArea& area : d.areas)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                if (InsidePolygon(centre(x), centre(y), area.points))
                    cells.code[cells.Index(x, y)] = static_cast<uint8_t>(area.code);

    // Water lies in a valley of its own: the bed at one level below the lowest ground it passes,
    // the banks rising gently from it.
    for (const ScenarioLine& line : d.lines) {
        if (line.kind != ScenarioLine::kRiver && line.kind != ScenarioLine::kStream)
            continue;
        const bool river = line.kind == ScenarioLine::kRiver;
        // A river along a cell border passes 10 m from the centres on both sides. A reach of at
        // least 11 m makes sure it takes in cells there, even when its written width is as small
        // as 10 m.
        const float half = river ? std::max(line.width * 0.5f, 11.0f) : 0.0f;
        std::vector<std::pair<int32_t, int32_t>> bed;
        if (river) {
            for (int32_t x = 0; x < w; ++x)
                for (int32_t y = 0; y < h; ++y)
                    if (DistanceToLine(centre(x), centre(y), line.points) <= half)
                        bed.emplace_back(x, y);
        } else {
            for (auto [x, y] : TraceCells(line.points))
                if (x >= 0 && y >= 0 && x < w && y < h)
                    bed.emplace_back(x, y);
        }
        // Must come before the search for the lowest ground, which would otherwise leave level at
        // 1e30.
        if (bed.empty())
            return fail(line.line, "the water lies wholly outside the map");
        // One level serves the whole length, so water stays flat however the ground runs. A river
        // is cut 2.5 m below its lowest bed cell and a stream 1.5 m.
        float level = 1e30f;
        for (auto [x, y] : bed)
            level = std::min(level, cells.elevation[cells.Index(x, y)]);
        level -= river ? 2.5f : 1.5f;
        // The banks blend from just above the water into the ground around, without a step.
        const float bank = river ? 120.0f : 80.0f;
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t y = 0; y < h; ++y) {
                // Distance from the water's edge; it is negative within the bed, where the clamp
                // below turns it into t = 0.
                const float away = DistanceToLine(centre(x), centre(y), line.points) - half;
                if (away > bank)
                    continue;
                float& e = cells.elevation[cells.Index(x, y)];
                float t = std::clamp(away / bank, 0.0f, 1.0f);
                t = t * t * (3.0f - 2.0f * t);
                // Here bed is the height at the water's edge, 2 m above the water level, and hides
                // the cell list of the same name until the loop ends.
                const float bed = level + 2.0f;
                // The bank can lower ground but not raise it. With the lowest ground at 20 m a
                // river lies at 17.5 m and its edge at 19.5 m; ground of 30 m halfway up the bank,
                // 60 m away, becomes 19.5 + 10.5 * 0.5 = 24.75 m.
                if (e > bed)
                    e = bed + (e - bed) * t;
            }
        }
        // Comes after the banks, because that loop also passes over the bed cells and leaves them
        // up to 2 m above the water. The water code replaces whatever an area painted there.
        for (auto [x, y] : bed) {
            cells.elevation[cells.Index(x, y)] = level;
            cells.code[cells.Index(x, y)] = river ? 37 : 63;
        }
    }

    // Roads and tracks: each cell remembers the sides it is joined on and its best class.
    std::vector<int> joins(n, 0);
    // -1 marks a cell without a road; 0 is a track, 1 a road and 2 a paved road, so the larger
    // value wins where lines share a cell.
    std::vector<int> roadClass(n, -1);
    std::vector<int> roadLine(n, 0);
    for (const ScenarioLine& line : d.lines) {
        if (line.kind != ScenarioLine::kPaved && line.kind != ScenarioLine::kRoad &&
            line.kind != ScenarioLine::kTrack)
            continue;
        const int cls = line.kind == ScenarioLine::kPaved ? 2 : line.kind == ScenarioLine::kRoad ? 1 : 0;
        const auto path = TraceCells(line.points);
        for (size_t i = 0; i < path.size(); ++i) {
            auto [x, y] = path[i];
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const size_t k = cells.Index(x, y);
            roadClass[k] = std::max(roadClass[k], cls);
            // The first line to reach the cell is kept, to be named if the cell turns out to lie
            // in unbridged deep water.
            roadLine[k] = roadLine[k] ? roadLine[k] : line.line;
            // Neighbours off the map count too, so a road that leaves the map stays joined towards
            // the edge. Bits of several lines add up in one cell, which is how crossings and
            // junctions arise.
            if (i > 0)
                joins[k] |= DirectionBetween(x, y, path[i - 1].first, path[i - 1].second);
            if (i + 1 < path.size())
                joins[k] |= DirectionBetween(x, y, path[i + 1].first, path[i + 1].second);
        }
    }

    // Bridges carry a road across the deep water at their point, from bank to bank.
    std::vector<bool> bridged(n, false);
    for (const ScenarioBridge& bridge : d.bridges) {
        const auto bx = static_cast<int32_t>(std::floor(bridge.x / kCell));
        const auto by = static_cast<int32_t>(std::floor(bridge.y / kCell));
        if (bx < 0 || by < 0 || bx >= w || by >= h)
            return fail(bridge.line, "the bridge lies outside the map");
        const size_t k = cells.Index(bx, by);
        // A span laid earlier no longer has the deep water code, so a second bridge on the same
        // crossing also fails here.
        if (!IsDeepWater(cells.code[k]))
            return fail(bridge.line, "the bridge crosses no water: its point lies on dry ground or a ford");
        if (roadClass[k] < 0)
            return fail(bridge.line, "no road or track runs through the bridge's point");
        const bool alongX = (joins[k] & (kEast | kWest)) != 0 && (joins[k] & (kNorth | kSouth)) == 0;
        const bool alongY = (joins[k] & (kNorth | kSouth)) != 0 && (joins[k] & (kEast | kWest)) == 0;
        if (!alongX && !alongY)
            return fail(bridge.line, "the road turns on the water: a bridge runs straight across");
        // Even codes run along x and odd ones along y, two for each build: a stone bridge, build
        // 1, along y is 145 + 2 = 147.
        const uint8_t code = static_cast<uint8_t>((alongX ? 144 : 145) + 2 * bridge.build);
        const int forward = alongX ? kEast : kNorth, backward = alongX ? kWest : kSouth;
        for (int dir : {forward, backward}) {
            int32_t x = bx, y = by;
            // Walks from the bridge's point while the cell is deep water and the road goes on the
            // same way. Ending on another kind of cell, or off the map, means the span is
            // complete; ending on deep water means the road turned or stopped there.
            while (x >= 0 && y >= 0 && x < w && y < h && IsDeepWater(cells.code[cells.Index(x, y)]) &&
                   (joins[cells.Index(x, y)] & dir) != 0) {
                bridged[cells.Index(x, y)] = true;
                const int step = dir == kEast ? 1 : dir == kWest ? 3 : dir == kNorth ? 0 : 2;
                x += kStepX[step];
                y += kStepY[step];
            }
            if (x >= 0 && y >= 0 && x < w && y < h && IsDeepWater(cells.code[cells.Index(x, y)]))
                return fail(bridge.line, "the road leaves the bridge over water");
        }
        bridged[k] = true;
        // The code is written after both walks, since each starts at the bridge's point and needs
        // to find deep water there. Spans of earlier bridges no longer have that code and so keep
        // their own build.
        for (size_t i = 0; i < n; ++i)
            if (bridged[i] && IsDeepWater(cells.code[i]))
                cells.code[i] = code;
    }
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const size_t k = cells.Index(x, y);
            if (roadClass[k] < 0)
                continue;
            // All bridges are laid by now, so deep water under a road here has none.
            if (IsDeepWater(cells.code[k]))
                return fail(roadLine[k],
                            "the road crosses deep water at (" + std::to_string(static_cast<int>(centre(x))) +
                                ", " + std::to_string(static_cast<int>(centre(y))) + ") without a bridge");
            if (cells.code[k] >= 144 && cells.code[k] <= 151)
                continue;
            const int piece = RoadPiece(joins[k]);
            // The class picks a block of codes and the joins pick the piece in it: a plain road
            // joined south and east is 114 + 42 = 156. These are second codes, so the 63 here is
            // unrelated to the stream's 63 in cells.code.
            cells.second[k] = static_cast<uint8_t>((roadClass[k] == 2   ? 63
                                                    : roadClass[k] == 1 ? 114
                                                                        : 171) +
                                                   piece);
        }
    }

    // Buildings: one a cell, on dry ground off the roads.
    for (const ScenarioBuilding& b : d.buildings) {
        const auto bx = static_cast<int32_t>(std::floor(b.x / kCell));
        const auto by = static_cast<int32_t>(std::floor(b.y / kCell));
        if (bx < 0 || by < 0 || bx >= w || by >= h)
            return fail(b.line, "the building lies outside the map");
        const size_t k = cells.Index(bx, by);
        if (cells.buildingLine[k])
            return fail(b.line, "the building overlaps the building of line " +
                                    std::to_string(cells.buildingLine[k]) + " (one building a 20-m cell)");
        if (cells.code[k] == 37 || cells.code[k] == 63 || (cells.code[k] >= 144 && cells.code[k] <= 151))
            return fail(b.line, "the building stands in water");
        // Works because roads have already been written to the second codes; bridge cells have
        // none and are caught by the check above.
        if (cells.second[k] != 0)
            return fail(b.line, "the building stands on a road");
        const BuildingCodes& codes = kBuildingCodes[b.style];
        const bool diamond = b.facing % 90 != 0;
        if (diamond && codes.diamond == 0)
            return fail(b.line, "this style of building faces a multiple of 90 degrees");
        // Quarter turns from 0 to 3, counted from 45 degrees for a diamond. A house at 135 degrees
        // gives (135 - 45) / 90 = 1 and code 89 + 2 * 1 = 91; a hall at 270 gives 121 + 3 = 124.
        const int turn = (diamond ? b.facing - 45 : b.facing) / 90;
        cells.code[k] = static_cast<uint8_t>((diamond ? codes.diamond : codes.square) + codes.stride * turn);
        cells.buildingLine[k] = b.line;
    }
    // A village stands level: touching buildings share their mean height.
    std::vector<int> cluster(n, -1);
    int clusters = 0;
    for (size_t start = 0; start < n; ++start) {
        if (!cells.buildingLine[start] || cluster[start] >= 0)
            continue;
        std::vector<size_t> members = {start};
        cluster[start] = clusters;
        float sum = 0.0f;
        // The list grows while it is walked, hence the index loop. Neighbours include diagonals
        // and pass the link on, so a row of houses forms one cluster even though its ends do not
        // touch.
        for (size_t m = 0; m < members.size(); ++m) {
            const size_t k = members[m];
            sum += cells.elevation[k];
            // The reverse of ScenarioCells::Index, which stores the cells column by column.
            const auto x = static_cast<int32_t>(k / h), y = static_cast<int32_t>(k % h);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h)
                        continue;
                    const size_t j = cells.Index(x + dx, y + dy);
                    if (cells.buildingLine[j] && cluster[j] < 0) {
                        cluster[j] = clusters;
                        members.push_back(j);
                    }
                }
        }
        const float mean = sum / static_cast<float>(members.size());
        for (size_t k : members)
            cells.elevation[k] = mean;
        ++clusters;
    }

    // Hedges, walls and fences: open where a road, water or a building crosses them.
    for (const ScenarioLine& line : d.lines) {
        if (line.kind != ScenarioLine::kHedge && line.kind != ScenarioLine::kWall &&
            line.kind != ScenarioLine::kFence)
            continue;
        const int base = line.kind == ScenarioLine::kWall    ? 153
                         : line.kind == ScenarioLine::kHedge ? 184
                                                             : 215;
        const auto path = TraceCells(line.points);
        // Kept for each step of this line, not for each cell as with roads, so two hedges that
        // cross do not join into a crossing piece.
        std::vector<int> lineJoins(path.size(), 0);
        for (size_t i = 0; i < path.size(); ++i) {
            auto [x, y] = path[i];
            if (i > 0)
                lineJoins[i] |= DirectionBetween(x, y, path[i - 1].first, path[i - 1].second);
            if (i + 1 < path.size())
                lineJoins[i] |= DirectionBetween(x, y, path[i + 1].first, path[i + 1].second);
        }
        for (size_t i = 0; i < path.size(); ++i) {
            auto [x, y] = path[i];
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const size_t k = cells.Index(x, y);
            const uint8_t c = cells.code[k];
            // Codes from 144 up are bridges and the hedges, walls and fences laid before, so at a
            // crossing the line written first keeps the cell. Area codes are lower and are
            // replaced.
            if (cells.second[k] != 0 || cells.buildingLine[k] || c == 37 || c == 63 || c >= 144)
                continue;
            cells.code[k] = static_cast<uint8_t>(base + ObjectPiece(lineJoins[i]));
        }
    }

    // Set-up zones: each side's rectangles, in its own codes.
    for (const ScenarioZone& z : d.zones) {
        const bool allied = z.side == 0;
        if (allied != (z.code <= 3))
            return fail(z.line, std::string("zone ") + std::to_string(z.code) + " belongs to the " +
                                    (z.code <= 3 ? "Allies (1 to 3)" : "Axis (4 to 6)"));
        // The two corners may be given in either order.
        const float x1 = std::min(z.x1, z.x2), x2 = std::max(z.x1, z.x2);
        const float y1 = std::min(z.y1, z.y2), y2 = std::max(z.y1, z.y2);
        int painted = 0;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                if (centre(x) >= x1 && centre(x) < x2 && centre(y) >= y1 && centre(y) < y2) {
                    // A cell belongs by its centre, with the upper edges left out, so two zones
                    // that share an edge do not both claim a cell. From 0 to 40 m are cells 0 and
                    // 1. Where zones overlap, the later one wins.
                    cells.zone[cells.Index(x, y)] = static_cast<uint8_t>(z.code);
                    ++painted;
                }
        if (painted == 0)
            return fail(z.line, "the zone holds no cell of the map");
    }

    // Heights as the map stores them: whole steps of three height units.
    const float step = kScenarioHeightUnit * 3.0f;
    // A step is 2.499 m, so 10 m becomes four steps, 9.996 m. Cells of one building cluster hold
    // equal heights and therefore still agree after rounding.
    for (float& e : cells.elevation)
        e = std::clamp(std::round(e / step), -127.0f, 127.0f) * step;
    // The fine ground grid keeps heights from 3 height units below zero to 54 above: ground
    // outside that would be flattened there while the cell heights kept the real height, so
    // units and lines would stand inside or above the drawn hills.
    const auto [lowest, highest] = std::minmax_element(cells.elevation.begin(), cells.elevation.end());
    const float floor = -3.0f * kScenarioHeightUnit, ceiling = 54.0f * kScenarioHeightUnit;
    // Tests the rounded heights: ground at -3.5 m has already become one step below zero, about
    // -2.5 m, and still passes.
    if (*lowest < floor || *highest >= ceiling) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the ground runs from %.1f m to %.1f m; a map keeps heights from %.1f m up to below "
                      "%.1f m (lower or raise the base)",
                      *lowest, *highest, floor, ceiling);
        // Names the 'base' line when the description has one, since changing it shifts all the
        // ground, and otherwise the 'map' line.
        return fail(d.baseLine != 0 ? d.baseLine : d.mapLine, text);
    }
    return true;
}

// The caller owns the returned map. On failure the map is deleted here and null is returned.
Battlefield* BuildScenarioMap(const ScenarioDescription& d, const ScenarioCells& cells, ScenarioError& error)
{
    auto* map = new Battlefield();
    if (!map->Allocate(cells.width, cells.height)) {
        delete map;
        error.file = d.file;
        error.line = d.mapLine;
        error.message = "no map can have this size";
        return nullptr;
    }
    map->SetHeightUnit(kScenarioHeightUnit);
    for (int32_t x = 0; x < cells.width; ++x) {
        for (int32_t y = 0; y < cells.height; ++y) {
            const size_t k = cells.Index(x, y);
            map->SetCellSource(x, y, cells.elevation[k], cells.code[k], cells.second[k]);
            CellRecord& cell = map->Cell(x, y);
            // The three low flag bits stay as they are and the others are cleared before the zone
            // goes in.
            cell.flags = static_cast<uint8_t>((cell.flags & 0x07) | (cells.zone[k] << kCellZoneShift));
        }
    }
    map->BuildTerrain();
    map->FinishTerrain();
    for (int32_t x = 0; x < cells.width; ++x) {
        for (int32_t y = 0; y < cells.height; ++y) {
            const int line = cells.buildingLine[cells.Index(x, y)];
            // Can be tested only after the terrain is built. A stored code of 0 in a building's
            // cell means the building did not get its terrain, and the error names that building's
            // own line.
            if (line && map->Cell(x, y).storedTerrainCode == 0) {
                delete map;
                error.file = d.file;
                error.line = line;
                error.message = "the building's ground cannot be levelled (water or another building "
                                "beside it lies at another height)";
                return nullptr;
            }
        }
    }
    // Each side's camera stands 40 m in from its home edge (at most the map's middle) and looks
    // across the map from the oblique middle level, whose eye stands back behind that point: the
    // own set-up ground fills the lower part of the view and the ground ahead the rest.
    const float wm = map->WidthMetres(), hm = map->HeightMetres();
    const float inX = std::min(40.0f, wm * 0.5f), inY = std::min(40.0f, hm * 0.5f);
    for (int side = 0; side < 2; ++side) {
        float x = wm * 0.5f, y = hm * 0.5f, heading = 0.0f;
        // Edges are numbered as in the parser's list: west, north, east, south. Headings count
        // from east towards north, so a side at home in the north stands near the top and looks
        // along 270 degrees, south.
        switch (d.home[side]) {
        case 0:
            x = inX, heading = 0.0f;
            break;
        case 1:
            y = hm - inY, heading = 270.0f;
            break;
        case 2:
            x = wm - inX, heading = 180.0f;
            break;
        default:
            y = inY, heading = 90.0f;
            break;
        }
        // The factor turns degrees into radians.
        map->SetCamera(SideNumber(SideNumberOf(side)), x, y, heading * 0.017453292f, kStartViewLevel);
    }
    return map;
}
