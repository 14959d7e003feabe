#include "map/TargetLine.h"

#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "units/Geometry.h"

namespace {
// Points far off the map are pulled in rather than refused.
constexpr float kCoordinateLimit = 25000.0f;
constexpr float kHalfWidth = 0.38f;
// The ground is sampled every 5 m along the straight line; shorter lines are one segment.
constexpr float kStepLength = 5.0f;
constexpr float kMajorThreshold = 0.1f;
// Bounds one line's work (15 km of walking); the rest is drawn straight.
constexpr int32_t kStepLimit = 3000;
// Degrees to radians, as the drawing code has always used it.
constexpr float kRadiansPerDegree = 0.017453292519444445f;

LinePoint Clamped(LinePoint p)
{
    p.x = std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit);
    p.y = std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit);
    p.z = std::clamp(p.z, -kCoordinateLimit, kCoordinateLimit);
    return p;
}

// How high the tape floats, and how near the ground the straight line may come: higher views
// lift the tape so that it stays visible over the coarser ground they draw.
void LiftAndClearance(int32_t viewLevel, float* lift, float* clearance)
{
    if (viewLevel < 5) {
        *lift = 0.4f;
        *clearance = 0.2f;
    } else {
        *lift = (static_cast<float>(viewLevel) + 0.7f) - 5.0f;
        *clearance = 0.4f;
    }
}
} // namespace

TargetLine PlanTargetLine(const Battlefield& map, LinePoint start, LinePoint end, bool wide,
                          int32_t viewLevel)
{
    TargetLine line;
    LinePoint p = Clamped(start);
    LinePoint q = Clamped(end);
    const bool alongX = std::fabs(q.x - p.x) > std::fabs(q.y - p.y);
    if (alongX ? p.x > q.x : p.y > q.y)
        std::swap(p, q);
    float lift = 0.0f;
    float clearance = 0.0f;
    LiftAndClearance(viewLevel, &lift, &clearance);
    p.z += lift;
    q.z += lift;

    const float halfWidth = wide ? 2.0f * kHalfWidth : kHalfWidth;
    float across = HeadingDegrees(q.x - p.x, q.y - p.y) + 90.0f;
    while (across >= 360.0f)
        across -= 360.0f;
    const float r = across * kRadiansPerDegree;
    line.acrossX = halfWidth * std::cos(r);
    line.acrossY = halfWidth * std::sin(r);
    line.ridgeHeight = halfWidth * 0.5f;

    int32_t probes = 0;
    for (;;) {
        const float dx = q.x - p.x;
        const float dy = q.y - p.y;
        const float dz = q.z - p.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length < kStepLength || (alongX ? dx : dy) <= kMajorThreshold) {
            if (length > 0.0f)
                line.segments.push_back({p, q});
            return line;
        }
        const float scale = kStepLength / length;
        LinePoint probe = p;
        for (;;) {
            probe.x += dx * scale;
            probe.y += dy * scale;
            probe.z += dz * scale;
            if ((alongX ? probe.x >= q.x : probe.y >= q.y) || probes >= kStepLimit) {
                line.segments.push_back({p, q});
                return line;
            }
            ++probes;
            const float ground = static_cast<float>(map.GroundHeight(probe.x, probe.y));
            if (probe.z - ground >= clearance)
                continue;
            probe.z = ground + lift;
            line.segments.push_back({p, probe});
            p = probe;
            break;
        }
    }
}

void LineStyleBand(int32_t style, float* bandStart, float* bandEnd)
{
    *bandStart = static_cast<float>(style) * 0.03125f + 0.001f;
    *bandEnd = static_cast<float>(style + 1) * 0.03125f - 0.001f;
}
