#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// A texture of 16-bit A1R5G5B5 texels (alpha 0x8000, red 0x7C00, green 0x3E0, blue 0x1F), at most
// kMaxTextureSize on a side. The device wraps coordinates on both axes.
class Texture {
  public:
    static constexpr int kMaxTextureSize = 256;

    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes room for width x height texels, all 0. False (and empty) for a size out of range.
    bool Create(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0; }

    // Direct texel access, rows of Width() texels. Lock finishes every device's pending drawing first,
    // since queued triangles may still read the old texels.
    uint16_t* Lock();
    void Unlock() {}
    const uint16_t* Texels() const { return texels_.data(); }

    // Whether every texel has its alpha bit (an empty texture counts as opaque). Worked out once after
    // each Create or Lock, on the first call; the device asks on the drawing thread before its workers
    // read it.
    bool IsOpaque() const;

  private:
    std::vector<uint16_t> texels_;
    mutable bool opacityKnown_ = false;
    mutable bool opaque_ = true;
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform
