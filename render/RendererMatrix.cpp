/*
 * Keeps a stack of 4x4 transforms and builds the camera and projection values that turn model
 * points into view points. Points are row vectors, so rows 0 to 2 of a matrix hold the images of
 * the model axes and row 3 holds the translation. The translate, scale, rotate and mirror calls
 * change the top matrix in place by multiplying on the left, so the call made last acts on a point
 * first. A view starts with SetProjection, which resets the top matrix, and LookAt or the
 * rotations then place the camera. LookAt also stores the inverse in cameraMatrix, which leads
 * from view space back to model space.
 */
#include <cassert>
#include <cmath>

#include "render/Renderer.h"

namespace {

// Degrees to radians as a single-precision constant.
constexpr float kRadiansPerDegree = 0.0174533f;

// Gives cosine and sine together; the angles of the Rotate methods are in degrees.
void Angle(float degrees, float& c, float& s)
{
    const float a = degrees * kRadiansPerDegree;
    c = std::cos(a);
    s = std::sin(a);
}

} // namespace

// Copies the top matrix one slot up, so later changes leave the saved one intact. The assert keeps
// the new top inside the array: the depth after the push must still be below kMatrixStackSize.
void Renderer::PushMatrix()
{
    assert(StackDepth() + 1 < kMatrixStackSize);
    currentMatrix[1] = currentMatrix[0];
    ++currentMatrix;
}

// Drops back to the saved matrix without copying. Each pop needs an earlier push, since the bottom
// matrix must stay.
void Renderer::PopMatrix()
{
    assert(StackDepth() > 0);
    --currentMatrix;
}

void Renderer::LoadIdentity()
{
    currentMatrix->LoadIdentity();
}

// Moves along the current model axes, not the view's, by adding multiples of rows 0 to 2 to row 3.
// After ScaleX(2) on an identity matrix, Translate(3, 0, 0) adds 3 * 2 = 6 to m[3][0]. Column 3 is
// left alone, as it stays 0, 0, 0, 1 for such transforms.
void Renderer::Translate(float x, float y, float z)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
}

// The single-axis and two-axis forms equal Translate with the missing amounts at zero and skip
// those products.
void Renderer::TranslateY(float d)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += d * m[1][j];
}

void Renderer::TranslateZ(float d)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += d * m[2][j];
}

void Renderer::TranslateXY(float x, float y)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += x * m[0][j] + y * m[1][j];
}

void Renderer::TranslateXZ(float x, float z)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += x * m[0][j] + z * m[2][j];
}

void Renderer::TranslateYZ(float y, float z)
{
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j)
        m[3][j] += y * m[1][j] + z * m[2][j];
}

// Scales about the current origin: row 3 is not touched. The three calls work on separate rows, so
// their order does not matter.
void Renderer::Scale(float sx, float sy, float sz)
{
    ScaleX(sx);
    ScaleY(sy);
    ScaleZ(sz);
}

void Renderer::ScaleX(float s)
{
    for (int j = 0; j < 3; ++j)
        currentMatrix->m[0][j] *= s;
}

void Renderer::ScaleY(float s)
{
    for (int j = 0; j < 3; ++j)
        currentMatrix->m[1][j] *= s;
}

void Renderer::ScaleZ(float s)
{
    for (int j = 0; j < 3; ++j)
        currentMatrix->m[2][j] *= s;
}

// Mixes rows 1 and 2 and leaves row 0, the axis of the turn. At 90 degrees c is about 0 and s
// about 1, so row 1 takes the old row 2 and row 2 the negated old row 1.
void Renderer::RotateX(float a)
{
    float c, s;
    Angle(a, c, s);
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j) {
        // Both old values are read first, because the second assignment still needs the row that
        // the first overwrites.
        const float r1 = m[1][j], r2 = m[2][j];
        m[1][j] = c * r1 + s * r2;
        m[2][j] = c * r2 - s * r1;
    }
}

void Renderer::RotateY(float a)
{
    float c, s;
    Angle(a, c, s);
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j) {
        const float r0 = m[0][j], r2 = m[2][j];
        m[0][j] = c * r0 - s * r2;
        m[2][j] = c * r2 + s * r0;
    }
}

void Renderer::RotateZ(float a)
{
    float c, s;
    Angle(a, c, s);
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 3; ++j) {
        const float r0 = m[0][j], r1 = m[1][j];
        m[0][j] = c * r0 + s * r1;
        m[1][j] = c * r1 - s * r0;
    }
}

// In the paired forms the names give the order of the calls, so a point is turned by the second
// angle first. The pick view relies on this order for its pitch and yaw.
void Renderer::RotateXY(float a, float b)
{
    RotateX(a);
    RotateY(b);
}

void Renderer::RotateYX(float a, float b)
{
    RotateY(a);
    RotateX(b);
}

void Renderer::RotateXZ(float a, float b)
{
    RotateX(a);
    RotateZ(b);
}

void Renderer::RotateZX(float a, float b)
{
    RotateZ(a);
    RotateX(b);
}

void Renderer::RotateYZ(float a, float b)
{
    RotateY(a);
    RotateZ(b);
}

// Negates the row of each chosen axis. An odd number of flips also reverses the winding that
// DrawPolygon's culling test sees, and cullingSense is not changed here.
void Renderer::MirrorAxes(bool flipX, bool flipY, bool flipZ)
{
    const bool flip[3] = {flipX, flipY, flipZ};
    for (int r = 0; r < 3; ++r)
        if (flip[r])
            for (int j = 0; j < 3; ++j)
                currentMatrix->m[r][j] = -currentMatrix->m[r][j];
}

