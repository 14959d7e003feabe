#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/Pane.h"

class ButtonControl;
class CaptionButton;
class FileReference;
class FileStream;
class ObjectList;

// The game's own open-file window: the files of up to four types in a folder (both the shipped
// and the user's copy of it), a scrolling list, OK and Cancel.
class FileChooser : public Pane {
  public:
    static constexpr int32_t kWidth = 360;
    static constexpr int32_t kHeight = 292;
    static constexpr int32_t kListLeft = 12;
    static constexpr int32_t kListTop = 34;
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kVisibleRows = 12;
    static constexpr int32_t kListWidth = kWidth - 24 - 20;
    static constexpr int32_t kButtonWidth = 90;
    static constexpr int32_t kButtonHeight = 24;
    static constexpr int32_t kButtonTop = kHeight - 38;
    static constexpr int32_t kOkLeft = kWidth - 2 * kButtonWidth - 24;
    static constexpr int32_t kCancelLeft = kWidth - kButtonWidth - 12;
    // Commands of its own buttons; they stop here.
    static constexpr int32_t kCommandOk = 9001;
    static constexpr int32_t kCommandCancel = 9002;
    static constexpr int32_t kCommandScrollUp = 9003;
    static constexpr int32_t kCommandScrollDown = 9004;

    FileChooser();
    ~FileChooser() override;

    // Lists the folder and opens the chooser as the front window in the middle of the screen.
    void Open(const char* subfolder, const char* code1, const char* code2, const char* code3,
              const char* code4);
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void HandleCommand(int32_t command) override;

    bool IsDone() const { return done_ != 0; }
    // The chosen file, or null when none was chosen (yet).
    const FileReference* Chosen() const;
    int32_t FileCount() const;
    int32_t Selection() const { return selection_; }
    int32_t FirstVisible() const { return first_; }
    void Scroll(int32_t rows);

  private:
    void Finish(bool accept);

    ObjectList* files_ = nullptr;
    int32_t selection_ = -1;
    int32_t first_ = 0;
    uint8_t done_ = 0;
    uint8_t accepted_ = 0;
    PString63 title_;
    CaptionButton* ok_ = nullptr;
};

// Lets the player pick a file of the types in the subfolder and opens it in the mode; the chosen
// file goes to out (when given). Runs the main loop's steps until the player answers. Null when
// nothing was chosen or the file cannot be opened; unreadable (when given) tells the second case
// from the first, and damaged (when given) a file refused for what it holds (as
// Application::OpenFileForReading says).
FileStream* OpenFileDialog(const char* subfolder, const char* code1, const char* code2, const char* code3,
                           const char* code4, uint32_t mode, FileReference* out, bool* unreadable = nullptr,
                           bool* damaged = nullptr);
