#pragma once
#include <cstdint>
#include <vector>

class Battlefield;

// A point of a line laid over the ground, in metres.
struct LinePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The tape that shows an order, target or command line over the ground: straight segments that
// follow the terrain, and the across-vector that gives the tape its width.
struct TargetLine {
    struct Segment {
        LinePoint from;
        LinePoint to;
    };
    std::vector<Segment> segments;
    // Half the tape's width across the line; the ridge along its middle stands half as high.
    float acrossX = 0.0f;
    float acrossY = 0.0f;
    float ridgeHeight = 0.0f;
};

// Lays the tape between two points (heights of the points given) for the viewing camera's
// view level; a new segment starts wherever the straight line comes within the clearance of the
// ground. Either order of the points gives the same tape.
TargetLine PlanTargetLine(const Battlefield& map, LinePoint start, LinePoint end, bool wide,
                          int32_t viewLevel);

// The texture rows (v) of a line style's band in the line atlas: 32 bands, kept just inside.
void LineStyleBand(int32_t style, float* bandStart, float* bandEnd);
