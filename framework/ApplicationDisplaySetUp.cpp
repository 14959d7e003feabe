// Display set-up: the modes the machine offers, the choice among them (saved or confirmed on the test
// screen), the 3-D device and its surfaces, the 2-D display, pixel format and gamma.
#include <cstdlib>

#include "framework/Application.h"
#include "framework/DisplayChoice.h"
#include "framework/ModeTestScreen.h"
#include "framework/Pane.h"
#include "framework/TextureCache.h"
#include "platform/Device3D.h"
#include "platform/DisplayModes.h"
#include "render/Renderer.h"

uint16_t gPixelBlack = 0;
uint16_t gPixelWhite = 0xFFFF;

namespace {

constexpr int kTextNoButtonSeen = 31001;
constexpr int kTextNo3D = 31002;
constexpr int kTextNoGraphics = 31003;
constexpr int kTextScreenTooSmall = 31016;
constexpr int kTextDisplayName = 31014;
constexpr int kTextDeviceName = 31015;

constexpr int kMaxModes = 32;

} // namespace

bool Application::EnumerateDisplays()
{
    platform::DisplayModeInfo modes[kMaxModes];
    const int count = platform::ListDisplayModes(modes, kMaxModes);
    if (count < 0)
        return false;
    int desktopWidth = 0, desktopHeight = 0;
    platform::GetDesktopSize(desktopWidth, desktopHeight);
    gScreenWidth = desktopWidth;
    gScreenHeight = desktopHeight;

    // One display device, the primary, with the one 3-D device: our rasterizer, which reports itself
    // as hardware since its fixed capabilities decide how the renderer draws.
    const platform::DeviceCaps caps = platform::Device3D::Caps();
    auto* display = new DisplayDevice;
    display->noGuid = 1;
    display->driverName.LoadResource(kTextDisplayName);
    display->driverDescription.LoadResource(kTextDisplayName);
    display->nonDisplay = 0;
    display->has3D = 1;
    display->videoMemoryKb = static_cast<int32_t>(caps.videoMemoryBytes / 1024);
    auto* device = new Direct3DDevice;
    device->noGuid = 1;
    device->name.LoadResource(kTextDeviceName);
    device->description.LoadResource(kTextDeviceName);
    device->hardware = caps.hardware ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const platform::DisplayModeInfo& m = modes[i];
        if (IsDisplayModeUsable(m.bitsPerPixel, m.width, m.height, gScreenWidth, gScreenHeight,
                                !device->hardware))
            device->modes.Append(new DisplayMode(m.width, m.height, m.refreshRate));
    }
    display->devices.Append(device);
    displayDevices_->Append(display);
    return true;
}

void Application::DeleteDisplayLists()
{
    DeleteAndNull(displayChoices_);
    DeleteAndNull(displayDevices_);
}

bool Application::SetUpDisplay()
{
    drawing3D_ = 1;
    // Set once the player has skipped a mode: when none is left then, every mode offered was
    // passed over by the player rather than failing, and the message says so.
    bool skipped = false;
    if (!displayDevices_) {
        displayDevices_ = new ObjectList;
        displayDevices_->Initialize();
        displayChoices_ = new ObjectList;
        displayChoices_->Initialize();
        if (!EnumerateDisplays())
            FatalError(0);
        BuildDisplayChoices(*displayDevices_, *displayChoices_);
        // A screen too small for any mode the game's screens are laid out for ends the program
        // here, with the main screen's own message, rather than after a mode test, a start picture
        // and a main screen that could only refuse it. The message comes in a window of the
        // system's where there is a display, and on the terminal always.
        if (displayChoices_->Count() == 0 &&
            (gScreenWidth < kMinimumModeWidth || gScreenHeight < kMinimumModeHeight))
            FatalError(kFatalScreenTooSmall);

        // A saved mode that still exists goes first and is taken without a test.
        uint8_t* record = displaySettings_;
        if (record[DisplayRecord::k3DAccepted]) {
            record[DisplayRecord::k3DAccepted] = 0;
            for (int i = 0; i < displayChoices_->Count(); ++i) {
                auto* choice = static_cast<DisplayChoice*>(displayChoices_->GetAt(i));
                if (DisplayChoiceMatchesRecord(*choice, record)) {
                    displayChoices_->RemoveAt(i, false);
                    displayChoices_->InsertAt(choice, 0);
                    record[DisplayRecord::k3DAccepted] = 1;
                    break;
                }
            }
        }
    } else {
        // The user skipped the mode under test: on to the next choice.
        ReleaseDisplay(false);
        skipped = true;
    }

    for (;;) {
        if (displayChoices_->Count() == 0)
            FatalError(skipped ? 1 : 2);
        auto* choice = static_cast<DisplayChoice*>(displayChoices_->GetAt(0));
        displayChoices_->RemoveAt(0, false);
        softwareCursor_ = choice->display->nonDisplay;
        hardwareDevice_ = choice->device->hardware;
        if (!SetUp3DDisplay(choice)) {
            ReleaseDisplay(false);
            delete choice;
            continue;
        }
        if (!displaySettings_[DisplayRecord::k3DAccepted]) {
            StoreDisplayChoice(*choice, displaySettings_);
            ModeTestScreen(true, !choice->device->hardware, &choice->display->driverDescription,
                           choice->mode->width, choice->mode->height, choice->mode->refreshRate);
            delete choice;
            return true;
        }
        delete choice;
        DeleteDisplayLists();
        return false;
    }
}

