// One recipe's family of models made ready to write: each model brought to the counts it states
// and checked against what the drawing code relies on, its texture regions looked up.
#include "Family.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Balance.h"
#include "HeadCover.h"
#include "Recipe.h"
#include "SphereMesh.h"

namespace modelgen {

namespace {

bool Stated(const Group& g, int block)
{
    return g.wantRuns[block] >= 0 || g.wantTriangles[block] >= 0 || g.wantSingles[block] >= 0;
}

// Groups with stated counts are brought to them first; the others share what the model's totals
// leave over.
bool BalanceModel(Model& m, std::string& error)
{
    for (Group& g : m.groups)
        for (int block = 0; block < 2; ++block) {
            if (!Stated(g, block))
                continue;
            std::vector<std::vector<Run>*> one{block ? &g.full : &g.always};
            std::string why;
            if (!Balance(one, g.wantRuns[block], g.wantTriangles[block], g.wantSingles[block], why)) {
                error = m.name + " group at line " + std::to_string(g.line) +
                        (block ? " (full detail) " : " ") + why;
                return false;
            }
        }
    const int wantRuns[2] = {m.wantRuns < 0 || m.wantFullRuns < 0 ? -1 : m.wantRuns - m.wantFullRuns,
                             m.wantFullRuns};
    // Full detail first: when only the sum of triangles is stated, the always-drawn runs take
    // what the full-detail ones leave.
    for (int block = 1; block >= 0; --block) {
        std::vector<std::vector<Run>*> rest, stated;
        for (Group& g : m.groups)
            (Stated(g, block) ? stated : rest).push_back(block ? &g.full : &g.always);
        const Counts fixed = Count(stated);
        const int runs = wantRuns[block] < 0 ? -1 : wantRuns[block] - fixed.runs;
        int triangles = m.wantTriangles[block] < 0 ? -1 : m.wantTriangles[block] - fixed.triangles;
        if (block == 0 && m.wantAllTriangles >= 0) {
            std::vector<std::vector<Run>*> fulls;
            for (Group& g : m.groups)
                fulls.push_back(&g.full);
            triangles = m.wantAllTriangles - Count(fulls).triangles - fixed.triangles;
        }
        int singles = -1;
        if (m.wantSingles >= 0) {
            singles = m.wantSingles;
            for (Group& g : m.groups)
                for (int b = 0; b < 2; ++b)
                    if (Stated(g, b) || b != block)
                        for (const Run& run : b ? g.full : g.always)
                            singles -= run.kind == RunKind::Triangle;
            if (block == 1)
                singles = -1;
        }
        std::string why;
        if (!Balance(rest, runs, triangles, singles, why)) {
            error = m.name + (block ? " full-detail runs " : " always-drawn runs ") + why;
            return false;
        }
    }
    return true;
}

// The constants the drawing code relies on: the footprint is the plan rectangle of hull and tracks,
// the tracks stand on the ground, the hull tops out where the crew positions expect it, and the
// barrel ends at the muzzle point on the axis through the pivot.
bool CheckGeometry(const Model& m, std::string& error)
{
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9}, trackLow = 1e9, front = -1e9;
    Vtx tip;
    bool hasTracks = false;
    for (const Group& g : m.groups)
        for (const std::vector<Run>* block : {&g.always, &g.full})
            for (const Run& run : *block)
                for (const Vtx& v : run.Lay()) {
                    const float p[3] = {static_cast<float>(v.x), static_cast<float>(v.y),
                                        static_cast<float>(v.z)};
                    if (g.phase == "hull")
                        for (int k = 0; k < 3; ++k) {
                            lo[k] = std::min<double>(lo[k], p[k]);
                            hi[k] = std::max<double>(hi[k], p[k]);
                        }
                    if (run.trackSide >= 0) {
                        hasTracks = true;
                        trackLow = std::min<double>(trackLow, p[2]);
                    }
                    if ((g.phase == "barrel" || g.phase == "elevating") && p[1] > front) {
                        front = p[1];
                        tip = v;
                    }
                }
    auto fail = [&](const std::string& what) {
        error = m.name + ": " + what;
        return false;
    };
    if (m.footprint.size() == 4) {
        const double want[4] = {lo[0], lo[1], hi[0], hi[1]};
        for (int k = 0; k < 4; ++k)
            if (std::fabs(want[k] - m.footprint[k]) > 0.0005)
                return fail("hull and tracks reach " + std::to_string(want[k]) +
                            " where the footprint says " + std::to_string(m.footprint[k]));
        if (hi[2] < m.hullTopLow - 1e-9 || hi[2] > m.hullTopHigh + 1e-9)
            return fail("the hull tops out at z " + std::to_string(hi[2]));
    }
    if (hasTracks && std::fabs(trackLow) > 1e-7)
        return fail("the tracks do not stand on z 0");
    if (m.muzzle.size() == 3 && front > -1e9 && !m.barrelWritten) {
        if (std::fabs(front - static_cast<float>(m.muzzle[1])) > 1e-7)
            return fail("the barrel ends at y " + std::to_string(front));
        if (m.pivot.size() != 3)
            return fail("a muzzle needs the pivot its barrel turns on");
        if (std::fabs(tip.x - m.pivot[0]) > 0.004 || std::fabs(tip.z - m.pivot[2]) > 0.004)
            return fail("the barrel's tip is off the axis through the pivot");
    }
    return true;
}

bool CheckModel(const Model& m, std::string& error)
{
    Counts all, full;
    for (const Group& g : m.groups) {
        const std::vector<const std::vector<Run>*> blocks{&g.always, &g.full};
        for (int block = 0; block < 2; ++block)
            for (const Run& run : *blocks[block]) {
                ++all.runs;
                all.triangles += run.triangles;
                all.vertices += run.triangles + 2;
                if (block) {
                    ++full.runs;
                    full.triangles += run.triangles;
                }
                if (m.family == "VehicleModels" && run.kind == RunKind::Fan &&
                    (run.triangles < 2 || run.triangles > 9)) {
                    error = m.name + ": a fan of " + std::to_string(run.triangles) + " triangles";
                    return false;
                }
                if (m.family == "VehicleModels" && run.kind == RunKind::Strip && g.slot != 0) {
                    error = m.name + ": a strip outside the track group";
                    return false;
                }
                if (m.family == "VehicleModels" && (g.slot == 5) != (g.phase == "barrel")) {
                    error = m.name + ": texture slot 5 is the barrel's alone";
                    return false;
                }
            }
    }
    if (!CheckGeometry(m, error) || !CheckHeadCover(m, error))
        return false;
    auto differs = [&](const char* what, int want, int have) {
        if (want >= 0 && want != have) {
            error = m.name + ": " + what + " " + std::to_string(have) + ", wants " + std::to_string(want);
            return true;
        }
        return false;
    };
    return !differs("vertices", m.wantVertices, all.vertices) && !differs("runs", m.wantRuns, all.runs) &&
           !differs("full-detail runs", m.wantFullRuns, full.runs) &&
           !differs("always-drawn triangles", m.wantTriangles[0], all.triangles - full.triangles) &&
           !differs("full-detail triangles", m.wantTriangles[1], full.triangles);
}

} // namespace

bool BuildFamily(const std::string& recipe, const TextureLayouts& layouts, std::vector<Model>& models,
                 std::string& error)
{
    models.clear();
    if (!ReadRecipe(recipe, models, error))
        return false;
    if (models.empty()) {
        error = recipe + ": no models";
        return false;
    }
    for (Model& m : models) {
        if (!m.sphereFans.empty() ? !BuildSphere(m, error) : !BalanceModel(m, error)) {
            error = recipe + ": " + error;
            return false;
        }
        if (!CheckModel(m, error)) {
            error = recipe + ": " + error;
            return false;
        }
        for (Group& g : m.groups)
            if (!g.texture.empty() && !RegionBox(layouts, g.texture, g.region, g.uvBox, error)) {
                error = recipe + ": " + m.name + " group at line " + std::to_string(g.line) + ": " + error;
                return false;
            }
    }
    return true;
}

} // namespace modelgen
