#include "HeadCover.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace modelgen {

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;
// How far, as a share of the head's size, the head's own surface may reach beyond it.
constexpr double kSurfaceSlack = 1.05;

struct Point {
    double x, y, z;
};

// The steps act as the drawing code's matrix operations do: the first is outermost, so a point
// goes through the last step first.
Point Place(const std::vector<PlaceStep>& steps, Point p)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        switch (step->kind) {
        case PlaceStep::Move:
            p = {p.x + step->a, p.y + step->b, p.z + step->c};
            break;
        case PlaceStep::TurnX: {
            const double c = std::cos(step->a * kDegrees), s = std::sin(step->a * kDegrees);
            p = {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
            break;
        }
        case PlaceStep::TurnY: {
            const double c = std::cos(step->a * kDegrees), s = std::sin(step->a * kDegrees);
            p = {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
            break;
        }
        case PlaceStep::Stretch:
            p = {p.x * step->a, p.y * step->b, p.z * step->c};
            break;
        }
    }
    return p;
}

struct Triangle {
    Point a, b, c;
};

// Every triangle of the model's runs, placed.
std::vector<Triangle> PlacedTriangles(const Model& m)
{
    std::vector<Triangle> out;
    for (const Group& g : m.groups)
        for (const std::vector<Run>* block : {&g.always, &g.full})
            for (const Run& run : *block) {
                std::vector<Point> v;
                for (const Vtx& laid : run.Lay())
                    v.push_back(Place(m.headPlacement, {laid.x, laid.y, laid.z}));
                if (run.kind == RunKind::Triangle) {
                    if (v.size() >= 3)
                        out.push_back({v[0], v[1], v[2]});
                } else if (run.kind == RunKind::Fan) {
                    for (size_t i = 1; i + 1 < v.size(); ++i)
                        out.push_back({v[0], v[i], v[i + 1]});
                } else {
                    for (size_t i = 0; i + 2 < v.size(); ++i)
                        out.push_back({v[i], v[i + 1], v[i + 2]});
                }
            }
    return out;
}

// The height at which the upright line through (x, y) meets the triangle; false when it misses.
bool HeightOver(const Triangle& t, double x, double y, double& z)
{
    const double d = (t.b.y - t.c.y) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.y - t.c.y);
    if (std::fabs(d) < 1e-12)
        return false;
    const double l1 = ((t.b.y - t.c.y) * (x - t.c.x) + (t.c.x - t.b.x) * (y - t.c.y)) / d;
    const double l2 = ((t.c.y - t.a.y) * (x - t.c.x) + (t.a.x - t.c.x) * (y - t.c.y)) / d;
    const double l3 = 1 - l1 - l2;
    constexpr double kEdge = -1e-9;
    if (l1 < kEdge || l2 < kEdge || l3 < kEdge)
        return false;
    z = l1 * t.a.z + l2 * t.b.z + l3 * t.c.z;
    return true;
}

// Whether the ray from o along d meets the triangle in front of o.
bool RayMeets(const Triangle& t, const Point& o, const Point& d)
{
    const Point e1{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z},
        e2{t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
    const Point q{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const double det = e1.x * q.x + e1.y * q.y + e1.z * q.z;
    if (std::fabs(det) < 1e-12)
        return false;
    const Point s{o.x - t.a.x, o.y - t.a.y, o.z - t.a.z};
    const double u = (s.x * q.x + s.y * q.y + s.z * q.z) / det;
    if (u < 0 || u > 1)
        return false;
    const Point r{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
    const double v = (d.x * r.x + d.y * r.y + d.z * r.z) / det;
    if (v < 0 || u + v > 1)
        return false;
    return (e2.x * r.x + e2.y * r.y + e2.z * r.z) / det > 1e-9;
}

std::string Describe(const Point& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

} // namespace

bool CheckHeadCover(const Model& m, std::string& error)
{
    if (m.headRole == Model::HeadRole::None || m.head.size() != 6)
        return true;
    const Point centre{m.head[0], m.head[1], m.head[2]};
    const double rx = m.head[3], ry = m.head[4], rz = m.head[5];
    const std::vector<Triangle> triangles = PlacedTriangles(m);
    if (m.headRole == Model::HeadRole::Surface) {
        for (const Triangle& t : triangles)
            for (const Point& p : {t.a, t.b, t.c}) {
                const double dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry,
                             dz = (p.z - centre.z) / rz;
                // The nose may stand a little proud of the declared head; nothing more.
                if (dx * dx + dy * dy + dz * dz > kSurfaceSlack * kSurfaceSlack) {
                    error = m.name + ": the head's surface reaches " + Describe(p) +
                            ", outside the declared head";
                    return false;
                }
            }
        return true;
    }
    // The crown: the head's surface up to 40 degrees from its top, in every direction round it.
    for (int polar = 0; polar <= 40; polar += 10)
        for (int around = 0; around < 360; around += polar == 0 ? 360 : 15) {
            const double s = std::sin(polar * kDegrees), c = std::cos(polar * kDegrees);
            const Point p{centre.x + rx * s * std::cos(around * kDegrees),
                          centre.y + ry * s * std::sin(around * kDegrees), centre.z + rz * c};
            bool covered = false;
            for (const Triangle& t : triangles) {
                double z;
                if (HeightOver(t, p.x, p.y, z) && z >= p.z) {
                    covered = true;
                    break;
                }
            }
            if (!covered) {
                error = m.name + ": the head's crown at " + Describe(p) + " is not under the headgear";
                return false;
            }
        }
    // The face below the brow: its nose and mouth, and the cheeks either side, must show to a man
    // standing in front (figures face +y), or the soldier would wear a bucket over his head.
    if (m.hidesFace)
        return true;
    for (const double across : {-0.3, 0.0, 0.3})
        for (const double down : {0.3, 0.45}) {
            const double rest = 1 - across * across - down * down;
            const Point p{centre.x + rx * across, centre.y + ry * std::sqrt(rest), centre.z - rz * down};
            for (const Triangle& t : triangles)
                if (RayMeets(t, p, {0, 1, 0.15})) {
                    error = m.name + ": the face at " + Describe(p) + " is hidden behind the headgear";
                    return false;
                }
        }
    return true;
}

} // namespace modelgen