bool Application::SetUp3DDisplay(DisplayChoice* choice)
{
    const int32_t width = choice->mode->width, height = choice->mode->height;
    if (!platform::SetDisplayMode(width, height))
        return false;
    screenWidth_ = width;
    screenHeight_ = height;
    frame_.Resize(width, height);
    FitRootToScreen();
    depthBuffer_.Resize(width, height);
    if (!device3D_)
        device3D_ = new platform::Device3D;
    const platform::Surface565& depth = depthBuffer_.View();
    const platform::DepthTarget depthTarget{depth.pixels, depth.width, depth.height, depth.pitch};
    if (!device3D_->SetTargets(platform::ColorTarget::Of(frame_.View()), &depthTarget))
        return false;
    SetGamma(gamma_, 1.0f);
    ReadPixelFormat();
    // The renderer's set-up gives the device its default states.
    DeleteAndNull(gRenderer);
    gRenderer = new Renderer;
    if (!gRenderer->SetUp()) {
        DeleteAndNull(gRenderer);
        return false;
    }
    return true;
}

bool Application::SetUp2DDisplay()
{
    drawing3D_ = 0;
    uint8_t* record = displaySettings_;
    int32_t width = 0, height = 0;
    if (!twoDDisplayMade_) {
        if (!platform::IsDisplayOpen())
            FatalError(0);
        twoDDisplayMade_ = 1;
        if (record[DisplayRecord::k2DAccepted]) {
            width = DisplayRecord::GetInt(record, DisplayRecord::k2DWidth);
            height = DisplayRecord::GetInt(record, DisplayRecord::k2DHeight);
        }
        // A stored size that no longer fits the desktop, or that the screens refuse, is tested anew.
        int32_t desktopWidth = 0, desktopHeight = 0;
        platform::GetDesktopSize(desktopWidth, desktopHeight);
        if (width < kMinimumModeWidth || height < kMinimumModeHeight || width > desktopWidth ||
            height > desktopHeight) {
            record[DisplayRecord::k2DAccepted] = 0;
            width = desktopWidth;
            height = desktopHeight;
            DisplayRecord::SetInt(record, DisplayRecord::k2DWidth, width);
            DisplayRecord::SetInt(record, DisplayRecord::k2DHeight, height);
        }
    } else {
        // The user skipped this size: one step smaller, and none left below the smallest the
        // screens are laid out for.
        if (screenWidth_ > 1024) {
            width = 1024;
            height = 768;
        } else if (screenWidth_ > kMinimumModeWidth) {
            width = kMinimumModeWidth;
            height = kMinimumModeHeight;
        } else {
            FatalError(1);
        }
        record[DisplayRecord::k2DAccepted] = 0;
    }
    if (!platform::SetDisplayMode(width, height))
        FatalError(0);
    screenWidth_ = width;
    screenHeight_ = height;
    frame_.Resize(width, height);
    FitRootToScreen();
    ReadPixelFormat();
    SetGamma(gamma_, 1.0f);
    if (record[DisplayRecord::k2DAccepted])
        return false;
    twoDTestUp_ = 1;
    ModeTestScreen(false, false, nullptr, width, height, 0);
    return true;
}

