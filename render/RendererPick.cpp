// Finding what lies under the cursor: the scene is drawn into a 7 x 7 view aimed along the
// cursor's ray, each primitive in the colour of its serial number, then drawn again to locate
// where the chosen one meets the ray.
#include <algorithm>
#include <cmath>

#include "render/Renderer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerRadian = 180.0f / kPi;

} // namespace

void Renderer::BeginPick(int32_t x, int32_t y, int32_t w, int32_t h, float fieldOfView, float nearZ,
                         float farZ)
{
    SetAlpha(1.0f);
    // A view of no size has no rays: take it as one pixel rather than divide by zero.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const float t = std::tan(fieldOfView * kPi / 360.0f);
    const float u = 2.0f * static_cast<float>(x) / static_cast<float>(w) - 1.0f;
    const float yaw = std::atan(u * t) * kDegreesPerRadian;
    pickYaw = yaw;
    const float aspect = static_cast<float>(h) / static_cast<float>(w);
    const float v = 2.0f * static_cast<float>(y) / static_cast<float>(h) - 1.0f;
    const float y0 = aspect * v * nearZ * t;
    // The cursor's height once the view has turned by the yaw, through the view's own projection:
    // turning sideways brings the ray's point nearer the axis by cos(yaw).
    const float yawRadians = yaw / kDegreesPerRadian;
    const float y1 =
        (y0 * yProjection / (nearZ * std::cos(yawRadians) + nearZ * t * u * std::sin(yawRadians)) + 1.0f) *
        viewHalfHeight;
    const float q = 2.0f * y1 / static_cast<float>(h) - 1.0f;
    pickPitch = std::atan(aspect * q * t) * kDegreesPerRadian;
    // The projection first: it does nothing once the pick mode is set.
    SetProjection(0, 0, kPickSize, kPickSize, fieldOfView * 0.5f * kPickSize / std::max(viewHalfWidth, 0.5f),
                  nearZ, farZ);
    ApplyPickRotation();
    pickMode = 1;
    nextPrimitiveId = 1;
    markCount = 0;
    pickPointValid = false;
    nearTest = true;
    if (pickDevice) {
        pickDevice->ClearColor({0, 0, kPickSize, kPickSize}, 0);
        pickDevice->ClearDepth({0, 0, kPickSize, kPickSize}, 1.0f);
    }
}

void Renderer::ApplyPickRotation()
{
    RotateXY(pickPitch, pickYaw);
}

void Renderer::MarkPickPass()
{
    if (markCount >= uint32_t(kPassMarks))
        return;
    passMarks[markCount++] = nextPrimitiveId - 1;
}

uint32_t Renderer::PickPassOf(uint32_t id) const
{
    for (uint32_t m = 0; m < markCount; ++m)
        if (id <= passMarks[m])
            return m;
    return markCount;
}

void Renderer::ResolvePick()
{
    chosenId = 0;
    if (pickDevice) {
        const platform::ColorTarget& color = pickDevice->LockColor();
        const platform::DepthTarget& depth = pickDevice->LockDepth();
        const auto* pixels = static_cast<const uint32_t*>(color.pixels);
        bool found = false;
        uint32_t bestPass = 0;
        uint16_t bestDepth = 0;
        // Columns left to right, each top to bottom; a later sample replaces the one held only
        // when it is of an earlier pass or, in the same pass, strictly nearer.
        for (int x = 0; x < kPickSize; ++x) {
            for (int y = 0; y < kPickSize; ++y) {
                const uint32_t id = pixels[y * color.pitch + x] & 0xFFFFFF;
                if (id == 0)
                    continue;
                const uint16_t z = depth.depth[y * depth.pitch + x];
                const uint32_t pass = PickPassOf(id);
                if (!found || pass < bestPass || (pass == bestPass && z < bestDepth)) {
                    found = true;
                    bestPass = pass;
                    bestDepth = z;
                    chosenId = id;
                }
            }
        }
    }
    pickMode = 2;
    nextPrimitiveId = 1;
    markCount = 0;
    LoadIdentity();
    ApplyPickRotation();
}

void Renderer::RecordPickHit()
{
    pickHit = true;
    float p[3][3];
    for (int i = 0; i < 3; ++i) {
        p[i][0] = polygon[i][0] / xProjection;
        p[i][1] = polygon[i][1] / yProjection;
        p[i][2] = polygon[i][3];
    }
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    // A plane parallel to the view axis (or three corners on one line) meets the axis nowhere
    // (or everywhere): the primitive is still the one hit, but it gives no point.
    if (n[2] == 0.0f)
        return;
    const float s = -(n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2]) / n[2];
    const float(&c)[4][4] = cameraMatrix.m;
    const float point[3] = {c[3][0] + s * c[2][0], c[3][1] + s * c[2][1], c[3][2] + s * c[2][2]};
    if (!std::isfinite(s) || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return;
    pickX = point[0];
    pickY = point[1];
    pickZ = point[2];
    pickPointValid = true;
}

void Renderer::EndPick()
{
    pickMode = 0;
    pickHit = false;
    // The id pass left serial colours in the scratch vertices.
    WriteScratchColor();
}

bool Renderer::GetPickPoint(float& x, float& y, float& z) const
{
    if (pickPointValid) {
        x = pickX;
        y = pickY;
        z = pickZ;
    }
    return pickPointValid;
}
