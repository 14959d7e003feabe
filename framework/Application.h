#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ApplicationClient.h"
#include "framework/PString.h"
#include "framework/PixelFormat.h"
#include "framework/PointerList.h"
#include "framework/Rect.h"
#include "framework/RootObject.h"
#include "platform/Display.h"
#include "platform/Surface.h"

class DisplayChoice;
class Pane;
class PictureResource;
class PString;
struct PixelBlock;
namespace platform {
struct Event;
class Device3D;
} // namespace platform

// The stack of open windows: the front window is the last. Holds its panes without owning them.
class WindowStack : public ObjectList {
  public:
    WindowStack() { DisownItems(); }
};

class FileReference;
class FileStream;
class PString;

// The one object that owns the process: the window, the display, the root pane and the client it
// drives. Reachable everywhere through gApplication.
class Application : public RootObject {
  public:
    Application();
    ~Application() override;

    // ---- Start-up and shutdown
    // Opens the window (or the headless display) and starts everything the client needs. False
    // when the window cannot be made: one beep, nothing else made.
    bool CreateMainWindow(const platform::DisplayOptions& options);
    // Speed test, program folder, sound, fonts. 0 on success.
    int StartUp();
    // Takes ownership of the client, sets up the display and runs the main loop until quit.
    void Run(ApplicationClient* client);
    // Run without the loop: the client takes over and the display is set up.
    void StartClient(ApplicationClient* client);
    // Sets the quit flag and hands the display settings back to the client to be saved.
    void Quit();
    bool IsQuitting() const { return quitFlag_ != 0; }
    void Minimize();
    // The sign of a refusal: the alert sound where sound exists, and counted by the machine layer.
    void Beep();
    // The short alert sound every refusal plays.
    static constexpr uint32_t kAlertSound = 154;

    // ---- Display set-up
    // True when a test screen is up and waits for the user; false when a mode was taken at once.
    bool SetUpDisplay();
    // Takes the choice's mode on the 3-D device; false when it cannot.
    bool SetUp3DDisplay(DisplayChoice* choice);
    // True when the 2-D test screen is up; false when the saved 2-D size was taken.
    bool SetUp2DDisplay();
    // Accepts the tested mode and takes the display, or moves the test on.
    void EndDisplayTest(bool accept, bool threeD);
    // Switches the frame path between the renderer and the 2-D copy.
    void SetDisplay3D(bool on);
    void ReleaseDisplay(bool restoreCooperation);
    bool IsDrawing3D() const { return drawing3D_ != 0; }
    void SetDrawing3D(bool on) { drawing3D_ = on ? 1 : 0; }
    // A display test is running: the device and choice lists exist.
    bool IsDisplayTestRunning() const { return displayChoices_ != nullptr; }
    const ObjectList* DisplayChoices() const { return displayChoices_; }
    void SetDefaultRenderStates();
    void SetGamma(float gamma, float factor);
    float Gamma() const { return gamma_; }
    void ReadPixelFormat();
    uint16_t MakePixel(int r, int g, int b) const;
    // A pixel of the display's format as an opaque 32-bit colour, for the device's vertices.
    uint32_t Rgb555ToPixel(uint16_t pixel) const { return pixelFormat_.PixelToArgb(pixel); }
    const uint16_t* TransparentPixel() const { return &transparentPixel_; }
    // Ends the program with a message: 1 every 2-D size was skipped, 2 no 3-D mode works,
    // kFatalScreenTooSmall the screen is smaller than any mode offered, any other code the display
    // could not be used at all.
    static constexpr int32_t kFatalScreenTooSmall = 3;
    [[noreturn]] void FatalError(int32_t code);
    platform::Device3D* GetD3DDevice() const { return device3D_; }
    bool IsHardwareDevice() const { return hardwareDevice_ != 0; }
    bool UsesSoftwareCursor() const { return softwareCursor_ != 0; }
    // Fills a screen rectangle; inside the screen it reaches one pixel further right and down.
    void FillRect(const Rect& rect, uint16_t pixel);
    // A one-pixel frame just inside the rectangle.
    void FrameRect(const Rect& rect, uint16_t pixel);
    // A line that leaves out its end point, width pixels thick.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width);
    // Copies a rectangle of a picture to (x, y) of the off-screen surface, leaving out the key
    // colour when keyed. Cut by the screen.
    void BlitSurface(int32_t x, int32_t y, const PixelBlock& source, const Rect& sourceRect, bool keyed,
                     uint16_t key);
    // Shows a rectangle of the off-screen surface on the screen.
    void BlitToScreen(const Rect& rect);
    // The off-screen surface everything in 2-D is drawn on.
    platform::Surface565& Frame() { return frame_.View(); }
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    // Sets the root pane to the whole screen and puts the cursor at its centre.
    void FitRootToScreen();
    // After the display was lost: pictures are read again and everything is drawn anew.
    void RestoreSurfaces();
    // With page flipping, draws the whole screen into both buffers; whether it did.
    bool RedrawBothBuffers();

