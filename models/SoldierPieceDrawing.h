#pragma once
// Drawing a compiled-in piece's runs through the renderer, shared by the soldier figures, their
// weapons and the crewed guns.
#include "models/geometry/MeshTypes.h"
#include "render/Renderer.h"

namespace soldier {

// Runs [from, to) of the piece with the texture coordinates given (the piece's own when null and
// it has them; none draws untextured).
inline void DrawRuns(const geometry::MeshModel& m, bool partlyOutside, int from, int to,
                     const float* uvs = nullptr)
{
    Renderer& r = *gRenderer;
    const float* t = uvs ? uvs : m.uvs;
    for (int i = from; i < to && i < m.runCount; ++i) {
        const geometry::MeshRun& run = m.runs[i];
        const float* p = m.positions + 3 * run.first;
        const float* uv = t ? t + 2 * run.first : nullptr;
        switch (run.kind) {
        case geometry::RunKind::Fan:
            if (uv)
                r.DrawTexturedFan(partlyOutside, run.triangles, p, uv);
            else
                r.DrawFan(partlyOutside, run.triangles, p);
            break;
        case geometry::RunKind::Strip:
            if (uv)
                r.DrawTexturedStrip(partlyOutside, run.triangles, p, uv);
            else
                r.DrawStrip(partlyOutside, run.triangles, p);
            break;
        case geometry::RunKind::Triangle:
            if (uv)
                r.DrawTriangleArrays(p, uv);
            else
                r.DrawTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
            break;
        }
    }
}

inline void DrawPiece(const geometry::MeshModel& m, bool partlyOutside)
{
    DrawRuns(m, partlyOutside, 0, m.runCount);
}

// The piece with its second set of texture coordinates (back halves, right-side limbs) when it has
// one.
inline void DrawPieceAlt(const geometry::MeshModel& m, bool partlyOutside)
{
    DrawRuns(m, partlyOutside, 0, m.runCount, m.altUvs);
}

// The generated texture coordinates of headgear 10, made on the first call.
const float* Headgear10Uvs();
// Whether they have been made (for the tests).
bool Headgear10UvsMade();

} // namespace soldier
