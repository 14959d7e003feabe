#pragma once
// The headless 3-D display the drawing benchmarks measure on.
#include <filesystem>

#include "framework/Application.h"
#include "framework/Folders.h"
#include "platform/Display.h"

// Makes gApplication with an unseen window of w x h and starts its renderer on the 3-D display;
// false when the machine cannot.
inline bool StartHeadless3D(int w, int h)
{
    gApplication = new Application;
    platform::DisplayOptions options;
    options.headless = true;
    options.windowWidth = w;
    options.windowHeight = h;
    if (!gApplication->CreateMainWindow(options) || !gApplication->StartRenderer())
        return false;
    gApplication->SetDrawing3D(true);
    return true;
}

// The generated pictures lie beside the build's programs, one folder up from the benchmarks'.
inline void UseBuildProgramFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        SetProgramFolder(self.parent_path().parent_path());
}

// The display a battle-drawing benchmark measures on: the build's pictures and a headless 3-D
// display of w x h whose frames run at 60 a second.
inline bool StartBattleBenchDisplay(int w, int h)
{
    UseBuildProgramFolder();
    if (!StartHeadless3D(w, h))
        return false;
    gApplication->SetFramesPerSecond(60.0f);
    gApplication->SetFrameDelta(16);
    return true;
}