    // Makes the 3-D device and depth buffer on the off-screen surface at the current screen size,
    // then gRenderer: the 3-D display without a mode change. False (and no renderer) on failure.
    bool StartRenderer();
    void SetSoftwareCursor(bool on) { softwareCursor_ = on ? 1 : 0; }

    // ---- Main loop
    void MainLoop();
    void EventStep();
    void Idle();
    bool IsInIdle() const { return insideIdle_ != 0; }
    // During the idle pass, keeps the pane to be deleted after it and answers true; otherwise false
    // and the caller deletes it.
    bool DeferDeleteDuringIdle(Pane* pane);
    void QueueRedraw(Pane* pane);
    bool IsQueuedForRedraw(const Pane* pane) const;
    int RedrawQueueCount() const { return redrawQueue_.Count(); }
    void DrawFrame();
    void MeasureFrameRate(uint32_t now);
    void RefreshScreen(bool deleteRootChildren);
    void UpdateEdgeScroll(int32_t x, int32_t y);
    void SoundService();
    // The same at a given tick count: the slow service when 333 ms have passed since the last one
    // or the tick count wrapped below it, then the per-step service.
    void SoundServiceAt(uint32_t now);
    uint32_t SlowSoundServices() const { return slowSoundServices_; }
    // How long the step may wait for the next event without making anything late (ms); 0 when it
    // must not wait.
    uint32_t IdleWaitMilliseconds(uint32_t now) const;
    // Frames, a tracking pane's calls and every-step idling are paced to the display's refresh: at
    // most one such pulse per frame interval (ms). Without pacing every step draws what it has.
    uint32_t FrameInterval() const { return frameInterval_; }
    void SetFrameInterval(uint32_t ms) { frameInterval_ = ms > 0 ? ms : 1; }
    void SetFramePacing(bool on) { framePacing_ = on ? 1 : 0; }
    bool IsFramePaced() const { return framePacing_ != 0; }
    // Something to draw in the next frame: a queued pane, or the 3-D scene once the game runs.
    bool WantsFrame() const;
    // Something that wants the next pulse: a frame to draw, a pane tracking the mouse or one that
    // idles at every step.
    bool WantsPulse() const;

    // ---- Input (one platform event, as the window procedure would take it)
    void HandleEvent(const platform::Event& event);
    void RegisterTextField(Pane* field, bool add);
    void SetFocusField(Pane* field);
    void MoveFocusTo(Pane* field);
    void FocusNextField();
    bool IsFieldUsable(const Pane* field) const;
    void UpdateTextFocus();
    Pane* FocusedField() const { return focusedField_; }
    void RegisterDefaultButton(Pane* button);
    void UnregisterDefaultButton(Pane* button);
    Pane* DefaultButton() const;
    void SetPopupMenuOpen(bool open) { popupMenuOpen_ = open ? 1 : 0; }
    bool IsPopupMenuOpen() const { return popupMenuOpen_ != 0; }

