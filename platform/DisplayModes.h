#pragma once
#include <cstdint>

namespace platform {

// A display mode as the machine offers it to the game.
struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // Hz; 0 for the default
};

// The colour masks of the frame's 16-bit pixels.
struct PixelMasks {
    uint32_t red = 0xF800;
    uint32_t green = 0x07E0;
    uint32_t blue = 0x001F;
};

// The size of the screen the game's window covers: the largest frame it can show unscaled.
void GetDesktopSize(int& width, int& height);

// The modes the game can take: the 16-bit 4:3 sizes that fit the desktop, each shown scaled into the
// full-screen window with borders. Writes at most capacity; returns how many, or -1 when the display
// cannot be asked.
int ListDisplayModes(DisplayModeInfo* out, int capacity);

// Makes the frame width x height pixels; it is shown scaled into the window with borders.
bool SetDisplayMode(int width, int height);

PixelMasks FramePixelMasks();

// The gamma ramp applied to every frame shown: 256 levels, 0..65535, the same for red, green and blue.
// False when there is no display to apply it to.
bool SetGammaRamp(const uint16_t* ramp);

// The 32-bit colour (red in bits 16-23) of each 565 pixel through the ramp.
void BuildGammaTable(const uint16_t* ramp, uint32_t* table65536);

// Tells the user why the program must end: a message box where there is a screen, and the error
// stream in any case.
void ShowFatalMessage(const char* title, const char* text);

} // namespace platform
