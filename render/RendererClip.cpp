// Cutting the working polygon to the view volume before it is projected.
#include <cstring>

#include "render/Renderer.h"

namespace {

using Vertex = float[6];
enum { kX, kY, kZ, kW, kU, kV };

// The planes in the order they are cut against. Near first, so that nothing behind the eye
// reaches the side planes; far last, and only while depth writes are on.
enum class Plane { Near, Left, Right, Bottom, Top, Far };
constexpr Plane kPlanes[] = {Plane::Near, Plane::Left, Plane::Right, Plane::Bottom, Plane::Top, Plane::Far};

// Inside tests, strict except on the far plane, where a vertex lying on it is kept.
inline bool Inside(Plane plane, const Vertex& v)
{
    switch (plane) {
    case Plane::Near:
        return v[kZ] > 0.0f;
    case Plane::Left:
        return v[kX] > -v[kW];
    case Plane::Right:
        return v[kX] < v[kW];
    case Plane::Bottom:
        return v[kY] > -v[kW];
    case Plane::Top:
        return v[kY] < v[kW];
    case Plane::Far:
        return v[kZ] <= v[kW];
    }
    return false;
}

inline float Distance(Plane plane, const Vertex& v)
{
    switch (plane) {
    case Plane::Near:
        return v[kZ];
    case Plane::Left:
        return v[kX] + v[kW];
    case Plane::Right:
        return v[kX] - v[kW];
    case Plane::Bottom:
        return v[kY] + v[kW];
    case Plane::Top:
        return v[kY] - v[kW];
    case Plane::Far:
        return v[kZ] - v[kW];
    }
    return 0.0f;
}

// The point of edge a-b on the plane. The coordinate that defines the plane is set exactly from
// the point's own w, so that rounding cannot leave it a hair outside.
void Intersect(Plane plane, const Vertex& a, const Vertex& b, bool textured, Vertex& out)
{
    const float da = Distance(plane, a);
    const float db = Distance(plane, b);
    const float t = da / (da - db);
    const int fields = textured ? 6 : 4;
    for (int i = 0; i < fields; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    switch (plane) {
    case Plane::Near:
        out[kZ] = 0.0f;
        break;
    case Plane::Left:
        out[kX] = -out[kW];
        break;
    case Plane::Right:
        out[kX] = out[kW];
        break;
    case Plane::Bottom:
        out[kY] = -out[kW];
        break;
    case Plane::Top:
        out[kY] = out[kW];
        break;
    case Plane::Far:
        out[kZ] = out[kW];
        break;
    }
}

} // namespace

bool Renderer::ClipPolygonNear()
{
    Vertex scratch[kPolygonVertices];
    Vertex* in = polygon;
    Vertex* out = scratch;
    uint32_t count = polygonCount > uint32_t(kPolygonVertices) ? uint32_t(kPolygonVertices) : polygonCount;
    for (Plane plane : kPlanes) {
        if (plane == Plane::Far && depthWriteDisabled)
            continue;
        uint32_t mask = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (Inside(plane, in[i]))
                mask |= 1u << i;
        if (mask == 0)
            return false;
        if (mask == (1u << count) - 1)
            continue; // wholly inside this plane: no copy
        uint32_t written = 0;
        // A convex polygon gains at most one corner a plane; a sliver that rounding made concave
        // could ask for more, and those are dropped rather than written past the buffer.
        auto append = [&](const Vertex& v) {
            if (written < uint32_t(kPolygonVertices))
                std::memcpy(out[written++], v, sizeof(Vertex));
        };
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t previous = i == 0 ? count - 1 : i - 1;
            const bool aInside = (mask >> previous) & 1;
            const bool bInside = (mask >> i) & 1;
            if (aInside && bInside) {
                append(in[i]);
            } else if (aInside != bInside) {
                Vertex cut;
                Intersect(plane, in[previous], in[i], texturedPolygon, cut);
                append(cut);
                if (bInside)
                    append(in[i]);
            }
        }
        count = written;
        if (count < 3)
            return false; // what rounding left of a sliver covers no area
        std::swap(in, out);
    }
    for (uint32_t i = 0; i < count; ++i) {
        Vertex& v = in[i];
        if (v[kX] > v[kW])
            v[kX] = v[kW];
        else if (v[kX] < -v[kW])
            v[kX] = -v[kW];
        if (v[kY] > v[kW])
            v[kY] = v[kW];
        else if (v[kY] < -v[kW])
            v[kY] = -v[kW];
    }
    if (in != polygon)
        std::memcpy(polygon, in, count * sizeof(Vertex));
    polygonCount = count;
    return true;
}
