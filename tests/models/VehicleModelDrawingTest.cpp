// The vehicle models on a recording renderer: the runs in table order with the texture of their
// group, the turret, gun and barrel frames, the fire effect and recoil, the track scroll, low
// detail, and the renderer's state after each.
#include <cmath>
#include <cstring>

#include "FiringShot.h"
#include "VehicleFixture.h"
#include "models/geometry/SphereMesh.h"
#include "models/geometry/VehicleModels.h"

namespace {

using geometry::MeshModel;
using geometry::MeshRun;
using geometry::Phase;

class VehicleModelDrawing : public VehicleDrawFixture {
  protected:
    // The texture slots a test hands to the drawing; a member so the global never points into a
    // finished test's stack.
    PictureResource* slots_[17] = {};
    // The matrices each phase must be drawn under, from the matrix current before the model.
    struct PhaseFrames {
        std::array<float, 16> hull, turret, gun;
    };
    PhaseFrames Frames(const MeshModel& m)
    {
        Renderer& r = renderer();
        PhaseFrames f;
        f.hull = Current();
        r.PushMatrix();
        r.RotateZ(gTurretAngle);
        if (gTurretTilt != 0.0f)
            r.RotateY(gTurretTilt);
        f.turret = Current();
        r.Translate(m.pivot[0], m.pivot[1], m.pivot[2]);
        r.RotateX(gGunElevation);
        r.Translate(-m.pivot[0], -m.pivot[1], -m.pivot[2]);
        f.gun = Current();
        r.PopMatrix();
        return f;
    }
    // The recoil amounts the models hand to the unit.
    static constexpr float kRecoil = -0.012f;
    static constexpr float kOpenTopRecoil = -0.015f;

