#pragma once
// Helpers over the compiled-in model tables: runs gathered into groups, counts and vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/geometry/CrewedGuns.h"
#include "models/geometry/SoldierPieces.h"
#include "models/geometry/SphereMesh.h"
#include "models/geometry/VehicleModels.h"

namespace modeltest {

using geometry::MeshModel;
using geometry::MeshRun;
using geometry::Phase;
using geometry::RunKind;

struct GroupCounts {
    Phase phase;
    int slot;
    int fans[2] = {0, 0}, singles[2] = {0, 0}, strips[2] = {0, 0}, triangles[2] = {0, 0};
    int Runs(int b) const { return fans[b] + singles[b] + strips[b]; }
};

// A group is a run of consecutive runs in one phase and slot; its full-detail block follows its
// always-drawn runs.
inline std::vector<GroupCounts> Groups(const MeshModel& m)
{
    std::vector<GroupCounts> out;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        const bool startsGroup = out.empty() || out.back().phase != r.phase || out.back().slot != r.slot ||
                                 (!r.fullDetailOnly && i > 0 && m.runs[i - 1].fullDetailOnly);
        if (startsGroup)
            out.push_back({r.phase, r.slot});
        GroupCounts& g = out.back();
        const int b = r.fullDetailOnly ? 1 : 0;
        (r.kind == RunKind::Fan ? g.fans : r.kind == RunKind::Strip ? g.strips : g.singles)[b]++;
        g.triangles[b] += r.triangles;
    }
    return out;
}

inline int Vertices(const MeshRun& r)
{
    return r.triangles + 2;
}

inline const float* Position(const MeshModel& m, int vertex)
{
    return m.positions + 3 * vertex;
}

inline MeshModel* ByName(MeshModel* const* all, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(all[i]->name, name) == 0)
            return all[i];
    return nullptr;
}

inline MeshModel& Vehicle(const char* name)
{
    return *ByName(geometry::gVehicleModelsAll, geometry::gVehicleModelsAllCount, name);
}
inline MeshModel& Gun(const char* name)
{
    return *ByName(geometry::gCrewedGunsAll, geometry::gCrewedGunsAllCount, name);
}
inline MeshModel& Piece(const char* name)
{
    return *ByName(geometry::gSoldierPiecesAll, geometry::gSoldierPiecesAllCount, name);
}

// The sequence of a model's runs as text: "f6 f2 s20 t" (fan, strip, single triangle).
inline std::string Sequence(const MeshModel& m)
{
    std::string out;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        if (!out.empty())
            out += ' ';
        out += r.kind == RunKind::Fan ? 'f' : r.kind == RunKind::Strip ? 's' : 't';
        if (r.kind == RunKind::Fan || r.kind == RunKind::Strip)
            out += std::to_string(r.triangles);
    }
    return out;
}

inline int Triangles(const MeshModel& m)
{
    int n = 0;
    for (int i = 0; i < m.runCount; ++i)
        n += m.runs[i].triangles;
    return n;
}

} // namespace modeltest
