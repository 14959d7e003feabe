#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/SdlState.h"

namespace platform {
namespace sdl {

State& Get()
{
    static State state;
    return state;
}

bool EnsureStarted(bool video)
{
    State& s = Get();
    if (!s.sdlStarted) {
        if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            return false;
        s.sdlStarted = true;
    }
    if (video && !SDL_WasInit(SDL_INIT_VIDEO))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return true;
}

void WindowToFrame(int wx, int wy, int& fx, int& fy)
{
    State& s = Get();
    fx = wx;
    fy = wy;
    if (!s.window)
        return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    if (ww > 0 && wh > 0) {
        fx = static_cast<int>(static_cast<long long>(wx) * s.screenWidth / ww);
        fy = static_cast<int>(static_cast<long long>(wy) * s.screenHeight / wh);
    }
}

} // namespace sdl

bool OpenDisplay(const DisplayOptions& options)
{
    sdl::State& s = sdl::Get();
    CloseDisplay();
    s.headless = options.headless;
    if (options.headless) {
        if (!sdl::EnsureStarted(false))
            return false;
        s.screenWidth = options.windowWidth;
        s.screenHeight = options.windowHeight;
        return true;
    }
    if (!sdl::EnsureStarted(true))
        return false;

    Uint32 flags = SDL_WINDOW_SHOWN;
    int width = options.windowWidth;
    int height = options.windowHeight;
    if (!options.windowed) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        }
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Only minimising makes the game inactive; a full-screen window that loses the focus to another
    // screen or program stays up and keeps running.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    s.window = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
    if (!s.window)
        return false;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
    if (!s.renderer)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        CloseDisplay();
        return false;
    }
    s.screenWidth = width;
    s.screenHeight = height;
    SDL_StartTextInput();
    return true;
}

void CloseDisplay()
{
    sdl::State& s = sdl::Get();
    if (s.texture)
        SDL_DestroyTexture(s.texture);
    if (s.renderer)
        SDL_DestroyRenderer(s.renderer);
    if (s.window)
        SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    s.textureWidth = s.textureHeight = 0;
}

bool IsDisplayOpen()
{
    const sdl::State& s = sdl::Get();
    return s.window != nullptr || (s.headless && s.sdlStarted);
}

bool IsHeadless()
{
    return sdl::Get().headless;
}

int ScreenWidth()
{
    return sdl::Get().screenWidth;
}

int ScreenHeight()
{
    return sdl::Get().screenHeight;
}

void Present(const Surface565& frame)
{
    sdl::State& s = sdl::Get();
    if (!s.renderer || !frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    if (!s.texture || s.textureWidth != frame.width || s.textureHeight != frame.height) {
        if (s.texture)
            SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                      frame.width, frame.height);
        if (!s.texture)
            return;
        s.textureWidth = frame.width;
        s.textureHeight = frame.height;
    }
    SDL_UpdateTexture(s.texture, nullptr, frame.pixels, frame.pitch * static_cast<int>(sizeof(uint16_t)));
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
}

void ShowSystemCursor(bool show)
{
    if (sdl::Get().window)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WarpMouse(int x, int y)
{
    SetMousePosition(x, y);
    sdl::State& s = sdl::Get();
    if (!s.window)
        return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    if (s.screenWidth > 0 && s.screenHeight > 0)
        SDL_WarpMouseInWindow(s.window, x * ww / s.screenWidth, y * wh / s.screenHeight);
}

void MinimizeWindow()
{
    if (sdl::Get().window)
        SDL_MinimizeWindow(sdl::Get().window);
}

} // namespace platform
