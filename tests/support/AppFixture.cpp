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

void AppFixture::Pump(int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i) {
        platform::Event e;
        if (!platform::PollEvent(e)) {
            app().EventStep();
            return;
        }
        platform::PutBackEvent(e);
        app().EventStep();
    }
}

Pane* AppFixture::MakePane(Pane* parent, int x, int y, int w, int h)
{
    auto* pane = new Pane;
    pane->Place(parent, x, y, w, h);
    return pane;
}

namespace {
platform::Event Mouse(platform::EventKind kind, int x, int y, bool right)
{
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = right ? platform::MouseButton::Right : platform::MouseButton::Left;
    return e;
}
} // namespace

void AppFixture::Press(int x, int y, bool right)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseDown, x, y, right));
}

void AppFixture::Release(int x, int y, bool right)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseUp, x, y, right));
}

void AppFixture::Click(int x, int y, bool right, bool shift)
{
    platform::Event down = Mouse(platform::EventKind::MouseDown, x, y, right);
    down.shift = shift;
    platform::InjectEvent(down);
    Release(x, y, right);
}

void AppFixture::Move(int x, int y)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseMove, x, y, false));
}

void AppFixture::Type(uint8_t c, bool keypad, bool alt)
{
    platform::Event e;
    e.kind = platform::EventKind::Char;
    e.character = c;
    e.keypad = keypad;
    e.alt = alt;
    platform::InjectEvent(e);
}

void AppFixture::Arrow(platform::Key key)
{
    platform::Event e;
    e.kind = platform::EventKind::KeyDown;
    e.key = key;
    platform::InjectEvent(e);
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