    static std::vector<firing::Call> Calls(const std::vector<ModelCallRecord>& records)
    {
        std::vector<firing::Call> out;
        for (const ModelCallRecord& rec : records)
            out.push_back(firing::CallOf(rec.kind, rec.matrix, rec.positions.data(), rec.vertices));
        return out;
    }
    // Draws the model at rest and firing: the puff must stand on the muzzle point (the pivot's
    // x and z, the muzzle's y) in the gun's frame right after the runs before the barrel, and
    // the recoil must move the barrel's runs and nothing else.
    void ExpectShot(Unit& unit, void (*routine)(bool), const std::array<float, 16>& gunFrame,
                    const MeshModel& m, float recoil, int beforeBarrel, int barrel)
    {
        unit.secondCountdown = 0.0f;
        recorded.clear();
        routine(true);
        const std::vector<firing::Call> still = Calls(recorded);
        firing::ShowFiring(unit);
        const float shift = firing::RecoilShift(unit, recoil);
        EXPECT_NE(shift, 0.0f) << "the vehicle's gun recoils";
        recorded.clear();
        routine(true);
        const std::vector<firing::Call> fired = Calls(recorded);
        unit.secondCountdown = 0.0f;
        EXPECT_EQ(firing::PuffIndex(fired), beforeBarrel);
        EXPECT_EQ(firing::ExpectRecoilAfterPuff(still, fired, shift, &gunFrame), barrel);
        const int puff = firing::PuffIndex(fired);
        if (puff >= 0)
            firing::ExpectNear(fired[static_cast<size_t>(puff)].Centre(),
                               firing::Through(gunFrame, m.pivot[0], m.muzzle[1], m.pivot[2]), "the muzzle");
    }
    void State(float turret, float tilt, float elevation, bool low)
    {
        gTurretAngle = turret;
        gTurretTilt = tilt;
        gGunElevation = elevation;
        gModelLowDetail = low ? 1 : 0;
    }
};

struct ModelCase {
    const char* name;
    void (*routine)(bool);
};
const ModelCase kModels[] = {
    {"VehicleModel102", DrawVehicleModel102}, {"VehicleModel126", DrawVehicleModel126},
    {"VehicleModel127", DrawVehicleModel127}, {"VehicleModel128", DrawVehicleModel128},
    {"VehicleModel43", DrawVehicleModel43},   {"VehicleModel36", DrawVehicleModel36},
};

const MeshModel& ByName(const char* name)
{
    for (int i = 0; i < geometry::gVehicleModelsAllCount; ++i)
        if (std::strcmp(geometry::gVehicleModelsAll[i]->name, name) == 0)
            return *geometry::gVehicleModelsAll[i];
    return geometry::gVehicleModel102;
}

TEST_F(VehicleModelDrawing, EachModelDrawsItsRunsInOrderInTheirFrames)
{
    VehicleUnit* tank = AddVehicle(kPanzerIV, kGermanForce);
    auto& slots = slots_;
    PictureResource* pictures[2] = {checker.get(), stripes.get()};
    for (int i = 0; i < 17; ++i)
        slots[i] = pictures[i % 2];
    slots[16] = nullptr; // an empty slot keeps the texture before it
    gModelTextures = slots;
    gDrawnVehicle = tank;
    for (const ModelCase& mc : kModels) {
        for (bool low : {false, true}) {
            for (float tilt : {0.0f, 6.0f}) {
                SCOPED_TRACE(std::string(mc.name) + (low ? " low" : " full") + " tilt " +
                             std::to_string(tilt));
                const MeshModel& m = ByName(mc.name);
                State(30.0f, tilt, 10.0f, low);
                const PhaseFrames frames = Frames(m);
                renderer().backFaceCulling = !low; // off before also ends on
                const int depth = renderer().StackDepth();
                recorded.clear();
                gModelFootprint[0] = kNoFootprint;
                mc.routine(true);
                EXPECT_TRUE(renderer().backFaceCulling);
                EXPECT_EQ(renderer().StackDepth(), depth);
                EXPECT_EQ(Current(), frames.hull);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(gModelFootprint[k], m.footprint[k]);

                size_t call = 0;
                int triangles = 0;
                int beforeBarrel = 0, barrel = 0;
                PictureResource* current = nullptr;
                for (int i = 0; i < m.runCount; ++i) {
                    const MeshRun& run = m.runs[i];
                    const bool starts = i == 0 || m.runs[i - 1].slot != run.slot ||
                                        m.runs[i - 1].phase != run.phase ||
                                        (m.runs[i - 1].fullDetailOnly && !run.fullDetailOnly);
                    if (starts && slots[run.slot])
                        current = slots[run.slot];
                    if (low && run.fullDetailOnly)
                        continue;
                    ASSERT_LT(call, recorded.size());
                    const ModelCallRecord& c = recorded[call++];
                    triangles += run.triangles;
                    EXPECT_EQ(c.positionsAt, m.positions + 3 * run.first) << "run " << i;
                    EXPECT_FALSE(c.culling);
                    EXPECT_TRUE(c.partlyOutside || run.kind == geometry::RunKind::Triangle);
                    EXPECT_EQ(c.texture, current) << "run " << i;
                    const auto& want = run.phase == Phase::Hull     ? frames.hull
                                       : run.phase == Phase::Turret ? frames.turret
                                                                    : frames.gun;
                    EXPECT_EQ(c.matrix, want) << "run " << i;
                    (run.phase == Phase::Barrel ? barrel : beforeBarrel) += 1;
                }
                EXPECT_EQ(call, recorded.size());
                if (low && std::strcmp(mc.name, "VehicleModel102") == 0) {
                    EXPECT_EQ(recorded.size(), 158u);
                    EXPECT_EQ(triangles, 424);
                }
                // Firing: the smoke at the muzzle in the gun's frame after the gun, then the
                // barrel alone drawn back by the recoil.
                ExpectShot(*tank, mc.routine, frames.gun, m, kRecoil, beforeBarrel, barrel);
            }
        }
    }
}

TEST_F(VehicleModelDrawing, TracksScrollFromACopyEachSideByItsOwnTravel)
{
    const MeshModel& m = geometry::gVehicleModel102;
    std::vector<float> kept(m.uvs, m.uvs + 2 * m.vertexCount);
    State(0.0f, 0.0f, 0.0f, false);
    auto trackCalls = [&](float s0, float s1) {
        gTrackScroll0 = s0;
        gTrackScroll1 = s1;
        recorded.clear();
        DrawVehicleModel102(false);
        std::vector<ModelCallRecord> tracks(recorded.begin(), recorded.begin() + 4);
        return tracks;
    };
    const auto a = trackCalls(0.25f, 0.5f);
    EXPECT_EQ(std::memcmp(kept.data(), m.uvs, kept.size() * sizeof(float)), 0);
    for (int i = 0; i < 4; ++i) {
        const MeshRun& run = m.runs[i];
        ASSERT_GE(run.trackSide, 0);
        const float f = run.trackSide == 0 ? 0.25f : 0.5f;
        const float shift = run.trackUpper == 1 ? -f : f;
        const float* uv = m.uvs + 2 * run.first;
        for (int k = 0; k < run.triangles + 2; ++k) {
            EXPECT_EQ(a[i].texCoords[2 * k], uv[2 * k]);
            EXPECT_EQ(a[i].texCoords[2 * k + 1], uv[2 * k + 1] + shift) << "run " << i << " vertex " << k;
        }
    }
    // A long travel draws as its fraction, and the tables stay as they were.
    const auto b = trackCalls(1000003.25f, 7.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i].texCoords, b[i].texCoords);
    EXPECT_EQ(std::memcmp(kept.data(), m.uvs, kept.size() * sizeof(float)), 0);
    const auto c = trackCalls(0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const float* uv = m.uvs + 2 * m.runs[i].first;
        EXPECT_TRUE(std::equal(c[i].texCoords.begin(), c[i].texCoords.end(), uv));
    }
}

