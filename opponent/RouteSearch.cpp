#include "opponent/RouteSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

constexpr int64_t kClosedCost = 100000000;
constexpr int64_t kAvoidFactor = 100000;
constexpr int32_t kFreeListNodes = 2000;
// Base cost of a step to a quarter centre, by the cell distance along x and y.
constexpr int32_t kQuarterStep[4][4] = {
    {0, 20, 40, 60}, {20, 28, 45, 63}, {40, 45, 57, 72}, {60, 63, 72, 85}};

enum CellState : uint8_t { kUnreached = 0, kOpen = 1, kClosed = 2 };

struct OpenEntry {
    int32_t f;
    int32_t x;
    int32_t y;
};

// The least entry is taken first: by f, then x, then y. A total order, so the order in which
// entries leave the heap does not depend on how the heap arranges them.
struct Later {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const
    {
        if (a.f != b.f)
            return a.f > b.f;
        if (a.x != b.x)
            return a.x > b.x;
        return a.y > b.y;
    }
};

// What one search keeps of a cell, together so that a cell looked at costs one memory line.
struct CellNode {
    // The search that last reached the cell; the other fields are stale unless it is this one.
    uint32_t stamp;
    // The cost so far; the estimated total is this plus the cell's estimate, as its entry in the
    // open set holds it.
    int32_t g;
    int32_t parent;
    uint8_t state;
};

// What one search keeps per cell, held between searches and stamped with the search's number
// so that nothing is cleared for a new search.
struct SearchSpace {
    std::vector<CellNode> cells;
    std::vector<OpenEntry> open;
    uint32_t number = 0;

    void Prepare(size_t count)
    {
        if (cells.size() != count) {
            cells.assign(count, CellNode{0, 0, -1, kUnreached});
            number = 0;
        }
        if (++number == 0) {
            for (CellNode& cell : cells)
                cell.stamp = 0;
            number = 1;
        }
        open.clear();
    }
    uint8_t StateOf(size_t k) const
    {
        return cells[k].stamp == number ? cells[k].state : uint8_t{kUnreached};
    }
    bool Reached(size_t k) const { return cells[k].stamp == number; }
};

SearchSpace gSpace;
int32_t gNodeBudget = kRouteNodePool;

int32_t Estimate(int32_t x, int32_t y, int32_t gx, int32_t gy)
{
    const int32_t dx = std::abs(x - gx), dy = std::abs(y - gy);
    return 10 * (20 * std::max(dx, dy) + 8 * std::min(dx, dy));
}

// The 10 x 10 block holding a cell, kept aside while the search runs from or to it.
struct SavedBlock {
    bool saved = false;
    int32_t x = 0, y = 0;
    uint8_t values[10][10] = {};
};

// An open block at the start or the goal would be crossed only in jumps that miss the cell
// itself: it takes the cost of its quarter centre everywhere for the search.
void CloseOpenBlock(uint8_t* grid, int32_t h, int32_t w, int32_t cx, int32_t cy, SavedBlock& block)
{
    block.x = cx - cx % 10;
    block.y = cy - cy % 10;
    if (block.x + 9 >= w || block.y + 9 >= h)
        return;
    auto at = [&](int32_t i, int32_t j) -> uint8_t& {
        return grid[static_cast<size_t>(block.x + i) * h + block.y + j];
    };
    if (at(1, 1) != Battlefield::kRouteOpen)
        return;
    block.saved = true;
    const uint8_t v = at(2, 2);
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j) {
            block.values[i][j] = at(i, j);
            at(i, j) = v;
        }
}

void RestoreBlock(uint8_t* grid, int32_t h, const SavedBlock& block)
{
    if (!block.saved)
        return;
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            grid[static_cast<size_t>(block.x + i) * h + block.y + j] = block.values[i][j];
}

struct Neighbour {
    int32_t x, y, base;
};

class Search {
  public:
    Search(uint8_t* grid, int32_t w, int32_t h) : grid_(grid), w_(w), h_(h) {}

