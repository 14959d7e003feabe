#pragma once
// The form of every compiled-in model: the vehicle models, the crewed guns, the soldier pieces,
// the distant shapes and the sphere. The tables themselves are made at build time from the
// recipes under data/models.
#include <cstdint>

namespace geometry {

enum class RunKind : uint8_t { Fan, Strip, Triangle };

// Where a run belongs in its model's drawing sequence.
enum class Phase : uint8_t {
    Untextured, // drawn in a flat colour before the textured runs
    Hull,
    Turret,
    Gun,
    Barrel,
    Fixed,     // a gun's carriage
    Elevating, // a gun's cradle and barrel
    Piece,     // a soldier piece or the sphere: no phases
};

// One primitive call: a fan or strip of n triangles on n + 2 consecutive vertices, or a single
// triangle on 3.
struct MeshRun {
    RunKind kind;
    uint8_t triangles;
    uint16_t first;
    int8_t slot; // texture slot made current for the run's group; -1 untextured
    Phase phase;
    bool fullDetailOnly;
    int8_t trackSide;  // -1 not a track run, 0 the track at negative x, 1 the one at positive x
    int8_t trackUpper; // 1 the upper run, 0 the lower, -1 not a track run
};

struct MeshModel {
    const char* name;
    int32_t code;
    const float* positions; // x, y, z a vertex
    // u, v a vertex; null when the game computes them. Read-only: one table serves every vehicle
    // of a model, and a track run is drawn from a shifted copy of its own few coordinates on the
    // stack (at most 16 pairs, nothing on the heap), so no draw can leave a table shifted.
    const float* uvs;
    const float* altUvs; // a second set over the same positions (back halves, right-side limbs), or null
    int32_t vertexCount;
    const MeshRun* runs;
    int32_t runCount;
    float footprint[4]; // x min, y min, x max, y max
    float pivot[3];
    float muzzle[3];
    int32_t fireAfter; // elevating runs drawn before the fire effect; -1 when it follows them all
    // Hatches where the part rows' crew positions stand (x, y, z of the ring's middle, radius); only
    // the vehicle models have them.
    const float* hatches;
    int32_t hatchCount;
};

} // namespace geometry
