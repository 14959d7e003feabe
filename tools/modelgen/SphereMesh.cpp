#include "SphereMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace modelgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Globe {
    std::vector<Vtx> points;
    std::vector<std::array<int, 3>> triangles; // wound outward
    // Around each point, its triangles in turn, and the rim point each begins with.
    std::vector<std::vector<int>> around, rim;
};

// Poles and rings of points, each ring turned by half a step against the last.
Globe MakeGlobe(int sectors, int rings, double radius)
{
    Globe g;
    auto point = [&](double polar, double azimuth) {
        g.points.push_back({radius * std::sin(polar) * std::cos(azimuth),
                            radius * std::sin(polar) * std::sin(azimuth), radius * std::cos(polar), 0, 0});
    };
    point(0, 0);
    for (int i = 1; i <= rings; ++i)
        for (int j = 0; j < sectors; ++j)
            point(kPi * i / (rings + 1), 2 * kPi * (j + 0.5 * (i % 2)) / sectors);
    point(kPi, 0);
    const int south = static_cast<int>(g.points.size()) - 1;
    auto at = [&](int ring, int j) { return 1 + (ring - 1) * sectors + ((j % sectors) + sectors) % sectors; };
    for (int j = 0; j < sectors; ++j)
        g.triangles.push_back({0, at(1, j), at(1, j + 1)});
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            // Odd rings sit half a step ahead of the ring below them.
            const int shift = i % 2;
            g.triangles.push_back({at(i, j), at(i + 1, j + 1 - shift), at(i, j + 1)});
            g.triangles.push_back({at(i, j + 1), at(i + 1, j + 1 - shift), at(i + 1, j + 2 - shift)});
        }
    for (int j = 0; j < sectors; ++j)
        g.triangles.push_back({south, at(rings, j + 1), at(rings, j)});
    // Walk round each point: the triangle (h, p, q) is followed by the one that begins (h, q).
    std::map<std::pair<int, int>, int> byEdge;
    for (int t = 0; t < static_cast<int>(g.triangles.size()); ++t)
        for (int k = 0; k < 3; ++k)
            byEdge[{g.triangles[t][k], g.triangles[t][(k + 1) % 3]}] = t;
    g.around.resize(g.points.size());
    g.rim.resize(g.points.size());
    for (int h = 0; h < static_cast<int>(g.points.size()); ++h) {
        int start = -1;
        for (int t = 0; t < static_cast<int>(g.triangles.size()) && start < 0; ++t)
            for (int k = 0; k < 3; ++k)
                if (g.triangles[t][k] == h)
                    start = t;
        int t = start;
        do {
            const auto& tri = g.triangles[t];
            const int k = tri[0] == h ? 0 : tri[1] == h ? 1 : 2;
            const int p = tri[(k + 1) % 3], q = tri[(k + 2) % 3];
            g.around[h].push_back(t);
            g.rim[h].push_back(p);
            t = byEdge.at({h, q});
        } while (t != start);
    }
    return g;
}

// The work the search for a split may do in all, counted in triangles looked at for a fan's
// window (a step costs more the more triangles the globe has and the larger its fans are, so
// steps alone do not bound the time): the shipped sphere takes 2.1 million.
constexpr long kSearchWork = 7000000;

struct Placed {
    int hub, start, size;
};

// An exact cover of the globe's triangles by fans (a hub and a run of its triangles) of the sizes
// still wanted, and at most the allowed single triangles. The fans are put into the stated order
// afterwards: the order only decides the drawing, not the shape.
struct Search {
    const Globe& g;
    std::map<int, int> left; // fans still wanted, by size
    int singlesAllowed;
    std::vector<char> covered;
    std::vector<Placed> fans;
    std::vector<int> singles;
    // Steps left to the whole search, over every globe tried: fans that fit no globe would
    // otherwise be tried for every one of them at length.
    long& budget;

    // Windows of n free triangles round one of the triangle's corners that hold it.
    void Windows(int t, int n, std::vector<Placed>& out)
    {
        for (int corner = 0; corner < 3; ++corner) {
            const int hub = g.triangles[t][corner];
            const int degree = static_cast<int>(g.around[hub].size());
            --budget;
            if (n > degree)
                continue;
            const int at = static_cast<int>(std::find(g.around[hub].begin(), g.around[hub].end(), t) -
                                            g.around[hub].begin());
            budget -= degree + static_cast<long>(n) * n;
            for (int back = 0; back < n; ++back) {
                const int start = (at - back + degree) % degree;
                bool fits = true;
                for (int k = 0; k < n && fits; ++k)
                    fits = !covered[g.around[hub][(start + k) % degree]];
                if (fits)
                    out.push_back({hub, start, n});
            }
        }
    }

