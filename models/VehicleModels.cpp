// The vehicle models: the six tracked models over one drawing sequence, the open-topped model and
// the two shapes of vehicles far away, all drawn from the generated tables.
#include "models/VehicleModels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/FigureDrawState.h"
#include "models/geometry/VehicleModels.h"
#include "render/Renderer.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

using namespace geometry;

VehicleUnit* gDrawnVehicle = nullptr;
float gTurretTilt = 0.0f;
float gTrackScroll0 = 0.0f;
float gTrackScroll1 = 0.0f;
float gModelFootprint[4] = {kNoFootprint, 0.0f, 0.0f, 0.0f};

namespace {

constexpr float kFireScale = 1.0f;
constexpr float kRecoil = -0.012f;
constexpr float kOpenTopRecoil = -0.015f;
// The longest run of any model: a fan of 9 or a strip of 14 triangles.
constexpr int kMaxRunVertices = 16;
// The distant turreted shape's barrel front at gun size class 1 is 0.85 of this.
constexpr float kGenericBarrelFront = 0.147876f;
constexpr int kGenericBarrelFrontPoints[3] = {2, 3, 4};

Renderer& R()
{
    return *gRenderer;
}

// How a model's groups find their look: the flat colour of untextured groups, and whether an
// empty turret slot falls back to a hull slot (the distant turreted shape).
struct GroupLook {
    float untextured[3] = {0.0f, 0.0f, 0.0f};
    bool turretFallback = false;
};

PictureResource* SlotTexture(int slot, const GroupLook& look)
{
    PictureResource* t = ModelTexture(slot);
    if (!t && look.turretFallback) {
        if (slot == 4)
            t = ModelTexture(2);
        else if (slot == 3)
            t = ModelTexture(1);
    }
    return t;
}

// A track run is drawn from a copy whose v is shifted by the fraction of its side's travel: the
// texture wraps, so the fraction shows the same band, and a long travel keeps v small enough not
// to lose precision. The copy, rather than shifting the table in place and back, because the
// tables are read-only and shared by every vehicle of the model: at most 16 pairs on the stack
// cost no more than the shift and its undoing, allocate nothing, and no draw can leave a table
// shifted for the next vehicle.
const float* ShiftedTrackUvs(const MeshModel& m, const MeshRun& run, float* scratch)
{
    const int n = std::min(run.triangles + 2, kMaxRunVertices);
    const float s = run.trackSide == 0 ? gTrackScroll0 : gTrackScroll1;
    const float f = s - std::floor(s);
    const float shift = run.trackUpper == 1 ? -f : f;
    const float* uv = m.uvs + 2 * run.first;
    for (int i = 0; i < n; ++i) {
        scratch[2 * i] = uv[2 * i];
        scratch[2 * i + 1] = uv[2 * i + 1] + shift;
    }
    return scratch;
}

void DrawRun(const MeshModel& m, const MeshRun& run, bool po, const float* positions = nullptr)
{
    Renderer& r = R();
    const float* p = positions ? positions : m.positions + 3 * run.first;
    float scratch[2 * kMaxRunVertices];
    const float* uv = nullptr;
    if (run.slot >= 0 && m.uvs)
        uv = run.trackSide >= 0 ? ShiftedTrackUvs(m, run, scratch) : m.uvs + 2 * run.first;
    switch (run.kind) {
    case RunKind::Fan:
        if (uv)
            r.DrawTexturedFan(po, run.triangles, p, uv);
        else
            r.DrawFan(po, run.triangles, p);
        break;
    case RunKind::Strip:
        if (uv)
            r.DrawTexturedStrip(po, run.triangles, p, uv);
        else
            r.DrawStrip(po, run.triangles, p);
        break;
    case RunKind::Triangle:
        if (uv)
            r.DrawTriangleArrays(p, uv);
        else
            r.DrawTriangleRecord(p);
        break;
    }
}

// Where a phase's runs lie in the table (they are consecutive); an empty range when it has none.
void PhaseRange(const MeshModel& m, Phase phase, int* begin, int* end)
{
    *begin = *end = 0;
    for (int i = 0; i < m.runCount; ++i) {
        if (m.runs[i].phase != phase)
            continue;
        if (*begin == *end)
            *begin = i;
        *end = i + 1;
    }
}

// The runs of [from, to) group by group: each group makes its texture current (or its flat colour)
// even when low detail skips every run it has.
void DrawGroups(const MeshModel& m, int from, int to, bool po, bool lowDetail, const GroupLook& look)
{
    Renderer& r = R();
    for (int i = from; i < to; ++i) {
        const MeshRun& run = m.runs[i];
        const MeshRun* prev = i > from ? &m.runs[i - 1] : nullptr;
        const bool starts = !prev || prev->slot != run.slot || prev->phase != run.phase ||
                            (prev->fullDetailOnly && !run.fullDetailOnly);
        if (starts) {
            if (run.slot < 0)
                r.SetColor(look.untextured[0], look.untextured[1], look.untextured[2]);
            else
                r.SetTexture(SlotTexture(run.slot, look));
        }
        if (run.fullDetailOnly && lowDetail)
            continue;
        DrawRun(m, run, po);
    }
}

void DrawPhase(const MeshModel& m, Phase phase, bool po, bool lowDetail, const GroupLook& look = {})
{
    int begin = 0, end = 0;
    PhaseRange(m, phase, &begin, &end);
    DrawGroups(m, begin, end, po, lowDetail, look);
}

void TurnTurret()
{
    Renderer& r = R();
    r.RotateZ(gTurretAngle);
    if (gTurretTilt != 0.0f)
        r.RotateY(gTurretTilt);
}

void RaiseGun(float px, float py, float pz)
{
    Renderer& r = R();
    r.Translate(px, py, pz);
    r.RotateX(gGunElevation);
    r.Translate(-px, -py, -pz);
}

void FireAndRecoil(float x, float y, float z, float recoil)
{
    if (!gDrawnVehicle)
        return;
    gDrawnVehicle->DrawFireEffect(kFireScale, x, y, z);
    gDrawnVehicle->ApplyGunRecoil(recoil);
}

} // namespace