void Application::EndDisplayTest(bool accept, bool threeD)
{
    if (gGameNotStarted)
        RefreshScreen(true);
    if (!accept) {
        if (threeD) {
            if (!SetUpDisplay())
                EndDisplayTest(true, true);
        } else if (!SetUp2DDisplay()) {
            EndDisplayTest(true, false);
        }
        return;
    }
    bool testUp = false;
    if (threeD) {
        displaySettings_[DisplayRecord::k3DAccepted] = 1;
        if (softwareCursor_ && gGameNotStarted) {
            // A 3-D-only device draws the battle; the screen shows everything else in 2-D.
            ReleaseDisplay(true);
            testUp = SetUp2DDisplay();
        }
    } else {
        displaySettings_[DisplayRecord::k2DAccepted] = 1;
        twoDTestUp_ = 0;
    }
    if (testUp)
        return;
    drawing3D_ = 0;
    FitRootToScreen();
    DeleteDisplayLists();
    if (gGameNotStarted) {
        gGameNotStarted = 0;
        if (client_)
            client_->OnDisplayReady();
        if (gRenderer)
            gRenderer->ReportVideoMemory();
    }
}

void Application::SetDisplay3D(bool on)
{
    if ((drawing3D_ != 0) == on)
        return;
    drawing3D_ = on ? 1 : 0;
    if (!on) {
        // The plain display draws only what asks to be drawn: it starts empty, so that nothing
        // the 3-D frames left (a panel now hidden, the scene) shows around the windows, and
        // everything still up is drawn anew on it.
        frame_.Fill(0);
        if (rootPane_)
            rootPane_->Invalidate();
    }
    if (!softwareCursor_)
        return;
    // Only a 3-D-only device beside the display needs the display rebuilt.
    GetTextureCache().ReleaseAll();
    if (on) {
        ReleaseDisplay(true);
        SetUpDisplay();
        drawing3D_ = 1;
        if (gRenderer)
            gRenderer->ReportVideoMemory();
    } else {
        DeleteAndNull(gRenderer);
        ReleaseDisplay(true);
        SetUp2DDisplay();
        ShowSystemCursor(true);
    }
    FitRootToScreen();
    GetTextureCache().ReloadAll();
}

void Application::ReleaseDisplay(bool)
{
    DeleteAndNull(gRenderer);
    delete device3D_;
    device3D_ = nullptr;
    depthBuffer_.Resize(0, 0);
}

void Application::SetDefaultRenderStates()
{
    if (!device3D_)
        return;
    platform::RenderState state;
    state.depthTest = true;
    state.depthCompare = platform::DepthCompare::LessEqual;
    state.depthWrite = true;
    state.shadeMode = platform::ShadeMode::Flat;
    state.magFilter = hardwareDevice_ ? platform::TextureFilter::Bilinear : platform::TextureFilter::Point;
    state.minFilter = platform::TextureFilter::Point;
    state.blend = hardwareDevice_ != 0;
    // No dithering to turn on, even for a hardware device: the device has none (see RenderState).
    state.alphaTest = true;
    state.alphaReference = 0;
    device3D_->SetState(state);
}

void Application::SetGamma(float gamma, float factor)
{
    if (!platform::IsDisplayOpen())
        return;
    uint16_t ramp[256];
    BuildGammaRamp(gamma, factor, ramp);
    if (platform::SetGammaRamp(ramp))
        gamma_ = gamma;
}

void Application::ReadPixelFormat()
{
    const platform::PixelMasks masks = platform::FramePixelMasks();
    pixelFormat_ = PixelFormat::FromMasks(masks.red, masks.green, masks.blue);
    transparentPixel_ = MakePixel(255, 0, 255);
    gPixelBlack = MakePixel(0, 0, 0);
    gPixelWhite = MakePixel(255, 255, 255);
    // Panes take their colours from the format: place the root again.
    FitRootToScreen();
}

uint16_t Application::MakePixel(int r, int g, int b) const
{
    return pixelFormat_.MakePixel(r, g, b);
}

void Application::FatalError(int32_t code)
{
    PString255 text;
    int id = kTextNoGraphics;
    if (code == 1)
        id = kTextNoButtonSeen;
    else if (code == 2)
        id = kTextNo3D;
    else if (code == kFatalScreenTooSmall)
        id = kTextScreenTooSmall;
    text.LoadResource(id);
    PString255 title;
    title.LoadResource(1);
    ReleaseDisplay(true);
    platform::ShowFatalMessage(title.CString(), text.CString());
    std::exit(1);
}
