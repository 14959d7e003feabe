#include "framework/Application.h"
#include "framework/NetworkService.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/TextureCache.h"
#include "framework/Timing.h"
#include "platform/DisplayModes.h"
#include "platform/Events.h"
#include "platform/Font.h"
#include "render/Renderer.h"

Application* gApplication = nullptr;
uint8_t gGameNotStarted = 1;
int32_t gScreenWidth = 0;
int32_t gScreenHeight = 0;

namespace {

// The speed index of a machine that does exactly this many rounds in 100 ms is 1,000 times
// (rounds / 3925); faster machines than any the index was made for are held at this ceiling so
// that nothing reading the index overflows.
constexpr int64_t kHighestSpeedIndex = 1000000;

constexpr int kTextNoWindow = 31017;
constexpr int kTextNoDesktop = 31018;

} // namespace

Application::Application()
{
    gRenderer = nullptr;
    gSoundManager = nullptr;
    lastFrameTime_ = TickCount();
    redrawQueue_.Initialize();
    redrawQueue_.DisownItems();
}

Application::~Application()
{
    DeleteAndNull(keyedObjects_);
    DeleteAndNull(client_);
    DeleteAndNull(rootPane_);
    if (gNetworkService.close)
        gNetworkService.close();
    closing_ = 1;
    // The renderer's fonts and cursor are pictures: they go while the texture cache still exists.
    ReleaseDisplay(true);
    DeleteDisplayLists();
    SetPictureRegistryClosing(true);
    DeleteTextureCache();
    SetPictureRegistryClosing(false);
    redrawQueue_.RemoveAll(false);
    DeleteAndNull(windowStack_);
    // After everything that could still play.
    DeleteAndNull(gSoundManager);
    DeleteAndNull(textFields_);
    DeleteAndNull(defaultButtons_);
    if (fontsMade_)
        platform::CloseFonts();
    if (windowMade_)
        platform::CloseDisplay();
    if (gApplication == this)
        gApplication = nullptr;
}

bool Application::CreateMainWindow(const platform::DisplayOptions& options)
{
    PString255 title;
    title.LoadResource(1);
    platform::DisplayOptions withTitle = options;
    withTitle.title = title.CString();
    if (!platform::OpenDisplay(withTitle)) {
        Beep();
        ReportNoWindow();
        return false;
    }
    windowMade_ = 1;
    screenWidth_ = platform::ScreenWidth();
    screenHeight_ = platform::ScreenHeight();
    gScreenWidth = screenWidth_;
    gScreenHeight = screenHeight_;
    frame_.Resize(screenWidth_, screenHeight_);
    // One frame per refresh of the screen, 60 a second where the machine does not say.
    const int refresh = platform::RefreshRate();
    const uint32_t hz = refresh > 0 ? static_cast<uint32_t>(refresh) : kDefaultRefreshRate;
    SetFrameInterval((1000 + hz - 1) / hz);
    platform::ShowSystemCursor(true);

    // The picture registry and the texture cache are made here once pictures exist.
    SeedRandomFromClock();
    keyedObjects_ = new ObjectList;
    keyedObjects_->Initialize();
    windowStack_ = new WindowStack;
    windowStack_->Initialize();
    textFields_ = new ObjectList;
    textFields_->Initialize();
    textFields_->DisownItems();
    defaultButtons_ = new ObjectList;
    defaultButtons_->Initialize();
    defaultButtons_->DisownItems();

    // With no root yet the pane takes the whole screen.
    rootPane_ = new Pane;
    rootPane_->Place(nullptr, 0, 0, 640, 480);
    rootPane_->SetTransparent(true);

    StartUp();
    FitRootToScreen();
    // The window system may end the program on its own (the display went away); the settings are
    // kept then as at an ordinary end.
    static bool endHookMade = false;
    if (!endHookMade)
        endHookMade = std::atexit(SaveAtAbruptEnd) == 0;
    return true;
}

void Application::ReportNoWindow()
{
    PString255 title;
    title.LoadResource(1);
    PString255 text;
    text.LoadResource(kTextNoWindow);
    std::string message = text.CString();
    if (platform::LastDisplayFailure() == platform::DisplayFailure::NoDesktop) {
        text.LoadResource(kTextNoDesktop);
        message += std::string(" ") + text.CString();
    } else if (const char* detail = platform::LastDisplayFailureDetail(); detail && detail[0]) {
        message += std::string(" (") + detail + ")";
    }
    platform::ShowFatalMessage(title.CString(), message.c_str());
}

void Application::SaveAtAbruptEnd()
{
    if (gApplication)
        gApplication->SaveBeforeAbruptEnd();
}

void Application::HandBackDisplaySettings()
{
    if (client_)
        client_->SetDisplaySettings(displaySettings_);
}

void Application::SaveBeforeAbruptEnd()
{
    if (!client_ || closing_)
        return;
    client_->SetDisplaySettings(displaySettings_);
    client_->SaveBeforeAbruptEnd();
}

int Application::StartUp()
{
    MeasureCpuSpeed();
    FindProgramFolder();
    RemoveStaleTemporaryFiles();
    // Without a sound device the manager stays silent and the game runs on.
    gSoundManager = new SoundManager(programFolder_.CString());
    gSoundManager->InitSound(cpuSpeed_);
    CreateFonts();
    return 0;
}

void Application::FitRootToScreen()
{
    if (rootPane_)
        rootPane_->SetBounds(Rect{0, 0, screenWidth_, screenHeight_});
    platform::WarpMouse(screenWidth_ / 2, screenHeight_ / 2);
    cursorX_ = screenWidth_ / 2;
    cursorY_ = screenHeight_ / 2;
}

