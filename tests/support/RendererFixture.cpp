#include "support/RendererFixture.h"

#include "framework/Folders.h"
#include "platform/Clock.h"

void RendererFixture::SetUp()
{
    AppFixture::SetUp();
    // After the speed test, which needs the real clock. Whatever is timed from the clock or the
    // frame's time stamp (tree sway, figure poses, falling snow) then draws the same on every
    // run, so pictures compare byte for byte.
    platform::SetManualClock(true, kClockStart);
    app().SetFrameTimeStamp(kClockStart);
    savedFolder_ = ProgramFolder();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
    ASSERT_TRUE(app().StartRenderer());
    app().SetDrawing3D(true);
    gRenderer->SetViewport(0, 0, app().ScreenWidth(), app().ScreenHeight());
}

void RendererFixture::TearDown()
{
    AppFixture::TearDown();
    SetProgramFolder(savedFolder_);
    platform::SetManualClock(false, 0);
}

uint16_t RendererFixture::PixelAt(int x, int y)
{
    device().Flush();
    return app().Frame().Row(y)[x];
}

void RendererFixture::ClearFrame(uint16_t pixel)
{
    device().ClearColor({0, 0, app().ScreenWidth(), app().ScreenHeight()}, pixel);
}