    // ---- Pictures
    // A picture loaded with (kind, id); returned whatever the load gave.
    PictureResource* NewPicture(uint32_t kind, int32_t id);
    // A picture loaded with (kind, id), or null when it could not be loaded.
    PictureResource* LoadPicture(uint32_t kind, int32_t id);
    // A texture of picture id at a detail variant; null for id < 1.
    PictureResource* NewPictureVariant(int32_t id, int32_t variant);
    PictureResource* NewPictureVariant0(int32_t id) { return NewPictureVariant(id, 0); }
    PictureResource* NewPictureVariant1(int32_t id) { return NewPictureVariant(id, 1); }
    PictureResource* NewPictureVariant2(int32_t id) { return NewPictureVariant(id, 2); }
    PictureResource* NewPictureVariant3(int32_t id) { return NewPictureVariant(id, 3); }
    // Adds a picture to the registry of live pictures (once) or, unless closing, takes it out.
    void RegisterPicture(PictureResource* picture, bool add);

    // ---- Small services
    void SetBusy(bool busy);
    void IncrementBusy();
    void DecrementBusy();
    int32_t BusyLevel() const { return busyLevel_; }
    void CaptureMouse(Pane* pane) { trackingPane_ = pane; }
    void ReleaseMouse() { trackingPane_ = nullptr; }
    Pane* TrackingPane() const { return trackingPane_; }
    void PushWindow(Pane* pane);
    Pane* FrontWindow() const;
    // Forgets a pane that is going: window stack, redraw queue, tracking pane, focus lists.
    void RemovePane(Pane* pane);
    Pane* RootPane() const { return rootPane_; }
    bool IsShiftDown() const;
    bool IsControlDown() const;
    void ShowCursor(bool show);
    void ShowSystemCursor(bool show);
    // The program folder, ending with '/'.
    void GetDataFolder(PString& path) const { path = programFolder_; }
    int32_t CpuSpeed() const { return cpuSpeed_; }
    bool IsActive() const { return active_ != 0; }
    bool IsMainLoopRunning() const { return mainLoopRunning_ != 0; }
    uint32_t FrameDelta() const { return frameDelta_; }
    // The tick count taken when the current frame began.
    uint32_t FrameTimeStamp() const { return lastFrameTime_; }
    float FramesPerSecond() const { return framesPerSecond_; }
    // For a machine whose speed is known beforehand (and for tests of speed-dependent moves).
    void SetFramesPerSecond(float fps) { framesPerSecond_ = fps; }
    // For tests of steps that go by the time the last frame took.
    void SetFrameDelta(uint32_t ms) { frameDelta_ = ms; }
    // For tests whose pictures must not depend on when they ran.
    void SetFrameTimeStamp(uint32_t ms) { lastFrameTime_ = ms; }
    int32_t EdgeScrollX() const { return edgeScrollX_; }
    int32_t EdgeScrollY() const { return edgeScrollY_; }
    // Where the cursor was last seen, in screen pixels.
    void CursorPosition(int32_t& x, int32_t& y) const
    {
        x = cursorX_;
        y = cursorY_;
    }
    bool IsDeliveringInput() const { return deliveringInput_ != 0; }
    ApplicationClient* Client() const { return client_; }
    ObjectList* KeyedObjects() const { return keyedObjects_; }
    uint8_t* DisplaySettings() { return displaySettings_; }
    // Frames drawn since start, for the frame-rate display and for tests.
    uint32_t FramesDrawn() const { return framesDrawn_; }

    // The speed test: a fixed floating-point loop of at least 100 ms.
    void MeasureCpuSpeed();
    // The index from rounds done in elapsed ms, computed wide and kept within a sane range.
    static int32_t SpeedIndex(uint64_t rounds, uint32_t elapsedMs);
    void FindProgramFolder();
    bool CreateFonts();

