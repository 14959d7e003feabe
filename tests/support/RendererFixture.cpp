#include "support/RendererFixture.h"

#include "framework/Folders.h"

void RendererFixture::SetUp()
{
    AppFixture::SetUp();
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
