#pragma once
// The headless 3-D display the drawing benchmarks measure on.
#include "framework/Application.h"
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
