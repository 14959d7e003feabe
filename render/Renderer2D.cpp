#include <cmath>

#include "framework/Application.h"
#include "render/Renderer.h"

namespace {

// Clamps [low, high] of one axis as the viewport gives it; false when nothing is left.
bool ClampAxis(float centre, float half, int32_t& low, int32_t& high)
{
    const float lowEdge = centre - half;
    const auto highEdge = static_cast<int32_t>(centre + half);
    if (static_cast<float>(low) < lowEdge)
        low = static_cast<int32_t>(lowEdge);
    else if (low > highEdge)
        low = highEdge;
    if (high < low)
        return false;
    if (high > highEdge)
        high = highEdge;
    return true;
}

ColorVertex Vertex(float x, float y, float rhw, uint32_t color)
{
    return ColorVertex{x, y, 0.0f, rhw, color};
}

} // namespace

bool Renderer::ClampToViewport(Rect& rect, uint16_t pixel, ColorVertex out[4]) const
{
    if (!ClampAxis(viewCentreX, viewHalfWidth, rect.left, rect.right))
        return false;
    if (!ClampAxis(viewCentreY, viewHalfHeight, rect.top, rect.bottom))
        return false;
    const uint32_t color = gApplication ? gApplication->Rgb555ToPixel(pixel) : 0xFF000000u;
    // Screen-space shapes lie in front of everything.
    constexpr float kNearRhw = 900000.0f;
    const auto l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const auto r = static_cast<float>(rect.right), b = static_cast<float>(rect.bottom);
    out[0] = Vertex(l, t, kNearRhw, color);
    out[1] = Vertex(l, b, kNearRhw, color);
    out[2] = Vertex(r, b, kNearRhw, color);
    out[3] = Vertex(r, t, kNearRhw, color);
    return true;
}

void Renderer::ClearArea(const Rect& rect, uint16_t pixel)
{
    if (platform::Device3D* device = Device())
        device->ClearColor({rect.left, rect.top, rect.right, rect.bottom}, pixel);
}

void Renderer::DrawRect2D(const Rect& rect, uint16_t pixel)
{
    if (pickMode != 0)
        return;
    Rect r = rect;
    ColorVertex v[4];
    if (!ClampToViewport(r, pixel, v))
        return;
    platform::Device3D* device = Device();
    if (!device)
        return;
    if (currentTexture)
        DisableTextureStage();
    // Over whatever was drawn before, whatever its depth.
    device->SetDepthCompare(platform::DepthCompare::Always);
    device->Draw(platform::PrimitiveKind::TriangleFan, v, 4);
    device->SetDepthCompare(platform::DepthCompare::LessEqual);
}

void Renderer::DrawRectOutline2D(Rect& rect, uint16_t pixel)
{
    if (pickMode != 0)
        return;
    --rect.right;
    --rect.bottom;
    ColorVertex v[4];
    if (!ClampToViewport(rect, pixel, v))
        return;
    // Each line leaves out the pixel at its far end (the device fills a pixel only when its centre
    // lies inside, left and top edges included), so the two lines meeting at the bottom-right
    // corner would both miss it: the bottom edge runs one pixel on to take it in.
    DrawLine2D(rect.left, rect.top, rect.left, rect.bottom, pixel, 1);
    DrawLine2D(rect.left, rect.bottom, rect.right + 1, rect.bottom, pixel, 1);
    DrawLine2D(rect.right, rect.bottom, rect.right, rect.top, pixel, 1);
    DrawLine2D(rect.right, rect.top, rect.left, rect.top, pixel, 1);
}

const ColorVertex* Renderer::LineVertices(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel,
                                          int32_t width, ColorVertex out[4]) const
{
    constexpr double kPi = 3.14159265358979323846;
    const double dx = x1 - x2, dy = y1 - y2;
    double direction;
    if (dx == 0.0)
        direction = dy < 0.0 ? 1.5 * kPi : 0.5 * kPi;
    else if (dx < 0.0)
        direction = std::atan(dy / dx) + kPi;
    else {
        direction = std::atan(dy / dx);
        if (direction < 0.0)
            direction += 2.0 * kPi;
    }
    const double p = direction + 0.5 * kPi;
    const double h = width * 0.5;
    const auto ox = static_cast<float>(h * std::cos(p)), oy = static_cast<float>(h * std::sin(p));
    const uint32_t color = gApplication ? gApplication->Rgb555ToPixel(pixel) : 0xFF000000u;
    const auto fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const auto fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
    out[0] = Vertex(fx1 + ox, fy1 + oy, 1.0f, color);
    out[1] = Vertex(fx2 + ox, fy2 + oy, 1.0f, color);
    out[2] = Vertex(fx2 - ox, fy2 - oy, 1.0f, color);
    out[3] = Vertex(fx1 - ox, fy1 - oy, 1.0f, color);
    return out;
}

void Renderer::DrawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width)
{
    if (pickMode != 0)
        return;
    ColorVertex v[4];
    LineVertices(x1, y1, x2, y2, pixel, width, v);
    const uint32_t kept = currentColor;
    SetColor(1.0f, 1.0f, 1.0f);
    currentColor = 0xFFFFFFFF;
    // A line is never deferred: it goes to the device at once.
    if (platform::Device3D* device = Device())
        device->Draw(platform::PrimitiveKind::TriangleFan, v, 4);
    currentColor = kept;
}
