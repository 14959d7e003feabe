#include <cstdio>

#include "platform/DisplayModes.h"
#include "platform/SdlState.h"

namespace platform {

namespace {

// The sizes offered, 4:3 all: the frame is scaled into whatever shape the desktop has.
constexpr int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1600, 1200}};

} // namespace

void GetDesktopSize(int& width, int& height)
{
    const sdl::State& s = sdl::Get();
    width = s.desktopWidth;
    height = s.desktopHeight;
}

int ListDisplayModes(DisplayModeInfo* out, int capacity)
{
    const sdl::State& s = sdl::Get();
    if (!s.window && !(s.headless && s.sdlStarted))
        return -1;
    int count = 0;
    for (const auto& size : kSizes) {
        if (size[0] > s.desktopWidth || size[1] > s.desktopHeight)
            continue;
        if (count < capacity)
            out[count] = {size[0], size[1], 16, 0};
        ++count;
    }
    return count < capacity ? count : capacity;
}

bool SetDisplayMode(int width, int height)
{
    sdl::State& s = sdl::Get();
    if (width <= 0 || height <= 0 || (!s.window && !s.headless))
        return false;
    s.screenWidth = width;
    s.screenHeight = height;
    return true;
}

PixelMasks FramePixelMasks()
{
    return PixelMasks();
}

void BuildGammaTable(const uint16_t* ramp, uint32_t* table)
{
    for (uint32_t p = 0; p < 65536; ++p) {
        const uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
        const uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
        table[p] =
            0xFF000000u | (uint32_t(ramp[r] >> 8) << 16) | (uint32_t(ramp[g] >> 8) << 8) | (ramp[b] >> 8);
    }
}

bool SetGammaRamp(const uint16_t* ramp)
{
    sdl::State& s = sdl::Get();
    if (!s.window && !s.headless)
        return false;
    bool identity = true;
    for (int i = 0; i < 256 && ramp; ++i)
        identity = identity && (ramp[i] >> 8) == i;
    s.gammaOn = ramp && !identity;
    if (s.gammaOn) {
        s.gammaTable.resize(65536);
        BuildGammaTable(ramp, s.gammaTable.data());
    }
    return true;
}

void ShowFatalMessage(const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
    const sdl::State& s = sdl::Get();
    if (s.window)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, s.window);
}

} // namespace platform
