#include "Canvas.h"

#include <algorithm>
#include <cmath>

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), clipRight_(width), clipBottom_(height),
      pixels_(static_cast<size_t>(width) * height)
{
}

void Canvas::SetClip(int left, int top, int right, int bottom)
{
    clipLeft_ = std::clamp(left, 0, width_);
    clipTop_ = std::clamp(top, 0, height_);
    clipRight_ = std::clamp(right, clipLeft_, width_);
    clipBottom_ = std::clamp(bottom, clipTop_, height_);
}

void Canvas::Blend(int x, int y, const Colour& c, float alpha)
{
    if (!Inside(x, y) || alpha <= 0)
        return;
    alpha = std::min(alpha, 1.0f);
    Colour& p = At(x, y);
    p.r += (c.r - p.r) * alpha;
    p.g += (c.g - p.g) * alpha;
    p.b += (c.b - p.b) * alpha;
}

void Canvas::Shade(int x, int y, float factor)
{
    if (!Inside(x, y))
        return;
    Colour& p = At(x, y);
    p.r *= factor;
    p.g *= factor;
    p.b *= factor;
}

std::vector<uint32_t> Canvas::ToRgb() const
{
    std::vector<uint32_t> out(pixels_.size());
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (size_t i = 0; i < pixels_.size(); ++i)
        out[i] = channel(pixels_[i].r) << 16 | channel(pixels_[i].g) << 8 | channel(pixels_[i].b);
    return out;
}

uint32_t Hash32(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float HashUnit(uint32_t x, uint32_t y, uint32_t seed)
{
    return static_cast<float>(Hash32(x, y, seed) >> 8) / 16777216.0f;
}

namespace {

int Wrap(int v, int period)
{
    if (period <= 0)
        return v;
    v %= period;
    return v < 0 ? v + period : v;
}

float Smooth(float t)
{
    return t * t * (3 - 2 * t);
}

} // namespace

float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY)
{
    // Noise repeats every 2^20 cells anyway at a float's precision; folding keeps a recipe's
    // far-out coordinates inside an int. A place beyond any float (a tiny cell, many octaves)
    // folds to the first cell.
    x = std::isfinite(x) ? std::fmod(x, 1048576.0f) : 0.0f;
    y = std::isfinite(y) ? std::fmod(y, 1048576.0f) : 0.0f;
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    auto at = [&](int cx, int cy) {
        return HashUnit(static_cast<uint32_t>(Wrap(cx, periodX)), static_cast<uint32_t>(Wrap(cy, periodY)),
                        seed);
    };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Twice the cells a coordinate folds into, so that a longer period wraps nothing.
constexpr int kLongestPeriod = 1 << 21;

float FractalNoise(float x, float y, uint32_t seed, int octaves, int periodX, int periodY)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(o) * 7919u, periodX, periodY) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        // A period beyond the folded range of cells repeats nothing: it stops growing there.
        if (periodX < kLongestPeriod)
            periodX *= 2;
        if (periodY < kLongestPeriod)
            periodY *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}
