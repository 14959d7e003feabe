// The program entry. The game has no options of its own; the switches below exist for
// developers and tests only: --windowed (a window instead of the full screen), --headless
// (no window at all), --frames N (the application alone, quitting after N frames) and --demo (a
// pane tree to look at).
#include <cstdlib>
#include <cstring>

#include "dev/DevClient.h"
#include "dev/PaneDemo.h"
#include "framework/Application.h"
#include "platform/Display.h"
#include "shell/Game.h"

namespace {

struct DevSwitches {
    bool windowed = false;
    bool headless = false;
    bool demo = false;
    long frames = -1;
};

bool ParseSwitches(int argc, char** argv, DevSwitches& out)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windowed") == 0)
            out.windowed = true;
        else if (std::strcmp(argv[i], "--headless") == 0)
            out.headless = true;
        else if (std::strcmp(argv[i], "--demo") == 0)
            out.demo = true;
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

    gApplication = new Application;
    platform::DisplayOptions options;
    options.windowed = switches.windowed;
    options.headless = switches.headless;
    const bool ok = gApplication->CreateMainWindow(options);
    if (ok) {
        if (switches.demo)
            gApplication->Run(new PaneDemoClient(switches.frames));
        else if (switches.frames >= 0)
            gApplication->Run(new DevClient(switches.frames));
        else
            CreateGameAndRun();
    }
    Application* app = gApplication;
    DeleteAndNull(app);
    gApplication = nullptr;
    return ok ? 0 : 1;
}