void DrawVehicleModel(const MeshModel& m, bool po)
{
    Renderer& r = R();
    const bool low = gModelLowDetail != 0;
    r.backFaceCulling = false;
    std::copy(m.footprint, m.footprint + 4, gModelFootprint);
    DrawPhase(m, Phase::Hull, po, low);
    r.PushMatrix();
    TurnTurret();
    DrawPhase(m, Phase::Turret, po, low);
    RaiseGun(m.pivot[0], m.pivot[1], m.pivot[2]);
    DrawPhase(m, Phase::Gun, po, low);
    FireAndRecoil(m.pivot[0], m.muzzle[1], m.pivot[2], kRecoil);
    DrawPhase(m, Phase::Barrel, po, low);
    r.PopMatrix();
    r.backFaceCulling = true;
}

void DrawVehicleModel36(bool po)
{
    DrawVehicleModel(gVehicleModel36, po);
}
void DrawVehicleModel43(bool po)
{
    DrawVehicleModel(gVehicleModel43, po);
}
void DrawVehicleModel102(bool po)
{
    DrawVehicleModel(gVehicleModel102, po);
}
void DrawVehicleModel126(bool po)
{
    DrawVehicleModel(gVehicleModel126, po);
}
void DrawVehicleModel127(bool po)
{
    DrawVehicleModel(gVehicleModel127, po);
}
void DrawVehicleModel128(bool po)
{
    DrawVehicleModel(gVehicleModel128, po);
}

void DrawVehicleModel140(bool po)
{
    DrawVehicleModel(gVehicleModel140, po);
}
void DrawVehicleModel141(bool po)
{
    DrawVehicleModel(gVehicleModel141, po);
}
void DrawVehicleModel142(bool po)
{
    DrawVehicleModel(gVehicleModel142, po);
}
void DrawVehicleModel143(bool po)
{
    DrawVehicleModel(gVehicleModel143, po);
}
void DrawVehicleModel144(bool po)
{
    DrawVehicleModel(gVehicleModel144, po);
}
void DrawVehicleModel145(bool po)
{
    DrawVehicleModel(gVehicleModel145, po);
}
void DrawVehicleModel146(bool po)
{
    DrawVehicleModel(gVehicleModel146, po);
}

void DrawVehicleModel225(bool po)
{
    DrawOpenTopVehicleModel(gVehicleModel225, po);
}
void DrawVehicleModel147(bool po)
{
    DrawOpenTopVehicleModel(gVehicleModel147, po);
}

