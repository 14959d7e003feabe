#pragma once
// A shot seen through what the renderer receives: a unit made to show its fire effect and recoil,
// and every model-space call recorded with the matrix of its moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "models/MuzzleSmoke.h"
#include "render/Renderer.h"
#include "units/Unit.h"

namespace firing {

// A quarter second after a shot: the barrel is fully back and the smoke has begun.
constexpr float kTimer = 2.25f;

// Gives the unit the fire timer above and a cloud of one puff that does not drift, so the puff's
// quad stands on the muzzle point the model hands to the fire effect.
inline void ShowFiring(Unit& unit)
{
    unit.secondCountdown = kTimer;
    auto* smoke = new MuzzleSmoke;
    smoke->cloudSize = 1.0f;
    smoke->puffCount = 1;
    smoke->cutOff[0] = 1.0f;
    smoke->flashThreshold[0] = 1.0f;
    smoke->size[0] = 1.0f;
    delete unit.ownedObject;
    unit.ownedObject = smoke;
}

// How far the unit's recoil for the amount moves a frame along its own y at the timer it has now.
inline float RecoilShift(Unit& unit, float amount)
{
    Renderer& r = *gRenderer;
    r.PushMatrix();
    r.LoadIdentity();
    unit.ApplyGunRecoil(amount);
    const float moved = r.Current().m[3][1];
    r.PopMatrix();
    return moved;
}

using Flat = std::array<float, 16>;

inline Flat FlatOf(const Matrix& m)
{
    Flat out{};
    std::memcpy(out.data(), &m.m[0][0], sizeof(out));
    return out;
}

// A model-space point carried through a matrix (the renderer's row-vector convention).
inline std::array<float, 3> Through(const Flat& m, float x, float y, float z)
{
    std::array<float, 3> w{};
    for (size_t c = 0; c < 3; ++c)
        w[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    return w;
}

// One model-space call: its kind, the matrix of its moment and the mean of its corners, and
// whether it has a smoke puff's shape (a square about its own origin, flat in its x-z plane).
struct Call {
    Renderer::ModelPrimitive kind = Renderer::ModelPrimitive::Triangle;
    Flat matrix{};
    std::array<float, 3> centre{};
    bool puffShaped = false;
    std::array<float, 3> Centre() const { return Through(matrix, centre[0], centre[1], centre[2]); }
};

inline Call CallOf(Renderer::ModelPrimitive kind, const Flat& matrix, const float* positions, int vertices)
{
    Call c;
    c.kind = kind;
    c.matrix = matrix;
    bool flat = true;
    for (int i = 0; i < vertices; ++i) {
        for (size_t k = 0; k < 3; ++k)
            c.centre[k] += positions[3 * i + static_cast<int>(k)] / static_cast<float>(vertices);
        flat = flat && positions[3 * i + 1] == 0.0f;
    }
    c.puffShaped = kind == Renderer::ModelPrimitive::Quad && vertices == 4 && flat &&
                   std::fabs(c.centre[0]) < 1e-6f && std::fabs(c.centre[2]) < 1e-6f;
    return c;
}

// Records the calls made while it lives.
class Recording {
  public:
    Recording() { gRenderer->SetModelCallListener(Listen, this); }
    ~Recording() { gRenderer->SetModelCallListener(nullptr, nullptr); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    std::vector<Call> calls;

  private:
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        static_cast<Recording*>(context)->calls.push_back(
            CallOf(call.kind, FlatOf(gRenderer->Current()), call.positions, call.vertices));
    }
};

// The index of the only muzzle puff among the calls, or -1.
inline int PuffIndex(const std::vector<Call>& calls)
{
    int found = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].puffShaped)
            continue;
        if (found >= 0)
            return -1;
        found = static_cast<int>(i);
    }
    return found;
}

inline void ExpectNear(const std::array<float, 3>& got, const std::array<float, 3>& want, const char* what)
{
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-4f * std::max(1.0f, std::fabs(want[k]))) << what << ", axis " << k;
}

// Compares a drawing of a firing unit with the same drawing at rest: the firing one has the puff
// added and nothing else, and from the recoil on a run of calls is moved by the shift along the
// y of the frame the recoil was applied in (given, or else the one of the call before the run,
// at rest); the others are as at rest. Returns how many calls the recoil moved.
inline int ExpectRecoilAfterPuff(const std::vector<Call>& still, const std::vector<Call>& firing, float shift,
                                 const Flat* recoilFrame = nullptr)
{
    const int puff = PuffIndex(firing);
    EXPECT_GE(puff, 0) << "one puff";
    EXPECT_EQ(firing.size(), still.size() + 1);
    if (puff < 0 || firing.size() != still.size() + 1)
        return 0;
    int moved = 0, movedFrom = -1;
    for (size_t i = 0; i < still.size(); ++i) {
        const Call& f = firing[i < static_cast<size_t>(puff) ? i : i + 1];
        EXPECT_EQ(f.kind, still[i].kind) << "call " << i;
        if (f.matrix == still[i].matrix)
            continue;
        EXPECT_GE(i, static_cast<size_t>(puff)) << "call " << i << " moved before the fire effect";
        if (movedFrom < 0)
            movedFrom = static_cast<int>(i);
        EXPECT_EQ(movedFrom + moved, static_cast<int>(i)) << "the moved calls follow each other";
        const Flat& frame =
            recoilFrame ? *recoilFrame : still[static_cast<size_t>(std::max(movedFrom - 1, 0))].matrix;
        // The move against the frame's own y, to a hundredth of it (the matrices are in camera
        // space, where the sums carry rounding of their own size).
        for (size_t c = 0; c < 3; ++c) {
            const float want = shift * frame[4 + c];
            const float noise = 4e-7f * std::max(std::fabs(f.matrix[12 + c]), 1.0f);
            EXPECT_NEAR(f.matrix[12 + c] - still[i].matrix[12 + c], want, 0.01f * std::fabs(want) + noise)
                << "call " << i << " axis " << c;
        }
        ++moved;
    }
    return moved;
}

} // namespace firing