    // A scratch block as large as can be had up to size (0: as large as allowed), halving after
    // each failure. Writes the size obtained (0 on failure).
    static void* AllocateLargestBlock(size_t& size);
    static void FreeLargeBlock(void* block);
    // The largest scratch block ever handed out. Asking the machine for all of its free memory
    // over-commits on Linux, so the limit is fixed at build time.
    static constexpr size_t kLargestBlockCap = size_t(256) << 20;

    // Files (ApplicationFiles.cpp). Content is read from the program folder; everything the game
    // writes goes to the user's data folder. Each opener answers null when the file cannot be
    // opened or made, and leaves nothing open. damaged, when given, tells a file that is there but
    // was refused for what it holds (a sealed file whose seal fails, or a file far larger than any game
    // file) from one that cannot be read.
    static FileStream* OpenFileForReading(const FileReference& reference, uint32_t mode,
                                          bool* damaged = nullptr);
    // Why the last of these calls that answered null failed on the disk: the system's error number
    // (ENOSPC, EACCES...), or 0 when the file was refused for its name or content, or the last call
    // succeeded.
    static int LastFileFailure();
    // A file of the user's data folder (the preferences): an existing one for reading (mode 0),
    // else a new one replacing any old (mode 1). Not the program's folder: an installed game's
    // folder is not the player's to write, and two players of one machine keep their own settings.
    static FileStream* OpenProgramFile(const char* name, bool mustExist);
    // Where OpenProgramFile finds or makes the file of that name.
    static std::string ProgramFilePath(const char* name);
    // Deletes what saves that were cut short (the program killed) left behind; how many went.
    static int RemoveStaleTemporaryFiles();
    // A new file named by the player: characters that cannot stand in a file name become spaces,
    // and a name left empty is refused. The extension comes from the type code, or is ".txt"
    // without one in mode 10.
    static FileStream* CreateTextFile(const char* typeCode, const char* name, const char* subfolder,
                                      uint32_t mode);
    static bool DeleteFile(const FileReference& reference);
    // In either folder; with the text flag the name gets ".txt" whatever the type code.
    static bool FileExists(const char* name, const char* subfolder, const char* typeCode, bool text);
    // Makes a folder in the user's data folder unless it is there already.
    static bool MakeFolder(const char* name);
    // Cuts a dot among the last four characters and what follows it.
    static void StripFileExtension(PString& name);
    // The value kept for a password: all 32 bytes of its digest as a counted string (they may
    // include zeros), so out needs a capacity of at least 32.
    static void DigestToPString(const PString& text, PString& out);

    static constexpr int32_t kMaxBusyLevel = 999;
    // The command that asks the client whether to quit (the desktop's close button).
    static constexpr int32_t kQuitQuestionCommand = 71;
    // The slower sound service runs this often (ms).
    static constexpr uint32_t kSlowSoundInterval = 333;
    // The longest an idle step waits for an event, so the client's own idle keeps a pulse (ms).
    static constexpr uint32_t kLongestIdleWait = 50;
    static constexpr uint32_t kDefaultRefreshRate = 60;

    // The program is ending without its teardown: the client keeps what it would have saved.
    void SaveBeforeAbruptEnd();
    // Gives the client the display settings now in use, as quitting does.
    void HandBackDisplaySettings();

  private:
    static void SaveAtAbruptEnd();
    // Tells the user on the terminal why there is no window.
    static void ReportNoWindow();
    bool ApplicationMade() const;
    void TakeEvent(bool& taken, platform::Event& event);
    void HandleActivate(bool activating);
    void HandleChar(uint8_t c, bool keypad);
    void HandleButtonDown(int32_t x, int32_t y, bool right, bool doubleClick, bool shift, bool control);
    void HandleButtonUp(int32_t x, int32_t y, bool right);
    void HandleMouseMove(int32_t x, int32_t y);
    void DrainTyping();