// Builds a view looking along negative z and applies it to the top matrix. Eye and target must
// differ, and up must not be parallel to the line between them, since both lengths are divisors.
// With the eye at (0, 0, 5), the target at the origin and up along y, the rotation is the identity
// and the target lands at z = -5.
void Renderer::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                      float upX, float upY, float upZ)
{
    const float dx = eyeX - targetX, dy = eyeY - targetY, dz = eyeZ - targetZ;
    const float dl = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float n[3] = {dx / dl, dy / dl, dz / dl};
    float r[3] = {upY * dz - upZ * dy, upZ * dx - upX * dz, upX * dy - upY * dx};
    const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float& v : r)
        v /= rl;
    // The cross product of two perpendicular unit vectors already has length 1, so it needs no
    // normalizing.
    const float w[3] = {n[1] * r[2] - n[2] * r[1], n[2] * r[0] - n[0] * r[2], n[0] * r[1] - n[1] * r[0]};
    float(&m)[4][4] = currentMatrix->m;
    for (int j = 0; j < 4; ++j) {
        const float r0 = m[0][j], r1 = m[1][j], r2 = m[2][j];
        m[0][j] = r[0] * r0 + w[0] * r1 + n[0] * r2;
        m[1][j] = r[1] * r0 + w[1] * r1 + n[1] * r2;
        m[2][j] = r[2] * r0 + w[2] * r1 + n[2] * r2;
    }
    // The translation comes after the rotation, so that points are first moved relative to the eye
    // and then turned.
    Translate(-eyeX, -eyeY, -eyeZ);
    LoadCameraMatrix();
}

// Inverts the top matrix by Gauss-Jordan elimination: each row step applied to the working copy is
// applied to cameraMatrix too, which turns the identity into the inverse. The axis rows must be
// independent, or a pivot is zero. Row 3 of the result is the eye and row 2 the view's z axis in
// model space; RecordPickHit uses both.
void Renderer::LoadCameraMatrix()
{
    float(&c)[4][4] = cameraMatrix.m;
    cameraMatrix.LoadIdentity();
    Matrix work = *currentMatrix;
    float(&t)[4][4] = work.m;
    auto swapRows = [](float(&a)[4][4], int i, int k) {
        for (int j = 0; j < 4; ++j)
            std::swap(a[i][j], a[k][j]);
    };
    for (int i = 0; i < 3; ++i) {
        // The largest pivot of the axis rows: a small one would magnify rounding a thousandfold
        // for turns near a quarter. Row 3 (the translation) stays in place, so the fourth pivot
        // remains exactly 1.
        int best = i;
        for (int k = i + 1; k < 3; ++k)
            if (std::fabs(t[k][i]) > std::fabs(t[best][i]))
                best = k;
        if (best != i) {
            swapRows(t, i, best);
            swapRows(c, i, best);
        }
        const float f = 1.0f / t[i][i];
        for (int j = 0; j < 4; ++j) {
            t[i][j] *= f;
            c[i][j] *= f;
        }
        for (int k = i + 1; k < 4; ++k) {
            // The factor is saved first, because the inner loop clears the very element it comes
            // from.
            const float g = t[k][i];
            for (int j = 0; j < 4; ++j) {
                t[k][j] -= g * t[i][j];
                c[k][j] -= g * c[i][j];
            }
        }
    }
    // The matrix now has ones on its diagonal and zeros below; working upward from the last row
    // clears what remains above.
    for (int i = 3; i >= 1; --i) {
        for (int k = i - 1; k >= 0; --k) {
            const float g = t[k][i];
            for (int j = 0; j < 4; ++j) {
                t[k][j] -= g * t[i][j];
                c[k][j] -= g * c[i][j];
            }
        }
    }
}

void Renderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    viewHalfWidth = static_cast<float>(width) * 0.5f;
    viewHalfHeight = static_cast<float>(height) * 0.5f;
    viewCentreX = static_cast<float>(x) + viewHalfWidth;
    viewCentreY = static_cast<float>(y) + viewHalfHeight;
}

// Sets viewport, scales and depth mapping from a horizontal field of view in degrees, then resets
// the top matrix, so camera calls must follow.
void Renderer::SetProjection(int32_t x, int32_t y, int32_t width, int32_t height, float fieldOfView,
                             float nearZ, float farZ)
{
    // Drawing code that sets its own projection during a pick pass must not replace the small view
    // BeginPick set up.
    if (pickMode != 0)
        return;
    SetViewport(x, y, width, height);
    if (nearZ < 1e-7f)
        nearZ = 1e-7f;
    // Keeps the divisor farZ - nearZ above zero. With both at 1, far becomes 2, depthScale 2 and
    // depthOffset -2.
    if (farZ <= nearZ)
        farZ = 2.0f * nearZ;
    if (fieldOfView > 179.9f)
        fieldOfView = 179.9f;
    // The half angle's tangent comes from its cosine; the max absorbs a slightly negative rounding
    // result. At 90 degrees t is 1, so xProjection is 1, and in a 640 x 480 view yProjection is
    // 4/3.
    const float c = static_cast<float>(std::cos(static_cast<double>(fieldOfView) * M_PI / 360.0));
    const float t = std::sqrt(std::max(0.0f, 1.0f / (c * c) - 1.0f));
    const float h = nearZ * t;
    const float hy = h * viewHalfHeight / viewHalfWidth;
    depthScale = farZ / (farZ - nearZ);
    depthOffset = -nearZ * depthScale;
    xProjection = nearZ / h;
    yProjection = nearZ / hy;
    LoadIdentity();
}

// Returns z negated, so that depth is positive in front of the camera. The inputs are copied first
// because the results replace them.
void Renderer::TransformPoint(float& x, float& y, float& z) const
{
    const float(&m)[4][4] = currentMatrix->m;
    const float px = x, py = y, pz = z;
    x = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
    y = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
    z = -(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2]);
}