void Application::Run(ApplicationClient* client)
{
    StartClient(client);
    MainLoop();
}

void Application::StartClient(ApplicationClient* client)
{
    if (client_ != client)
        DeleteAndNull(client_);
    client_ = client;
    displaySettings_[0] = 0;
    displaySettings_[1] = 0;
    if (client_) {
        client_->LoadPreferences();
        client_->GetDisplaySettings(displaySettings_);
    }
    drawing3D_ = 1;
    if (!SetUpDisplay())
        EndDisplayTest(true, true);
}

void Application::Quit()
{
    quitFlag_ = 1;
    if (client_)
        client_->SetDisplaySettings(displaySettings_);
}

void Application::Minimize()
{
    if (!quitFlag_ && client_)
        client_->OnDeactivate();
    platform::MinimizeWindow();
}

void Application::Beep()
{
    platform::Beep();
    // Before the sound manager is made (a window that cannot be opened) the count is all there is.
    if (gSoundManager)
        gSoundManager->PlaySound(kAlertSound, 0);
}

void Application::MeasureCpuSpeed()
{
    // A generator of its own: how many rounds fit in the time depends on the machine, and the
    // cosmetic stream after start-up must not.
    RandomStream r(1);
    float v = r.Float(10000.0f);
    const uint32_t start = TickCount();
    uint64_t rounds = 0;
    uint32_t elapsed = 0;
    do {
        volatile float x = v * 14.5384f;
        for (int pass = 0; pass < 3; ++pass) {
            x = (r.Unit() + x) / 12.277f;
            x = r.Unit() * x * 24.5384f;
            x = (r.Unit() + x) / 22.277f;
            x = r.Unit() * x * 34.5384f;
            x = (r.Unit() + x) / 32.277f;
            x = r.Unit() * x * 44.5384f;
            x = (r.Unit() + x) / 62.277f;
            if (pass < 2)
                x = r.Unit() * x * 14.5384f;
        }
        v = r.Unit() * x;
        ++rounds;
        elapsed = TickCount() - start;
    } while (elapsed < 100);
    cpuSpeed_ = SpeedIndex(rounds, elapsed);
}

int32_t Application::SpeedIndex(uint64_t rounds, uint32_t elapsedMs)
{
    if (elapsedMs == 0)
        elapsedMs = 1;
    const uint64_t perHundred = rounds * 100 / elapsedMs;
    const int64_t index =
        static_cast<int64_t>(std::min<uint64_t>(perHundred, uint64_t(1) << 40)) * 1000 / 3925;
    return static_cast<int32_t>(std::clamp<int64_t>(index, 1, kHighestSpeedIndex));
}

void Application::FindProgramFolder()
{
    if (!PathToPString(::ProgramFolder() / "", programFolder_))
        programFolder_.AssignCString("./");
}

bool Application::CreateFonts()
{
    PString255 folder(programFolder_);
    folder.AppendCString("Fonts");
    const bool ok = platform::OpenFonts(folder.CString());
    fontsMade_ = 1;
    return ok;
}

void Application::SetBusy(bool busy)
{
    if (!busy)
        busyLevel_ = 0;
    else if (busyLevel_ == 0)
        busyLevel_ = 1;
}

void Application::IncrementBusy()
{
    if (busyLevel_ < kMaxBusyLevel)
        ++busyLevel_;
}

void Application::DecrementBusy()
{
    if (busyLevel_ > 0)
        --busyLevel_;
}

void Application::PushWindow(Pane* pane)
{
    if (windowStack_ && pane)
        windowStack_->Append(pane);
}

Pane* Application::FrontWindow() const
{
    if (!windowStack_ || windowStack_->Count() == 0)
        return nullptr;
    return static_cast<Pane*>(windowStack_->GetAt(windowStack_->Count() - 1));
}

void Application::RemovePane(Pane* pane)
{
    if (windowStack_)
        windowStack_->Remove(pane, false);
    redrawQueue_.Remove(pane, false);
    if (trackingPane_ == pane)
        trackingPane_ = nullptr;
    // A field or button that goes without unregistering must not be reached afterwards.
    if (textFields_)
        textFields_->Remove(pane, false);
    if (defaultButtons_)
        defaultButtons_->Remove(pane, false);
    if (focusedField_ == pane)
        focusedField_ = nullptr;
    // Deleted with an ancestor, or directly, it must not be deleted again.
    if (deferredDeletes_)
        deferredDeletes_->Remove(pane, false);
}

bool Application::IsShiftDown() const
{
    return mainLoopRunning_ ? shiftDown_ != 0 : platform::IsShiftDown();
}

bool Application::IsControlDown() const
{
    return mainLoopRunning_ ? controlDown_ != 0 : platform::IsControlDown();
}

void Application::ShowCursor(bool show)
{
    if (drawing3D_ && gRenderer)
        gRenderer->ShowCursor(show);
    else
        ShowSystemCursor(show);
}

void Application::ShowSystemCursor(bool show)
{
    // The desktop keeps no display counter here: one call sets the wanted state.
    platform::ShowSystemCursor(show);
}

void* Application::AllocateLargestBlock(size_t& size)
{
    if (size == 0 || size > kLargestBlockCap)
        size = kLargestBlockCap;
    while (size > 0) {
        if (void* block = std::malloc(size))
            return block;
        size /= 2;
    }
    return nullptr;
}

void Application::FreeLargeBlock(void* block)
{
    std::free(block);
}