    int32_t Run(int32_t sx, int32_t sy, int32_t gx, int32_t gy, std::vector<int32_t>& path);

  private:
    size_t At(int32_t x, int32_t y) const { return static_cast<size_t>(x) * h_ + y; }
    uint8_t Cost(int32_t x, int32_t y) const { return grid_[At(x, y)]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    void Push(int32_t x, int32_t y, int32_t f)
    {
        gSpace.open.push_back({f, x, y});
        std::push_heap(gSpace.open.begin(), gSpace.open.end(), Later{});
    }
    int32_t Neighbours(int32_t cx, int32_t cy, Neighbour* out) const;

    uint8_t* grid_;
    int32_t w_, h_;
};

int32_t Search::Neighbours(int32_t cx, int32_t cy, Neighbour* out) const
{
    int32_t n = 0;
    if (Cost(cx - cx % 10, cy - cy % 10) == Battlefield::kRouteOpen) {
        // +y, -y, +x, -x, each with its lateral axis.
        static constexpr int32_t kDir[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
        static constexpr int32_t kLateral[5] = {72, 63, 60, 63, 72};
        bool clear[4] = {};
        for (int d = 0; d < 4; ++d) {
            const int32_t ux = kDir[d][0], uy = kDir[d][1];
            if (!Inside(cx + 5 * ux, cy + 5 * uy))
                continue;
            const int32_t px = cx + 3 * ux, py = cy + 3 * uy;
            if (Cost(px, py) == Battlefield::kRouteOpen) {
                clear[d] = true;
                out[n++] = {cx + 5 * ux, cy + 5 * uy, 100};
            } else {
                for (int32_t k = -2; k <= 2; ++k) {
                    const int32_t nx = px + k * uy, ny = py + k * ux;
                    if (Inside(nx, ny))
                        out[n++] = {nx, ny, kLateral[k + 2]};
                }
            }
        }
        // Neighbouring direction pairs: (+y, +x), (+x, -y), (-y, -x), (-x, +y).
        static constexpr int kPairs[4][2] = {{0, 2}, {2, 1}, {1, 3}, {3, 0}};
        for (const auto& pair : kPairs)
            if (clear[pair[0]] && clear[pair[1]])
                out[n++] = {cx + 5 * (kDir[pair[0]][0] + kDir[pair[1]][0]),
                            cy + 5 * (kDir[pair[0]][1] + kDir[pair[1]][1]), 141};
        return n;
    }
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy) {
            if ((dx == 0 && dy == 0) || !Inside(cx + dx, cy + dy))
                continue;
            int32_t nx = cx + dx, ny = cy + dy;
            int32_t base = dx && dy ? 28 : 20;
            if (Cost(nx, ny) == Battlefield::kRouteOpen) {
                nx = nx - nx % 10 + (nx % 10 < 5 ? 2 : 7);
                ny = ny - ny % 10 + (ny % 10 < 5 ? 2 : 7);
                base = kQuarterStep[std::min(std::abs(nx - cx), 3)][std::min(std::abs(ny - cy), 3)];
                // The quarter centre may be the cell being left, which has a node already.
                if (nx == cx && ny == cy)
                    continue;
            }
            out[n++] = {nx, ny, base};
        }
    return n;
}

int32_t Search::Run(int32_t sx, int32_t sy, int32_t gx, int32_t gy, std::vector<int32_t>& path)
{
    int32_t nodesUsed = 0;
    const size_t start = At(sx, sy);
    gSpace.cells[start].stamp = gSpace.number;
    gSpace.cells[start].state = kOpen;
    gSpace.cells[start].g = 0;
    gSpace.cells[start].parent = -1;
    ++nodesUsed;
    Push(sx, sy, Estimate(sx, sy, gx, gy));
    Neighbour neighbours[32];
    while (true) {
        // Entries left behind by a cheaper way to their cell are skipped.
        OpenEntry least{};
        bool found = false;
        while (!gSpace.open.empty()) {
            std::pop_heap(gSpace.open.begin(), gSpace.open.end(), Later{});
            least = gSpace.open.back();
            gSpace.open.pop_back();
            const size_t k = At(least.x, least.y);
            if (gSpace.StateOf(k) == kOpen &&
                gSpace.cells[k].g + Estimate(least.x, least.y, gx, gy) == least.f) {
                found = true;
                break;
            }
        }
        if (!found)
            return kRouteNone;
        const int32_t cx = least.x, cy = least.y;
        const size_t current = At(cx, cy);
        if (cx == gx && cy == gy) {
            path.clear();
            for (int32_t k = static_cast<int32_t>(current);
                 k >= 0 && path.size() <= static_cast<size_t>(nodesUsed); k = gSpace.cells[k].parent)
                path.push_back(k);
            return kRouteFound;
        }
        gSpace.cells[current].state = kUnreached;
        const int64_t g0 = gSpace.cells[current].g;
        const int32_t n = Neighbours(cx, cy, neighbours);
        for (int32_t i = n - 1; i >= 0; --i) {
            const Neighbour& nb = neighbours[i];
            const uint8_t value = Cost(nb.x, nb.y);
            int64_t step;
            if (value == Battlefield::kRouteClosed)
                step = kClosedCost;
            else if (value == Battlefield::kRouteAvoid)
                step = static_cast<int64_t>(nb.base) * kAvoidFactor;
            else
                step = static_cast<int64_t>(nb.base) * value;
            const int64_t g = g0 + step;
            const size_t k = At(nb.x, nb.y);
            if (!gSpace.Reached(k)) {
                if (nodesUsed >= gNodeBudget)
                    return kRouteOutOfNodes;
                ++nodesUsed;
                gSpace.cells[k].stamp = gSpace.number;
                gSpace.cells[k].parent = static_cast<int32_t>(current);
                if (g >= kClosedCost) {
                    gSpace.cells[k].g = static_cast<int32_t>(kClosedCost);
                    gSpace.cells[k].state = kClosed;
                    continue;
                }
                gSpace.cells[k].g = static_cast<int32_t>(g);
                gSpace.cells[k].state = kOpen;
                Push(nb.x, nb.y, static_cast<int32_t>(g) + Estimate(nb.x, nb.y, gx, gy));
                continue;
            }
            if (gSpace.cells[k].g <= g)
                continue;
            gSpace.cells[k].g = static_cast<int32_t>(g);
            gSpace.cells[k].parent = static_cast<int32_t>(current);
            gSpace.cells[k].state = kOpen;
            Push(nb.x, nb.y, static_cast<int32_t>(g) + Estimate(nb.x, nb.y, gx, gy));
        }
        gSpace.cells[current].state = kClosed;
    }
}

int32_t CellIndex(float coordinate, int32_t cells)
{
    const int32_t i = static_cast<int32_t>(coordinate * 0.5f + 0.5f);
    return std::clamp(i, 1, cells - 2);
}

} // namespace

