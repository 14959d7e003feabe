// The small sphere the weapon-fire effects scale and colour into flashes and flames.
#include "models/SphereMesh.h"
#include "models/VehicleModels.h"
#include "models/geometry/SphereMesh.h"
#include "render/Renderer.h"

void DrawSphereMesh(bool partlyOutside)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const geometry::MeshModel& m = geometry::gSphere;
    // A caller may already draw with culling off (a flame seen from inside): keep what it had.
    const bool keptCulling = r.backFaceCulling;
    r.backFaceCulling = false;
    for (int i = 0; i < m.runCount; ++i) {
        const geometry::MeshRun& run = m.runs[i];
        const float* p = m.positions + 3 * run.first;
        if (run.kind == geometry::RunKind::Triangle)
            r.DrawTriangleRecord(p);
        else
            r.DrawFan(partlyOutside, run.triangles, p);
    }
    r.backFaceCulling = keptCulling;
}
