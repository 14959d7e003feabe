#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Colour {
    float r = 0, g = 0, b = 0;
};

// A picture being painted: linear float channels 0..255, top row first. Every paint operation
// blends with a coverage of 0..1 and is cut at the clip rectangle.
class Canvas {
  public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Colour& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Colour& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    void SetClip(int left, int top, int right, int bottom);
    bool Inside(int x, int y) const
    {
        return x >= clipLeft_ && x < clipRight_ && y >= clipTop_ && y < clipBottom_;
    }
    int ClipLeft() const { return clipLeft_; }
    int ClipTop() const { return clipTop_; }
    int ClipRight() const { return clipRight_; }
    int ClipBottom() const { return clipBottom_; }

    void Blend(int x, int y, const Colour& c, float alpha);
    // Multiplies the pixel's channels by factor (shading and grain).
    void Shade(int x, int y, float factor);

    // 8-bit channels, rounded and clamped, 0x00RRGGBB.
    std::vector<uint32_t> ToRgb() const;

  private:
    int width_, height_;
    int clipLeft_ = 0, clipTop_ = 0, clipRight_, clipBottom_;
    std::vector<Colour> pixels_;
};

// Deterministic noise, identical on every machine: no library random numbers.
uint32_t Hash32(uint32_t x, uint32_t y, uint32_t seed);
// 0..1 for a lattice point.
float HashUnit(uint32_t x, uint32_t y, uint32_t seed);
// Smooth value noise at (x, y) in lattice units, repeating every periodX by periodY lattice cells
// when those are above 0.
float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY);
// Sum of octaves of value noise, about 0..1; each octave halves the cell and doubles the period.
float FractalNoise(float x, float y, uint32_t seed, int octaves, int periodX, int periodY);
