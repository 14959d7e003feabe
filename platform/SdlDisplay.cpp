#include "platform/Device3D.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/FrameScale.h"
#include "platform/SdlState.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace sdl {

State& Get()
{
    static State state;
    return state;
}

namespace {

bool HasEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0];
}

// Whether a video driver can show a window to a person here. The drivers that draw into memory
// would run the game unseen; Wayland's library complains on the terminal when it has no runtime
// folder to look for a desktop in, and then finds none.
bool IsUsableVideoDriver(const char* name)
{
    if (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
        std::strcmp(name, "evdev") == 0)
        return false;
    if (std::strcmp(name, "x11") == 0)
        return HasEnvironment("DISPLAY");
    if (std::strcmp(name, "wayland") == 0)
        return HasEnvironment("XDG_RUNTIME_DIR");
    return true;
}

bool StartVideo()
{
    // A driver the user named is taken as named.
    if (HasEnvironment("SDL_VIDEODRIVER"))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || !IsUsableVideoDriver(name))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    return false;
}

} // namespace

bool EnsureStarted(bool video)
{
    State& s = Get();
    if (!s.sdlStarted) {
        // The game hears the system's requests to end through its own handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            return false;
        s.sdlStarted = true;
    }
    if (video && !SDL_WasInit(SDL_INIT_VIDEO))
        return StartVideo();
    return true;
}

void FrameArea(int& x, int& y, int& w, int& h)
{
    State& s = Get();
    int ww = s.screenWidth, wh = s.screenHeight;
    if (s.window)
        SDL_GetWindowSize(s.window, &ww, &wh);
    x = y = 0;
    w = ww;
    h = wh;
    if (ww <= 0 || wh <= 0 || s.screenWidth <= 0 || s.screenHeight <= 0)
        return;
    if (static_cast<long long>(ww) * s.screenHeight > static_cast<long long>(wh) * s.screenWidth) {
        w = static_cast<int>(static_cast<long long>(wh) * s.screenWidth / s.screenHeight);
        x = (ww - w) / 2;
    } else {
        h = static_cast<int>(static_cast<long long>(ww) * s.screenHeight / s.screenWidth);
        y = (wh - h) / 2;
    }
}

void WindowToFrame(int wx, int wy, int& fx, int& fy)
{
    State& s = Get();
    fx = wx;
    fy = wy;
    if (!s.window)
        return;
    int ax, ay, aw, ah;
    FrameArea(ax, ay, aw, ah);
    if (aw > 0 && ah > 0) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(s.window, &ww, &wh);
        fx = FrameCoordinate(wx, ww, ax, aw, s.screenWidth);
        fy = FrameCoordinate(wy, wh, ay, ah, s.screenHeight);
    }
}

namespace {

// The enlarged copy of the frame, remade when the size it needs changes; null when the renderer
// cannot draw into a texture.
SDL_Texture* EnlargedTexture(int width, int height)
{
    State& s = Get();
    if (s.enlarged && s.enlargedWidth == width && s.enlargedHeight == height)
        return s.enlarged;
    if (s.enlarged)
        SDL_DestroyTexture(s.enlarged);
    s.enlarged = nullptr;
    s.enlargedWidth = s.enlargedHeight = 0;
    if (!SDL_RenderTargetSupported(s.renderer))
        return nullptr;
    s.enlarged =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!s.enlarged)
        return nullptr;
    SDL_SetTextureScaleMode(s.enlarged, SDL_ScaleModeLinear);
    s.enlargedWidth = width;
    s.enlargedHeight = height;
    return s.enlarged;
}

} // namespace

void CopyFrameTo(const SDL_Rect& area, int frameWidth, int frameHeight)
{
    State& s = Get();
    const int factor = WholeEnlargement(frameWidth, frameHeight, area.w, area.h);
    const bool exact = area.w == frameWidth * factor && area.h == frameHeight * factor;
    if (exact || factor == 1) {
        // A whole-number fit needs no smoothing; a frame shown smaller than itself is only shrunk.
        SDL_SetTextureScaleMode(s.texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderCopy(s.renderer, s.texture, nullptr, &area);
        return;
    }
    SDL_Texture* enlarged = EnlargedTexture(frameWidth * factor, frameHeight * factor);
    if (!enlarged || SDL_SetRenderTarget(s.renderer, enlarged) != 0) {
        SDL_SetRenderTarget(s.renderer, nullptr);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
        SDL_RenderCopy(s.renderer, s.texture, nullptr, &area);
        return;
    }
    SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeNearest);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_SetRenderTarget(s.renderer, nullptr);
    SDL_RenderCopy(s.renderer, enlarged, nullptr, &area);
}

} // namespace sdl

