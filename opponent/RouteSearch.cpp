#include "opponent/RouteSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

constexpr int64_t kClosedCost = 100000000;
constexpr int64_t kAvoidFactor = 100000;
// Base cost of a step to a quarter centre, by the cell distance along x and y.
constexpr int32_t kQuarterStep[4][4] = {
    {0, 20, 40, 60}, {20, 28, 45, 63}, {40, 45, 57, 72}, {60, 63, 72, 85}};

enum CellState : uint8_t { kUnreached = 0, kOpen = 1, kClosed = 2 };

// An open-set entry in one word: the estimated total in the high half, the cell's index
// (x * height + y, so x and then y ascending) in the low. The least word is taken first: by
// estimated total, then x, then y - a total order, so the order in which entries leave does not
// depend on how the open set arranges them.
using OpenKey = uint64_t;

OpenKey MakeKey(int32_t f, size_t cell)
{
    return (static_cast<OpenKey>(static_cast<uint32_t>(f)) << 32) | static_cast<uint32_t>(cell);
}

// The open set. The keys a search adds seldom fall below the last one taken (only where a step
// costs less than the estimate falls, as in the jumps across open blocks), so they go into
// buckets by the highest bit in which they differ from that last key: every key of a bucket lies
// below every key of the next, the least key is found by scanning one bucket, and a key moves
// down a few buckets at most. The rare key below the last taken waits in a heap beside the
// buckets. Whichever is less leaves first, so the keys leave in their order however they are held.
class OpenSet {
  public:
    void Clear()
    {
        for (std::vector<OpenKey>& bucket : buckets_)
            bucket.clear();
        used_ = 0;
        count_ = 0;
        last_ = 0;
        below_.clear();
    }
    bool Empty() const { return count_ == 0 && below_.empty(); }
    void Push(OpenKey key)
    {
        if (key < last_) {
            below_.push_back(key);
            std::push_heap(below_.begin(), below_.end(), std::greater<OpenKey>{});
            return;
        }
        Add(key);
        ++count_;
    }
    OpenKey Pop()
    {
        if (count_ > 0 && buckets_[0].empty()) {
            // The least bucket in use holds the least key: it becomes the last key, and the
            // others of that bucket move down beside it.
            const int b = __builtin_ctzll(used_) + 1;
            std::vector<OpenKey>& from = buckets_[b];
            last_ = *std::min_element(from.begin(), from.end());
            used_ &= ~(uint64_t{1} << (b - 1));
            for (const OpenKey key : from)
                Add(key);
            from.clear();
        }
        if (!below_.empty() && (count_ == 0 || below_.front() < last_)) {
            std::pop_heap(below_.begin(), below_.end(), std::greater<OpenKey>{});
            const OpenKey key = below_.back();
            below_.pop_back();
            return key;
        }
        buckets_[0].pop_back();
        --count_;
        return last_;
    }

  private:
    // 0 for the last key itself, else one more than the highest bit that differs from it.
    int BucketOf(OpenKey key) const { return key == last_ ? 0 : 64 - __builtin_clzll(key ^ last_); }
    void Add(OpenKey key)
    {
        const int b = BucketOf(key);
        buckets_[b].push_back(key);
        if (b > 0)
            used_ |= uint64_t{1} << (b - 1);
    }

    std::vector<OpenKey> buckets_[65];
    // Bit b - 1 set while bucket b (1 to 64) holds keys.
    uint64_t used_ = 0;
    size_t count_ = 0;
    OpenKey last_ = 0;
    std::vector<OpenKey> below_;
};

// The step that reached a cell, as one byte: each step moves at most 5 cells along x and along y.
constexpr int32_t kMaxStep = 5;
constexpr uint8_t kNoParent = 255;

uint8_t StepCode(int32_t dx, int32_t dy)
{
    return static_cast<uint8_t>((dx + kMaxStep) * (2 * kMaxStep + 1) + dy + kMaxStep);
}

// What one search keeps of a cell in one 32-bit word, so that a line of memory holds sixteen:
// the cost so far times four plus the cell's state; 0 for a cell not reached. The estimated total
// is the cost plus the cell's estimate, as its entry in the open set holds it.
using CellWord = uint32_t;

CellWord MakeWord(int64_t g, CellState state)
{
    return static_cast<CellWord>(g) << 2 | state;
}
int32_t CostOf(CellWord word)
{
    return static_cast<int32_t>(word >> 2);
}
CellState StateOf(CellWord word)
{
    return static_cast<CellState>(word & 3);
}
static_assert((static_cast<uint64_t>(kClosedCost) << 2 | 3) <= UINT32_MAX);