    uint8_t displaySettings_[kDisplaySettingsSize] = {};
    uint8_t windowMade_ = 0;
    // Frame-rate meter.
    uint8_t frameRateMeterOn_ = 1;
    int32_t frameRing_ = 0;
    float framesPerSecond_ = 8.0f;
    uint32_t frameStamps_[6] = {};
    float gamma_ = 1.0f;
    uint8_t quitFlag_ = 0;
    uint8_t softwareCursor_ = 0;
    Pane* rootPane_ = nullptr;
    Pane* trackingPane_ = nullptr;
    uint8_t keyDrain_ = 0;
    uint8_t active_ = 1;
    int32_t edgeScrollX_ = 0;
    int32_t edgeScrollY_ = 0;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    PointerList redrawQueue_;
    uint32_t lastFrameTime_ = 0;
    uint32_t frameDelta_ = 0;
    uint32_t frameInterval_ = 17;
    uint32_t lastPulse_ = 0;
    uint8_t framePacing_ = 1;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    int32_t cpuSpeed_ = 0;
    uint8_t insideIdle_ = 0;
    uint8_t deliveringInput_ = 0;
    uint8_t drawing3D_ = 0;
    uint8_t mainLoopRunning_ = 0;
    uint8_t shiftDown_ = 0;
    uint8_t controlDown_ = 0;
    int32_t busyLevel_ = 0;
    ApplicationClient* client_ = nullptr;
    WindowStack* windowStack_ = nullptr;
    Pane* focusedField_ = nullptr;
    ObjectList* textFields_ = nullptr;
    ObjectList* defaultButtons_ = nullptr;
    ObjectList* deferredDeletes_ = nullptr;
    ObjectList* keyedObjects_ = nullptr;
    PString255 programFolder_;
    uint8_t closing_ = 0;
    uint8_t defaultProcedure_ = 0;
    uint8_t popupMenuOpen_ = 0;
    uint8_t fontsMade_ = 0;
    uint32_t lastSlowSound_ = 0;
    uint32_t slowSoundServices_ = 0;
    uint32_t framesDrawn_ = 0;
    uint8_t frameShown_ = 0;
    platform::SurfaceBuffer frame_;
    // The 3-D display: the device drawing into frame_, its depth buffer, what set-up found.
    platform::Device3D* device3D_ = nullptr;
    platform::SurfaceBuffer depthBuffer_;
    ObjectList* displayDevices_ = nullptr;
    ObjectList* displayChoices_ = nullptr;
    PixelFormat pixelFormat_;
    uint16_t transparentPixel_ = 0xF81F;
    uint8_t hardwareDevice_ = 0;
    uint8_t twoDDisplayMade_ = 0;
    uint8_t twoDTestUp_ = 0;

    void DeleteDisplayLists();
    bool EnumerateDisplays();
};

extern Application* gApplication;
// Set until the display is taken for the first time; meanwhile the client gets no keys and no
// per-frame calls.
extern uint8_t gGameNotStarted;
// MakePixel of black and white in the display's format.
extern uint16_t gPixelBlack;
extern uint16_t gPixelWhite;
// The screen's size, kept for the display-mode filter.
extern int32_t gScreenWidth;
extern int32_t gScreenHeight;
// Posted by the display test screen's buttons, taken by the idle pass: 1 accept 2-D, 2 next 2-D
// size, 3 accept 3-D, 4 next 3-D choice.
extern int32_t gDisplayChangeRequest;
// Set while a press of that button was delivered to a pane and not yet released.
extern uint8_t gLeftButtonDown;
extern uint8_t gRightButtonDown;

// Pixel width of a text in font 0, 1 or 2; 0 for a null text.
int32_t TextWidth(const PString* text, int32_t font);
// The Application delivers the four arrow keys as codes 1 to 4.
inline bool IsArrowKeyCode(int32_t code)
{
    return code < 5;
}