void SetRouteNodeBudget(int32_t nodes)
{
    gNodeBudget = nodes > 0 ? std::min(nodes, kRouteNodePool) : kRouteNodePool;
}

int32_t RouteSearch(Battlefield& map, Unit& unit, float x0, float y0, float x1, float y1, RouteRecord* route,
                    bool pastEdge)
{
    if (!unit.CanEnter(x1, y1, 1))
        return kRouteNone;
    const int32_t planningClass = unit.GetPlanningClass();
    map.BuildRouteCostGrid(unit.side != 0 ? 0 : 1, planningClass);
    uint8_t* grid = map.RouteCostGrid(planningClass);
    const int32_t w = map.FineWidth(), h = map.FineHeight();
    if (!grid || w < 3 || h < 3 || !route)
        return kRouteNone;

    const float width = map.WidthMetres(), height = map.HeightMetres();
    x0 = x0 < 0.0f ? 0.0f : (x0 >= width ? width : x0);
    y0 = y0 < 0.0f ? 0.0f : (y0 >= height ? height : y0);
    // -1 before the edge, 1 past it, 0 on the map.
    int32_t edgeX = 0, edgeY = 0;
    if (x1 < 0.0f) {
        x1 = 0.0f;
        edgeX = -1;
    } else if (x1 > width) {
        x1 = width;
        edgeX = 1;
    }
    if (y1 < 0.0f) {
        y1 = 0.0f;
        edgeY = -1;
    } else if (y1 > height) {
        y1 = height;
        edgeY = 1;
    }

    gSpace.Prepare(static_cast<size_t>(w) * h);
    const int32_t sx = CellIndex(x0, w), sy = CellIndex(y0, h);
    const int32_t gx = CellIndex(x1, w), gy = CellIndex(y1, h);
    SavedBlock startBlock, goalBlock;
    CloseOpenBlock(grid, h, w, sx, sy, startBlock);
    CloseOpenBlock(grid, h, w, gx, gy, goalBlock);

    static std::vector<int32_t> path;
    Search search(grid, w, h);
    const int32_t result = search.Run(sx, sy, gx, gy, path);
    if (result == kRouteFound) {
        auto cellX = [h](int32_t k) { return k / h; };
        auto cellY = [h](int32_t k) { return k % h; };
        // Straight runs keep only their ends: single steps count five so that they compare
        // with the jumps across open ground.
        std::vector<int32_t> kept;
        kept.reserve(path.size());
        kept.push_back(path[0]);
        auto direction = [&](int32_t from, int32_t to) {
            int32_t dx = cellX(to) - cellX(from), dy = cellY(to) - cellY(from);
            if (std::max(std::abs(dx), std::abs(dy)) == 1) {
                dx *= 5;
                dy *= 5;
            }
            return std::pair<int32_t, int32_t>(dx, dy);
        };
        for (size_t i = 1; i < path.size(); ++i) {
            if (i + 1 < path.size() && direction(path[i - 1], path[i]) == direction(path[i], path[i + 1]))
                continue;
            kept.push_back(path[i]);
        }
        // Corners inside ground of one cost are cut.
        size_t i = 0;
        while (i + 2 < kept.size()) {
            const int32_t a = kept[i], b = kept[i + 1], c = kept[i + 2];
            const int32_t lx = std::min(cellX(a), cellX(c)), hx = std::max(cellX(a), cellX(c));
            const int32_t ly = std::min(cellY(a), cellY(c)), hy = std::max(cellY(a), cellY(c));
            const uint8_t v = grid[a];
            bool cut = cellX(b) >= lx && cellX(b) <= hx && cellY(b) >= ly && cellY(b) <= hy && grid[b] == v &&
                       grid[c] == v;
            for (int32_t x = lx; x <= hx && cut; ++x)
                for (int32_t y = ly; y <= hy && cut; ++y) {
                    const uint8_t value = grid[static_cast<size_t>(x) * h + y];
                    cut = value == v || value == Battlefield::kRouteOpen;
                }
            if (cut)
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            else
                ++i;
        }
        // Goal first, start last: the waypoints are all but the start, written from the start
        // side, at most 50 of them.
        // A start on the goal's own cell still gets that cell as its one waypoint.
        if (kept.size() == 1) {
            const int32_t only = kept.front();
            kept.assign(2, only);
        }
        const int32_t waypoints = static_cast<int32_t>(kept.size()) - 1;
        const int32_t count = std::min(waypoints, RouteRecord::kMaxWaypoints);
        route->count = count;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t k = kept[static_cast<size_t>(waypoints - 1 - n)];
            route->x[n] = std::clamp(static_cast<float>(cellX(k)) * 2.0f, 2.0f, width - 2.0f);
            route->y[n] = std::clamp(static_cast<float>(cellY(k)) * 2.0f, 2.0f, height - 2.0f);
        }
        if (pastEdge && count > 0) {
            if (edgeX)
                route->x[count - 1] = edgeX < 0 ? -2.0f : width + 2.0f;
            if (edgeY)
                route->y[count - 1] = edgeY < 0 ? -2.0f : height + 2.0f;
        }
    }
    RestoreBlock(grid, h, goalBlock);
    RestoreBlock(grid, h, startBlock);
    return result;
}