bool HasDesktop()
{
    return sdl::HasEnvironment("DISPLAY") || sdl::HasEnvironment("WAYLAND_DISPLAY") ||
           sdl::HasEnvironment("SDL_VIDEODRIVER");
}

DisplayFailure LastDisplayFailure()
{
    return sdl::Get().failure;
}

const char* LastDisplayFailureDetail()
{
    return SDL_GetError();
}

bool OpenDisplay(const DisplayOptions& options)
{
    sdl::State& s = sdl::Get();
    CloseDisplay();
    s.failure = DisplayFailure::None;
    s.headless = options.headless;
    if (options.headless) {
        if (!sdl::EnsureStarted(false))
            return false;
        s.screenWidth = s.desktopWidth = options.windowWidth;
        s.screenHeight = s.desktopHeight = options.windowHeight;
        return true;
    }
    if (!sdl::EnsureStarted(true)) {
        s.failure = HasDesktop() ? DisplayFailure::WindowRefused : DisplayFailure::NoDesktop;
        return false;
    }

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
    s.window =
        SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!s.window) {
        s.failure = DisplayFailure::WindowRefused;
        return false;
    }
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
    if (!s.renderer)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        CloseDisplay();
        s.failure = DisplayFailure::WindowRefused;
        return false;
    }
    s.screenWidth = s.desktopWidth = width;
    s.screenHeight = s.desktopHeight = height;
    SDL_StartTextInput();
    return true;
}

void CloseDisplay()
{
    sdl::State& s = sdl::Get();
    if (s.enlarged)
        SDL_DestroyTexture(s.enlarged);
    if (s.texture)
        SDL_DestroyTexture(s.texture);
    if (s.renderer)
        SDL_DestroyRenderer(s.renderer);
    if (s.window)
        SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.enlarged = nullptr;
    s.enlargedWidth = s.enlargedHeight = 0;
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

int RefreshRate()
{
    const sdl::State& s = sdl::Get();
    if (!s.window)
        return 0;
    const int index = SDL_GetWindowDisplayIndex(s.window);
    SDL_DisplayMode mode;
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void Present(const Surface565& frame)
{
    FinishAllDrawing();
    sdl::State& s = sdl::Get();
    if (!s.renderer || !frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    const Uint32 format = s.gammaOn ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB565;
    if (!s.texture || s.textureWidth != frame.width || s.textureHeight != frame.height ||
        s.textureFormat != format) {
        if (s.texture)
            SDL_DestroyTexture(s.texture);
        s.texture =
            SDL_CreateTexture(s.renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!s.texture)
            return;
        s.textureWidth = frame.width;
        s.textureHeight = frame.height;
        s.textureFormat = format;
    }
    if (s.gammaOn) {
        s.gammaScratch.resize(static_cast<size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y) {
            const uint16_t* from = frame.Row(y);
            uint32_t* to = s.gammaScratch.data() + static_cast<size_t>(y) * frame.width;
            for (int x = 0; x < frame.width; ++x)
                to[x] = s.gammaTable[from[x]];
        }
        SDL_UpdateTexture(s.texture, nullptr, s.gammaScratch.data(), frame.width * 4);
    } else {
        SDL_UpdateTexture(s.texture, nullptr, frame.pixels, frame.pitch * static_cast<int>(sizeof(uint16_t)));
    }
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_Rect area;
    sdl::FrameArea(area.x, area.y, area.w, area.h);
    sdl::CopyFrameTo(area, frame.width, frame.height);
    SDL_RenderPresent(s.renderer);
}

void ShowSystemCursor(bool show)
{
    if (sdl::Get().window)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WarpMouse(int x, int y)
{
    sdl::State& s = sdl::Get();
    if (!s.window || s.screenWidth <= 0 || s.screenHeight <= 0)
        return;
    int ax, ay, aw, ah;
    sdl::FrameArea(ax, ay, aw, ah);
    SDL_WarpMouseInWindow(s.window, ax + x * aw / s.screenWidth, ay + y * ah / s.screenHeight);
}

void MinimizeWindow()
{
    if (sdl::Get().window)
        SDL_MinimizeWindow(sdl::Get().window);
}

} // namespace platform
