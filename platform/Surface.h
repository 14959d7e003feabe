#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// A 16-bit RGB565 picture in memory: the frame, a back buffer, a texture's pixels.
// pitch counts pixels, not bytes.
struct Surface565 {
    uint16_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;

    uint16_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
};

constexpr uint16_t PackRgb565(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Owns the pixels of a Surface565.
class SurfaceBuffer {
public:
    SurfaceBuffer() = default;
    SurfaceBuffer(int width, int height) { Resize(width, height); }

    void Resize(int width, int height);
    void Fill(uint16_t colour);
    Surface565& View() { return view_; }
    const Surface565& View() const { return view_; }

private:
    std::vector<uint16_t> storage_;
    Surface565 view_;
};

} // namespace platform