    void Mark(const Placed& p, char value)
    {
        const int degree = static_cast<int>(g.around[p.hub].size());
        for (int k = 0; k < p.size; ++k)
            covered[g.around[p.hub][(p.start + k) % degree]] = value;
    }

    bool Run()
    {
        if (budget < 0)
            return false;
        // The free triangle with the fewest ways to be covered goes first.
        int best = -1;
        std::vector<Placed> bestWays;
        std::vector<Placed> ways;
        for (int t = 0; t < static_cast<int>(covered.size()); ++t) {
            budget -= 1 + static_cast<long>(left.size());
            if (covered[t])
                continue;
            ways.clear();
            for (auto it = left.rbegin(); it != left.rend(); ++it)
                if (it->second > 0)
                    Windows(t, it->first, ways);
            const size_t count = ways.size() + (static_cast<int>(singles.size()) < singlesAllowed);
            if (best < 0 || count < bestWays.size() + (static_cast<int>(singles.size()) < singlesAllowed)) {
                best = t;
                bestWays.swap(ways);
                if (count == 0)
                    return false;
            }
        }
        if (best < 0) {
            for (auto& [size, count] : left)
                if (count)
                    return false;
            return static_cast<int>(singles.size()) == singlesAllowed;
        }
        for (const Placed& p : bestWays) {
            Mark(p, 1);
            --left[p.size];
            fans.push_back(p);
            if (Run())
                return true;
            fans.pop_back();
            ++left[p.size];
            Mark(p, 0);
        }
        if (static_cast<int>(singles.size()) < singlesAllowed) {
            covered[best] = 1;
            singles.push_back(best);
            if (Run())
                return true;
            singles.pop_back();
            covered[best] = 0;
        }
        return false;
    }
};

} // namespace

bool BuildSphere(Model& model, std::string& error)
{
    const std::vector<int>& sizes = model.sphereFans;
    if (model.groups.size() != 1) {
        error = "a sphere model has one group";
        return false;
    }
    long long fanTriangles = 0;
    for (int size : sizes) {
        if (size < 1 || size > kMaxSphereFan) {
            error = "a sphere's fan has 1 to " + std::to_string(kMaxSphereFan) + " triangles";
            return false;
        }
        fanTriangles += size;
    }
    const int singles = model.groups[0].wantSingles[0] < 0 ? 0 : model.groups[0].wantSingles[0];
    if (fanTriangles + singles > kMaxSphereTriangles) {
        error = "a sphere has at most " + std::to_string(kMaxSphereTriangles) + " triangles";
        return false;
    }
    const int total = static_cast<int>(fanTriangles) + singles;
    // A globe of s sectors and r rings has 2 s r triangles.
    long budget = kSearchWork;
    for (int sectors = 6; sectors <= total / 2 && budget > 0; ++sectors) {
        if ((total / 2) % sectors || total % 2)
            continue;
        const int rings = total / 2 / sectors;
        if (rings < 2)
            continue;
        Globe g = MakeGlobe(sectors, rings, model.sphereRadius);
        std::map<int, int> wanted;
        for (int size : sizes)
            ++wanted[size];
        Search search{g, wanted, singles, std::vector<char>(g.triangles.size(), 0), {}, {}, budget};
        if (!search.Run())
            continue;
        // The placed fans in the stated order of sizes.
        std::vector<Placed> ordered;
        std::vector<char> used(search.fans.size(), 0);
        for (int size : sizes)
            for (size_t k = 0; k < search.fans.size(); ++k)
                if (!used[k] && search.fans[k].size == size) {
                    used[k] = 1;
                    ordered.push_back(search.fans[k]);
                    break;
                }
        std::vector<Run>& runs = model.groups[0].always;
        runs.clear();
        for (const Placed& fan : ordered) {
            Run run;
            run.kind = RunKind::Fan;
            run.triangles = fan.size;
            const int degree = static_cast<int>(g.around[fan.hub].size());
            run.vertices.push_back(g.points[fan.hub]);
            for (int k = 0; k <= fan.size; ++k)
                run.vertices.push_back(g.points[g.rim[fan.hub][(fan.start + k) % degree]]);
            runs.push_back(run);
        }
        for (int t : search.singles) {
            Run run;
            run.kind = RunKind::Triangle;
            run.triangles = 1;
            for (int k = 0; k < 3; ++k)
                run.vertices.push_back(g.points[g.triangles[t][k]]);
            runs.push_back(run);
        }
        return true;
    }
    error = budget > 0
                ? "no globe partitions into the stated fans"
                : "no globe was found to partition into the stated fans within the search steps allowed";
    return false;
}

} // namespace modelgen