TEST_F(VehicleModelDrawing, LowDetailStillMakesAnEmptiedGroupsTextureCurrent)
{
    // Model 43: hull slot 13 holds only full-detail runs; slot 16 after it is left empty, so its
    // runs show whichever texture the skipped group made current.
    const MeshModel& m = geometry::gVehicleModel43;
    auto& slots = slots_;
    for (auto& s : slots)
        s = stripes.get();
    slots[13] = checker.get();
    slots[16] = nullptr;
    gModelTextures = slots;
    State(0.0f, 0.0f, 0.0f, true);
    recorded.clear();
    DrawVehicleModel43(false);
    int seen = 0;
    size_t call = 0;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& run = m.runs[i];
        if (run.fullDetailOnly)
            continue;
        const ModelCallRecord& c = recorded[call++];
        if (run.phase == Phase::Hull && run.slot == 16) {
            EXPECT_EQ(c.texture, checker.get());
            ++seen;
        }
        EXPECT_NE(run.slot, 13) << "slot 13 draws nothing at low detail";
    }
    EXPECT_GT(seen, 0);
}

TEST_F(VehicleModelDrawing, OpenTopModelAndDistantShapes)
{
    VehicleUnit* tank = AddVehicle(kPanzerIV, kGermanForce);
    gDrawnVehicle = tank;
    auto& slots = slots_;
    slots[1] = checker.get();
    slots[2] = stripes.get();
    gModelTextures = slots;
    State(30.0f, 5.0f, 10.0f, true);
    const int depth = renderer().StackDepth();

    // 225: black first, no footprint, its own pivot and a larger recoil.
    gModelFootprint[0] = kNoFootprint;
    recorded.clear();
    DrawVehicleModel225(true);
    EXPECT_EQ(gModelFootprint[0], kNoFootprint);
    EXPECT_EQ(renderer().StackDepth(), depth);
    EXPECT_TRUE(renderer().backFaceCulling);
    EXPECT_EQ(recorded.size(), static_cast<size_t>(geometry::gVehicleModel225.runCount));
    EXPECT_EQ(recorded[0].texCoordsAt, nullptr);
    EXPECT_EQ(recorded[0].colour & 0xFFFFFFu, 0u);
    EXPECT_FLOAT_EQ(geometry::gVehicleModel225.muzzle[1], 0.13102f);
    int barrelRuns = 0;
    for (int i = 0; i < geometry::gVehicleModel225.runCount; ++i)
        barrelRuns += geometry::gVehicleModel225.runs[i].phase == Phase::Barrel ? 1 : 0;
    ExpectShot(*tank, DrawVehicleModel225, Frames(geometry::gVehicleModel225).gun, geometry::gVehicleModel225,
               kOpenTopRecoil, geometry::gVehicleModel225.runCount - barrelRuns, barrelRuns);

    // The distant turreted shape: an empty slot 4 or 3 falls back to 2 or 1; the barrel's front
    // by the own type's gun size class, the table untouched.
    const MeshModel& g = geometry::gGenericTurretVehicle;
    std::vector<float> kept(g.positions, g.positions + 3 * g.vertexCount);
    recorded.clear();
    DrawGenericTurretVehicle(true);
    EXPECT_EQ(renderer().StackDepth(), depth);
    EXPECT_TRUE(renderer().backFaceCulling);
    EXPECT_EQ(gModelFootprint[0], kNoFootprint);
    ASSERT_EQ(recorded.size(), static_cast<size_t>(g.runCount));
    for (int i = 0; i < g.runCount; ++i) {
        if (g.runs[i].slot == 4) {
            EXPECT_EQ(recorded[i].texture, stripes.get());
        }
        if (g.runs[i].slot == 3) {
            EXPECT_EQ(recorded[i].texture, checker.get());
        }
    }
    const ModelCallRecord& barrel = recorded.back();
    const float front = GenericBarrelFrontY(static_cast<int32_t>(tank->Type().hullLengthClass));
    for (int k : {2, 3, 4})
        EXPECT_FLOAT_EQ(barrel.positions[3 * k + 1], front);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), g.positions));
    EXPECT_FLOAT_EQ(GenericBarrelFrontY(-3), 0.147876f * 0.5f);
    EXPECT_FLOAT_EQ(GenericBarrelFrontY(1), 0.147876f * 0.85f);
    EXPECT_FLOAT_EQ(GenericBarrelFrontY(9), 0.147876f * 1.2f);

    // The distant hull: its runs and the last untextured triangle.
    recorded.clear();
    DrawGenericHullVehicle(true);
    EXPECT_TRUE(renderer().backFaceCulling);
    ASSERT_EQ(recorded.size(), static_cast<size_t>(geometry::gGenericHullVehicle.runCount + 1));
    EXPECT_FLOAT_EQ(recorded.back().positions[0], 0.0353f);
    EXPECT_FLOAT_EQ(recorded.back().positions[8], -0.000107f);
}