void DrawOpenTopVehicleModel(const MeshModel& m, bool po)
{
    Renderer& r = R();
    r.backFaceCulling = false;
    DrawPhase(m, Phase::Untextured, po, false);
    DrawPhase(m, Phase::Hull, po, false);
    r.PushMatrix();
    TurnTurret();
    DrawPhase(m, Phase::Turret, po, false);
    r.PushMatrix();
    RaiseGun(m.pivot[0], m.pivot[1], m.pivot[2]);
    DrawPhase(m, Phase::Gun, po, false);
    FireAndRecoil(m.pivot[0], m.muzzle[1], m.pivot[2], kOpenTopRecoil);
    DrawPhase(m, Phase::Barrel, po, false);
    r.PopMatrix();
    r.PopMatrix();
    r.backFaceCulling = true;
}

float GenericBarrelFrontY(int32_t gunSizeClass)
{
    static constexpr float kLength[3] = {0.5f, 0.85f, 1.2f};
    return kGenericBarrelFront * kLength[std::clamp(gunSizeClass, 0, 2)];
}

void DrawGenericTurretVehicle(bool po)
{
    Renderer& r = R();
    const MeshModel& m = gGenericTurretVehicle;
    const VehicleTypeRecord* own = gDrawnVehicle ? gVehicleTypeTable.Find(gDrawnVehicle->typeIndex) : nullptr;
    const float v = own ? own->size : 1.0f;
    // The scale stays within the shape: the smoke column after it stands at the vehicle's size.
    r.PushMatrix();
    r.Scale(0.85f * v, 0.85f * v, 0.875f * std::sqrt(std::max(v, 0.0f)));
    r.backFaceCulling = false;
    GroupLook look;
    look.turretFallback = true;
    DrawPhase(m, Phase::Hull, po, false, look);
    r.PushMatrix();
    TurnTurret();
    DrawPhase(m, Phase::Turret, po, false, look);
    RaiseGun(m.pivot[0], m.pivot[1], m.pivot[2]);
    FireAndRecoil(m.pivot[0], m.muzzle[1], m.pivot[2], kRecoil);
    int begin = 0, end = 0;
    PhaseRange(m, Phase::Barrel, &begin, &end);
    if (end > begin) {
        const MeshRun& run = m.runs[begin];
        const int n = std::min(run.triangles + 2, kMaxRunVertices);
        float barrel[3 * kMaxRunVertices];
        std::memcpy(barrel, m.positions + 3 * run.first, sizeof(float) * 3 * static_cast<size_t>(n));
        const float front = GenericBarrelFrontY(own ? static_cast<int32_t>(own->hullLengthClass) : 1);
        for (int k : kGenericBarrelFrontPoints)
            if (k < n)
                barrel[3 * k + 1] = front;
        r.SetTexture(SlotTexture(run.slot, look));
        DrawRun(m, run, po, barrel);
    }
    r.PopMatrix();
    r.backFaceCulling = true;
    r.PopMatrix();
}

void DrawGenericHullVehicle(bool po)
{
    Renderer& r = R();
    const MeshModel& m = gGenericHullVehicle;
    r.backFaceCulling = false;
    GroupLook look;
    look.untextured[0] = 0.15f;
    look.untextured[1] = 0.1f;
    look.untextured[2] = 0.1f;
    DrawGroups(m, 0, m.runCount, po, false, look);
    // The tow hook under the nose.
    r.DrawTriangle(0.0353f, 0.0773f, 0.0151f, 0.0277f, 0.0861f, -0.000107f, 0.0353f, 0.0861f, -0.000107f);
    r.backFaceCulling = true;
}

VehicleModelRoutine VehicleModelRoutineFor(int32_t code)
{
    switch (code) {
    case 36:
        return DrawVehicleModel36;
    case 43:
        return DrawVehicleModel43;
    case 126:
    case 131:
        return DrawVehicleModel126;
    case 127:
        return DrawVehicleModel127;
    case 128:
    case 129:
    case 130:
        return DrawVehicleModel128;
    case 225:
        return DrawVehicleModel225;
    case 140:
        return DrawVehicleModel140;
    case 141:
        return DrawVehicleModel141;
    case 142:
        return DrawVehicleModel142;
    case 143:
        return DrawVehicleModel143;
    case 144:
        return DrawVehicleModel144;
    case 145:
        return DrawVehicleModel145;
    case 146:
        return DrawVehicleModel146;
    case 147:
        return DrawVehicleModel147;
    default:
        return DrawVehicleModel102;
    }
}
