// The program entry. The game has no options of its own; the switches (dev/CommandLine.h) exist
// for developers and tests only.
#include "dev/CommandLine.h"
#include "dev/DevClient.h"
#include "dev/PaneDemo.h"
#include "framework/Application.h"
#include "platform/Display.h"
#include "platform/EndSignals.h"
#include "shell/Game.h"

int main(int argc, char** argv)
{
    DevSwitches switches;
    if (!ParseDevSwitches(argc, argv, switches)) {
        PrintUsage(stderr);
        return 2;
    }
    if (switches.help) {
        PrintUsage(stdout);
        return 0;
    }
    platform::CatchEndSignals();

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