// What one search keeps per cell, held between searches; the cells a search reached are listed
// and cleared before the next, so a search costs by what it reaches, not by the map's size.
struct SearchSpace {
    std::vector<CellWord> cells;
    // The step each reached cell was reached by; read only for reached cells.
    std::vector<uint8_t> from;
    std::vector<uint32_t> reached;
    OpenSet open;

    void Prepare(size_t count)
    {
        if (cells.size() != count) {
            cells.assign(count, 0);
            from.assign(count, kNoParent);
        } else {
            for (const uint32_t k : reached)
                cells[k] = 0;
        }
        reached.clear();
        open.Clear();
    }
    void Reach(size_t k, CellWord word, uint8_t step)
    {
        cells[k] = word;
        from[k] = step;
        reached.push_back(static_cast<uint32_t>(k));
    }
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
    void Push(int32_t x, int32_t y, int32_t f) { gSpace.open.Push(MakeKey(f, At(x, y))); }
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
    CellWord* cells = gSpace.cells.data();
    uint8_t* from = gSpace.from.data();
    int32_t nodesUsed = 0;
    const size_t start = At(sx, sy);
    gSpace.Reach(start, MakeWord(0, kOpen), kNoParent);
    ++nodesUsed;
    Push(sx, sy, Estimate(sx, sy, gx, gy));
    Neighbour neighbours[32];
    while (true) {
        // Entries left behind by a cheaper way to their cell are skipped.
        size_t current = 0;
        int32_t cx = 0, cy = 0;
        bool found = false;
        while (!gSpace.open.Empty()) {
            const OpenKey least = gSpace.open.Pop();
            current = static_cast<uint32_t>(least);
            cx = static_cast<int32_t>(current / static_cast<size_t>(h_));
            cy = static_cast<int32_t>(current % static_cast<size_t>(h_));
            const CellWord word = cells[current];
            if (StateOf(word) == kOpen &&
                CostOf(word) + Estimate(cx, cy, gx, gy) == static_cast<int32_t>(least >> 32)) {
                found = true;
                break;
            }
        }
        if (!found)
            return kRouteNone;
        if (cx == gx && cy == gy) {
            path.clear();
            for (size_t k = current; path.size() <= static_cast<size_t>(nodesUsed);) {
                path.push_back(static_cast<int32_t>(k));
                if (from[k] == kNoParent)
                    break;
                const int32_t dx = from[k] / (2 * kMaxStep + 1) - kMaxStep;
                const int32_t dy = from[k] % (2 * kMaxStep + 1) - kMaxStep;
                k = At(static_cast<int32_t>(k / static_cast<size_t>(h_)) - dx,
                       static_cast<int32_t>(k % static_cast<size_t>(h_)) - dy);
            }
            return kRouteFound;
        }
        // Closed while its neighbours are looked at: it is never its own neighbour, so nothing
        // reopens it meanwhile.
        const int64_t g0 = CostOf(cells[current]);
        cells[current] = MakeWord(g0, kClosed);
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
            const CellWord word = cells[k];
            const uint8_t code = StepCode(nb.x - cx, nb.y - cy);
            if (word == 0) {
                if (nodesUsed >= gNodeBudget)
                    return kRouteOutOfNodes;
                ++nodesUsed;
                if (g >= kClosedCost) {
                    gSpace.Reach(k, MakeWord(kClosedCost, kClosed), code);
                    continue;
                }
                gSpace.Reach(k, MakeWord(g, kOpen), code);
                Push(nb.x, nb.y, static_cast<int32_t>(g) + Estimate(nb.x, nb.y, gx, gy));
                continue;
            }
            if (CostOf(word) <= g)
                continue;
            cells[k] = MakeWord(g, kOpen);
            from[k] = code;
            Push(nb.x, nb.y, static_cast<int32_t>(g) + Estimate(nb.x, nb.y, gx, gy));
        }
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
    map.BuildRouteCostGrid(SideNumberOf(unit.side), planningClass);
    uint8_t* grid = map.RouteCostGrid(planningClass);
    const int32_t w = map.FineWidth(), h = map.FineHeight();
    // The open set holds a cell's index in 32 bits.
    if (!grid || w < 3 || h < 3 || !route || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > UINT32_MAX)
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
        // side, at most 50 of them. A start on the goal's own cell needs none: the unit is there.
        // Only a goal off the map keeps that cell as one waypoint, to be led beyond the edge.
        if (kept.size() == 1 && pastEdge && (edgeX || edgeY)) {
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
