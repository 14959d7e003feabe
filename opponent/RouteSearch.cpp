#include "opponent/RouteSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>
#include <vector>

#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

// The search lays a grid of this many metres over a window round the two points.
constexpr float kCell = 5.0f;
// Metres of margin the window leaves round the two points, so a way may bend out.
constexpr float kMargin = 150.0f;
// No search looks at more grid points than this, however large the map.
constexpr int kMaxExpanded = 40000;

struct Node {
    float cost;
    int index;
    bool operator>(const Node& other) const { return cost > other.cost; }
};

} // namespace

int32_t RouteSearch(Unit& unit, float fromX, float fromY, float toX, float toY, int32_t, Route& route)
{
    route.count = 0;
    const Battlefield* map = Battlefield::Current();
    if (!map)
        return kRouteNone;
    const float left = std::max(0.0f, std::min(fromX, toX) - kMargin);
    const float bottom = std::max(0.0f, std::min(fromY, toY) - kMargin);
    const float right = std::min(map->WidthMetres(), std::max(fromX, toX) + kMargin);
    const float top = std::min(map->HeightMetres(), std::max(fromY, toY) + kMargin);
    const int w = static_cast<int>((right - left) / kCell) + 1;
    const int h = static_cast<int>((top - bottom) / kCell) + 1;
    if (w < 1 || h < 1)
        return kRouteNone;
    auto cellOf = [&](float px, float py) {
        const int i = std::clamp(static_cast<int>((px - left) / kCell), 0, w - 1);
        const int j = std::clamp(static_cast<int>((py - bottom) / kCell), 0, h - 1);
        return j * w + i;
    };
    auto centreX = [&](int index) { return left + (static_cast<float>(index % w) + 0.5f) * kCell; };
    auto centreY = [&](int index) { return bottom + (static_cast<float>(index / w) + 0.5f) * kCell; };

    const int start = cellOf(fromX, fromY);
    const int goal = cellOf(toX, toY);
    // 0 not asked, 1 open, 2 blocked.
    std::vector<uint8_t> passable(static_cast<size_t>(w) * h, 0);
    std::vector<float> best(passable.size(), 1e30f);
    std::vector<int> cameFrom(passable.size(), -1);
    auto open = [&](int index) {
        if (!passable[index])
            passable[index] = unit.CanEnter(centreX(index), centreY(index), 1) ? 1 : 2;
        return passable[index] == 1;
    };
    auto estimate = [&](int index) { return std::hypot(centreX(index) - toX, centreY(index) - toY); };

    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> frontier;
    best[start] = 0.0f;
    frontier.push({estimate(start), start});
    int expanded = 0;
    bool reached = false;
    while (!frontier.empty() && expanded < kMaxExpanded) {
        const Node node = frontier.top();
        frontier.pop();
        if (node.index == goal) {
            reached = true;
            break;
        }
        ++expanded;
        const int ci = node.index % w, cj = node.index / w;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!di && !dj)
                    continue;
                const int ni = ci + di, nj = cj + dj;
                if (ni < 0 || nj < 0 || ni >= w || nj >= h)
                    continue;
                const int next = nj * w + ni;
                // No cutting the corner of a blocked cell on a diagonal.
                if (!open(next) || (di && dj && (!open(cj * w + ni) || !open(nj * w + ci))))
                    continue;
                const float cost = best[node.index] + (di && dj ? 1.41421356f : 1.0f) * kCell;
                if (cost < best[next]) {
                    best[next] = cost;
                    cameFrom[next] = node.index;
                    frontier.push({cost + estimate(next), next});
                }
            }
    }
    if (!reached)
        return kRouteNone;
    std::vector<int> path;
    for (int at = goal; at != start && at >= 0; at = cameFrom[at])
        path.push_back(at);
    std::reverse(path.begin(), path.end());
    // A long way keeps every k-th point so that it fits.
    const size_t stride = path.size() / Route::kMaxPoints + 1;
    for (size_t k = stride - 1; k < path.size() && route.count < Route::kMaxPoints; k += stride) {
        route.x[route.count] = centreX(path[k]);
        route.y[route.count] = centreY(path[k]);
        ++route.count;
    }
    // The goal cell's centre gives way to the goal itself.
    if (route.count == 0)
        route.count = 1;
    route.x[route.count - 1] = toX;
    route.y[route.count - 1] = toY;
    return kRouteFound;
}