TEST(VehicleModelChoice, RoutinesByModelCode)
{
    struct Case {
        int32_t code;
        VehicleModelRoutine routine;
    } cases[] = {{36, DrawVehicleModel36},   {43, DrawVehicleModel43},   {102, DrawVehicleModel102},
                 {126, DrawVehicleModel126}, {131, DrawVehicleModel126}, {127, DrawVehicleModel127},
                 {128, DrawVehicleModel128}, {129, DrawVehicleModel128}, {130, DrawVehicleModel128},
                 {225, DrawVehicleModel225}, {0, DrawVehicleModel102},   {999, DrawVehicleModel102}};
    for (const Case& c : cases)
        EXPECT_EQ(VehicleModelRoutineFor(c.code), c.routine) << c.code;
}

TEST_F(VehicleModelDrawing, SphereFansThenTrianglesCullingAsFound)
{
    const MeshModel& s = geometry::gSphere;
    for (bool culling : {true, false}) {
        renderer().backFaceCulling = culling;
        recorded.clear();
        DrawSphereMesh(true);
        EXPECT_EQ(renderer().backFaceCulling, culling);
        ASSERT_EQ(recorded.size(), 67u);
        for (int i = 0; i < 67; ++i) {
            const ModelCallRecord& c = recorded[i];
            EXPECT_EQ(c.kind, i < 65 ? Renderer::ModelPrimitive::Fan : Renderer::ModelPrimitive::Triangle);
            EXPECT_EQ(c.positionsAt, s.positions + 3 * s.runs[i].first);
            EXPECT_FALSE(c.culling);
            for (int k = 0; k < c.vertices; ++k) {
                const float* p = &c.positions[3 * k];
                EXPECT_LE(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 0.01734f);
            }
        }
    }
    renderer().backFaceCulling = true;
}

} // namespace
