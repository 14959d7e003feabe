#pragma once
// The model generator's working form of a mesh: runs (fans, strips, single triangles) that are
// still shapes, so that the balancing step can split and refine them before their vertices are
// laid down in the tables.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace modelgen {

struct Vtx {
    double x = 0, y = 0, z = 0, u = 0, v = 0;
};

enum class RunKind { Fan, Strip, Triangle };

// A surface patch mapped from the unit square: (0, 0) to (1, 1) in, a point with its texture
// coordinates out.
using Patch = std::function<Vtx(double a, double b)>;

struct Run {
    RunKind kind = RunKind::Fan;
    int triangles = 0;
    // A patch run is laid over its square and may be split or refined to reach a stated count; a
    // fixed run keeps the vertices it was given (hub first for a fan).
    Patch patch;
    bool refinable = false;
    // A radial fan has its hub on the patch's far edge (b = 1, collapsed to one point) and its rim
    // along the near edge: cones, discs and crowns.
    bool radial = false;
    std::vector<Vtx> vertices;
    // Track runs: side 0 at negative x, 1 at positive x; upper 1, lower 0.
    int trackSide = -1, trackUpper = -1;
    bool fullDetailOnly = false;

    std::vector<Vtx> Lay() const;
    double Size() const;
    // Whether halving the patch should cut across its a direction (the longer one).
    bool SplitsAlongA() const;
};

// One texture slot's runs of a model, in a phase; always-drawn runs and full-detail-only runs.
struct Group {
    std::string phase;
    int slot = 0;
    std::vector<Run> always, full;
    // Stated counts of the group (negative: not stated) for the always and full blocks.
    int wantRuns[2] = {-1, -1}, wantTriangles[2] = {-1, -1}, wantSingles[2] = {-1, -1};
    int line = 0;
    // The texture family of the slot and the region of it the group's coordinates are laid into
    // (u0, v0, u1, v1); the whole picture until the layout is applied.
    std::string texture, region;
    double uvBox[4] = {0, 0, 1, 1};
};

// One step of how the drawing code places a piece on the head: a move, a turn about x or y in
// degrees, or a stretch along the three axes.
struct PlaceStep {
    enum Kind { Move, TurnX, TurnY, Stretch } kind = Move;
    double a = 0, b = 0, c = 0;
};

struct Model {
    std::string family, name;
    int code = 0;
    std::vector<Group> groups;
    std::vector<double> footprint, pivot, muzzle;
    // Where the hull may top out (model units): the crew positions of a tank stand on a hull top
    // at 0.055 to 0.065; a carrier is lower and a lorry's cab higher.
    double hullTopLow = 0.055, hullTopHigh = 0.065;
    int fireAfter = -1; // runs of the elevating part drawn before the fire effect
    // Stated totals (negative: not stated).
    int wantVertices = -1, wantRuns = -1, wantFullRuns = -1, wantTriangles[2] = {-1, -1};
    // Single triangles among the runs without stated counts; triangles of always and full together.
    int wantSingles = -1, wantAllTriangles = -1;
    bool noUvs = false;
    // The drawing code writes the barrel's front end, so the tip is not where the muzzle is.
    bool barrelWritten = false;
    // A second set of texture coordinates over the same positions: u' = su u + du, v' = sv v + dv.
    bool alt = false;
    double altDu = 0, altDv = 0, altSu = 1, altSv = 1;
    // Hatches where the crew stand: x, y, z of the ring's middle and its radius, four numbers each.
    std::vector<double> hatches;
    std::vector<int> sphereFans;
    double sphereRadius = 0;
    // The head as an ellipsoid in the head's frame (centre x, y, z, then the three half-axes), as
    // the family declares it; empty when it declares none.
    std::vector<double> head;
    // A piece worn on that head (headgear), or the head's own surface (the face), with the steps
    // that place it there, first step outermost as the drawing code applies them.
    enum class HeadRole { None, Worn, Surface } headRole = HeadRole::None;
    std::vector<PlaceStep> headPlacement;
    // Headgear allowed to hide the face below the brow (a figure too small to show one, or a cap
    // still to be reshaped).
    bool hidesFace = false;
};

} // namespace modelgen
