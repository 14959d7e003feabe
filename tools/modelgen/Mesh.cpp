#include "Mesh.h"

#include <cmath>

namespace modelgen {

namespace {

double Distance(const Vtx& a, const Vtx& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

std::vector<Vtx> Run::Lay() const
{
    if (!patch)
        return vertices;
    std::vector<Vtx> out;
    const int n = triangles;
    if (radial) {
        // Hub at the patch's collapsed edge, rim along the other.
        out.push_back(patch(0.5, 1));
        for (int i = 0; i <= n; ++i)
            out.push_back(patch(static_cast<double>(i) / n, 0));
        return out;
    }
    switch (kind) {
    case RunKind::Triangle:
        out = {patch(0, 0), patch(1, 0), patch(0.5, 1)};
        break;
    case RunKind::Strip: {
        // Pairs across the band, zig-zagging along it; an odd count ends on the first edge.
        const int columns = (n + 1) / 2;
        for (int i = 0; i < n + 2; ++i)
            out.push_back(patch(static_cast<double>(i / 2) / columns, i % 2));
        break;
    }
    case RunKind::Fan: {
        // Hub at one corner; the rim walks the two far edges, the extra points shared between them.
        const int first = (n - 1) / 2, second = n - 2 - first;
        out.push_back(patch(0, 0));
        out.push_back(patch(1, 0));
        for (int i = 1; i <= first; ++i)
            out.push_back(patch(1, static_cast<double>(i) / (first + 1)));
        out.push_back(patch(1, 1));
        for (int i = 1; i <= second; ++i)
            out.push_back(patch(1 - static_cast<double>(i) / (second + 1), 1));
        out.push_back(patch(0, 1));
        break;
    }
    }
    return out;
}

double Run::Size() const
{
    if (!patch)
        return 0;
    return Distance(patch(0, 0.5), patch(1, 0.5)) * Distance(patch(0.5, 0), patch(0.5, 1));
}

bool Run::SplitsAlongA() const
{
    return Distance(patch(0, 0.5), patch(1, 0.5)) >= Distance(patch(0.5, 0), patch(0.5, 1));
}

} // namespace modelgen
