#include "GameFixture.h"

#include <chrono>
#include <iterator>

#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/TextPane.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "support/BmpWriter.h"

namespace {

struct TestPicture {
    uint32_t number;
    int width;
    int height;
};

// Backgrounds, the start picture, the opening window, the caption, three-frame button strips, alert buttons
// and the frame tiles.
constexpr TestPicture kTestPictures[] = {
    {11001, 800, 600}, {11002, 1024, 768}, {11003, 800, 600}, {11004, 800, 540}, {11211, 800, 26},
    {11212, 1024, 26}, {11200, 294, 150},  {11201, 294, 150}, {11204, 294, 150}, {11101, 100, 96},
    {2691, 100, 96},   {2692, 100, 96},    {2600, 16, 16},    {2601, 16, 16},    {2602, 16, 16},
    {2603, 16, 16},    {2604, 16, 16},     {2605, 16, 16},    {2606, 16, 16},    {2607, 16, 16},
};

// The pictures' files, made once for all the tests of the program.
const std::vector<std::vector<uint8_t>>& TestPictureFiles()
{
    static const std::vector<std::vector<uint8_t>> files = [] {
        std::vector<std::vector<uint8_t>> made;
        for (const TestPicture& p : kTestPictures) {
            const std::vector<uint32_t> pixels(size_t(p.width) * size_t(p.height), 0x406080);
            made.push_back(MakeBmp24(p.width, p.height, pixels));
        }
        return made;
    }();
    return files;
}

void MakeProgramFolder(const std::filesystem::path& folder, const std::filesystem::path& real)
{
    std::filesystem::create_directory_symlink(real / "Fonts", folder / "Fonts");
    // The shipped battles' folder is made with the rest, so that copying them in later leaves
    // the program folder as it stands.
    std::filesystem::create_directories(folder / "Scenarios");
    const std::filesystem::path pictures = folder / "Demo Data" / "BMP";
    std::filesystem::create_directories(pictures);
    for (size_t i = 0; i < std::size(kTestPictures); ++i)
        WriteWholeFile((pictures / (std::to_string(kTestPictures[i].number) + ".bmp")).string(),
                       TestPictureFiles()[i]);
    // The folders are finished: dated a minute back they read as settled at once, so that a
    // picture the test folder lacks is searched for once, as in a program folder installed long
    // ago, rather than at every ask for the first seconds of each test. A picture a test adds or
    // takes away later dates its folder anew.
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const std::filesystem::path& f : {folder, folder / "Demo Data", pictures})
        std::filesystem::last_write_time(f, settled);
}

} // namespace

void GameFixture::Open(int width, int height)
{
    platform::ClearEvents();
    platform::SetManualClock(false, 0);
    SetUserDataFolder(userDir_.Path());
    if (savedProgramFolder_.empty()) {
        savedProgramFolder_ = ProgramFolder();
        MakeProgramFolder(programDir_.Path(), savedProgramFolder_);
        SetProgramFolder(programDir_.Path());
    }
    gGameNotStarted = 1;
    gLeftButtonDown = 0;
    gRightButtonDown = 0;
    gHoverPane = nullptr;
    gApplication = new Application;
    platform::DisplayOptions options;
    options.headless = true;
    options.windowWidth = width;
    options.windowHeight = height;
    ASSERT_TRUE(gApplication->CreateMainWindow(options));
    // A test's steps come as fast as it makes them, each drawing what it has.
    gApplication->SetFramePacing(false);
    // After the speed test, which needs the real clock.
    platform::SetManualClock(true, 100000);
}

void GameFixture::TearDown()
{
    Shutdown();
    platform::ClearEvents();
    platform::SetManualClock(false, 0);
    SetUserDataFolder({});
    SetProgramFolder(savedProgramFolder_);
    gLeftButtonDown = 0;
    gRightButtonDown = 0;
}

Game& GameFixture::Start(Game* game)
{
    game_ = game ? game : new Game;
    app().StartClient(game_);
    // Without a saved mode the display test screen waits for its ACCEPT button.
    if (gGameNotStarted)
        app().EndDisplayTest(true, true);
    return *game_;
}

void GameFixture::Shutdown()
{
    if (!gApplication)
        return;
    Application* a = gApplication;
    DeleteAndNull(a);
    gApplication = nullptr;
    game_ = nullptr;
}

void GameFixture::Step(uint32_t ms)
{
    platform::AdvanceManualClock(ms);
    app().EventStep();
}

Game& GameFixture::StartToMainScreen()
{
    Game& game = Start();
    Step(10);
    Click(400, 300);
    Pump();
    Step(1);
    return game;
}

void GameFixture::Minimise()
{
    platform::Event hidden;
    hidden.kind = platform::EventKind::Deactivate;
    platform::InjectEvent(hidden);
    app().EventStep();
    EXPECT_FALSE(app().IsActive());
}

namespace {
void CollectTexts(const Pane* pane, std::vector<std::string>& out)
{
    for (int i = 0; i < pane->ChildCount(); ++i) {
        const Pane* child = pane->ChildAt(i);
        if (auto* text = dynamic_cast<const TextPane*>(child))
            out.emplace_back(text->Text().CString());
        CollectTexts(child, out);
    }
}
} // namespace

std::vector<std::string> TextsBelow(const Pane* pane)
{
    std::vector<std::string> texts;
    if (pane)
        CollectTexts(pane, texts);
    return texts;
}
