#include "support/AppFixture.h"

#include "framework/Folders.h"
#include "framework/Random.h"
#include "framework/TextureCache.h"
#include "support/PngWriter.h"

void AppFixture::SetUp()
{
    platform::ClearEvents();
    gGameNotStarted = 1;
    gLeftButtonDown = 0;
    gRightButtonDown = 0;
    gDisplayChangeRequest = 0;
    gHoverPane = nullptr;
    gApplication = new Application;
    platform::DisplayOptions options;
    options.headless = true;
    options.windowWidth = 800;
    options.windowHeight = 600;
    ASSERT_TRUE(gApplication->CreateMainWindow(options));
    // The window seeds the generator from the clock, as the program does; a test starts from the
    // same draws in every run, whatever ran before it, so what it makes (a squad's arms, a
    // picture) is the same each time.
    SeedRandom(kTestSeed);
    gPresentationRandom.Seed(kTestSeed);
    // A test's steps come as fast as it makes them, each drawing what it has.
    gApplication->SetFramePacing(false);
}

void AppFixture::TearDown()
{
    Application* a = gApplication;
    DeleteAndNull(a);
    gApplication = nullptr;
    platform::ClearEvents();
    gLeftButtonDown = 0;
    gRightButtonDown = 0;
}

void AppFixture::StartWith(ApplicationClient* client)
{
    app().StartClient(client);
    // A first start puts up the display test screen; answer it as the user would.
    if (app().IsDisplayTestRunning())
        app().EndDisplayTest(true, true);
}

Pane* AppFixture::MakePane(Pane* parent, int x, int y, int w, int h)
{
    auto* pane = new Pane;
    pane->Place(parent, x, y, w, h);
    return pane;
}

void PictureAppFixture::SetUp()
{
    AppFixture::SetUp();
    StartWith(client_ = new RecordingClient);
    savedFolder_ = ProgramFolder();
    SetProgramFolder(KESTRIN_PROGRAM_DIR);
}

void PictureAppFixture::TearDown()
{
    AppFixture::TearDown();
    DeleteTextureCache();
    SetProgramFolder(savedFolder_);
}

bool PictureAppFixture::SaveFrame(const std::string& name)
{
    const platform::Surface565& frame = app().Frame();
    return WritePng565(name, frame.pixels, frame.width, frame.height, frame.pitch);
}
