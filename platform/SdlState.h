#pragma once
// Private to the platform layer: the SDL objects shared by its files.
#include <SDL.h>

#include "platform/Display.h"

#include <cstdint>
#include <vector>

namespace platform::sdl {

struct State {
    bool sdlStarted = false;
    bool headless = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // The frame blown up by a whole number, from which one smooth step fills the window.
    SDL_Texture* enlarged = nullptr;
    int enlargedWidth = 0;
    int enlargedHeight = 0;
    int screenWidth = 800; // the frame's size: what the game believes the screen to be
    int screenHeight = 600;
    int desktopWidth = 800; // the size the window had when it opened: the largest frame offered
    int desktopHeight = 600;
    Uint32 textureFormat = 0;
    // Presenting through a gamma ramp: a table from each 565 pixel to its 32-bit colour.
    bool gammaOn = false;
    DisplayFailure failure = DisplayFailure::None;
    std::vector<uint32_t> gammaTable;
    std::vector<uint32_t> gammaScratch;
};

// Where the frame lands in the window: scaled to fit, centred, with borders on the other axis.
void FrameArea(int& x, int& y, int& w, int& h);

// Draws the frame's texture into that area: blown up by a whole number without smoothing, then
// taken to the area's size in one smooth step.
void CopyFrameTo(const SDL_Rect& area, int frameWidth, int frameHeight);

State& Get();

// Starts the SDL subsystems the layer needs once; safe to call again.
bool EnsureStarted(bool video);

// Window coordinates to frame coordinates.
void WindowToFrame(int wx, int wy, int& fx, int& fy);

// A Unicode code point as a Windows-1252 byte; 0 when that character set has none.
unsigned char CodePointToWindows1252(unsigned int cp);

// A Windows-1252 byte as a Unicode code point; the five unassigned bytes give '?'.
unsigned int Windows1252ToCodePoint(unsigned char c);

} // namespace platform::sdl
