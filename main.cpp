// The program entry. The game has no options of its own; the switches below exist for
// developers and tests only: --windowed (a window instead of the full screen), --headless
// (no window at all) and --frames N (quit after N frames).
#include <cstdlib>
#include <cstring>

#include "framework/PString.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/Surface.h"

namespace {

struct DevSwitches {
    bool windowed = false;
    bool headless = false;
    long frames = -1;
};

bool ParseSwitches(int argc, char** argv, DevSwitches& out)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windowed") == 0)
            out.windowed = true;
        else if (std::strcmp(argv[i], "--headless") == 0)
            out.headless = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            out.frames = std::strtol(argv[++i], nullptr, 10);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    DevSwitches switches;
    if (!ParseSwitches(argc, argv, switches))
        return 2;

    PString255 title;
    title.LoadResource(1);
    platform::DisplayOptions options;
    options.title = title.CString();
    options.windowed = switches.windowed;
    options.headless = switches.headless;
    if (!platform::OpenDisplay(options)) {
        platform::Beep();
        return 1;
    }

    platform::SurfaceBuffer frame(platform::ScreenWidth(), platform::ScreenHeight());
    long drawn = 0;
    bool running = true;
    while (running) {
        platform::Event event;
        while (platform::PollEvent(event))
            if (event.kind == platform::EventKind::CloseRequest)
                running = false;
        frame.Fill(platform::PackRgb565(56, 64, 40));
        platform::Present(frame.View());
        if (switches.frames >= 0 && ++drawn >= switches.frames)
            break;
        if (platform::WaitEvent(event, 50)) {
            if (event.kind == platform::EventKind::CloseRequest)
                running = false;
        }
    }
    platform::CloseDisplay();
    return 0;
}
