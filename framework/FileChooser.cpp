#include "framework/FileChooser.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/PointerList.h"
#include "framework/PushButton.h"

namespace {

constexpr int32_t kTextFont = 0;
constexpr int kStringTitle = 30001;
constexpr int kStringOk = 30002;
constexpr int kStringCancel = 30003;
// The scroll buttons repeat while held.
constexpr uint16_t kScrollRepeatMs = 120;

// A small button with an arrow, for the scroll bar.
class ArrowButton : public PushButton {
  public:
    explicit ArrowButton(bool up) : up_(up) {}
    void Draw() override
    {
        const uint16_t face = gApplication->MakePixel(IsHighlighted() ? 170 : 212, 208, 200);
        FillRect(GetLocalBounds(), face);
        FrameRect(GetLocalBounds(), gApplication->MakePixel(96, 92, 84));
        const uint16_t ink = gApplication->MakePixel(0, 0, 0);
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t y = up_ ? 6 + i : 11 - i;
            FillRect(Rect{9 - i, y, 10 + i, y + 1}, ink);
        }
    }

  private:
    bool up_;
};

} // namespace

FileChooser::FileChooser() = default;

FileChooser::~FileChooser()
{
    DeleteAndNull(files_);
}

void FileChooser::Open(const char* subfolder, const char* code1, const char* code2, const char* code3,
                       const char* code4)
{
    DeleteAndNull(files_);
    files_ = ListDirectory(subfolder, code1, code2, code3, code4);
    title_.LoadResource(kStringTitle);
    if (subfolder && subfolder[0]) {
        title_.AppendCString(": ");
        title_.AppendCString(subfolder);
    }
    Place(nullptr, -1, -1, kWidth, kHeight);
    SetColour(gApplication ? gApplication->MakePixel(220, 220, 194) : 0);

    ok_ = new CaptionButton;
    ok_->InitWithCaption(0, this, kOkLeft, kButtonTop, kButtonWidth, kButtonHeight, kCommandOk);
    ok_->SetCaptionResource(kStringOk);
    ok_->MakeDefault();
    ok_->SetEnabled(false);
    auto* cancel = new CaptionButton;
    cancel->InitWithCaption(0, this, kCancelLeft, kButtonTop, kButtonWidth, kButtonHeight, kCommandCancel);
    cancel->SetCaptionResource(kStringCancel);
    const int32_t barLeft = kListLeft + kListWidth;
    const int32_t listBottom = kListTop + kVisibleRows * kRowHeight;
    auto* up = new ArrowButton(true);
    up->Init(this, barLeft, kListTop, 20, 20);
    up->SetCommand(kCommandScrollUp);
    up->SetAutoRepeat(kScrollRepeatMs);
    auto* down = new ArrowButton(false);
    down->Init(this, barLeft, listBottom - 20, 20, 20);
    down->SetCommand(kCommandScrollDown);
    down->SetAutoRepeat(kScrollRepeatMs);
    OpenAsWindow();
}

int32_t FileChooser::FileCount() const
{
    return files_ ? files_->Count() : 0;
}

const FileReference* FileChooser::Chosen() const
{
    if (!done_ || !accepted_ || selection_ < 0 || selection_ >= FileCount())
        return nullptr;
    return static_cast<FileReference*>(files_->GetAt(selection_));
}

void FileChooser::Scroll(int32_t rows)
{
    const int32_t last = std::max(FileCount() - kVisibleRows, 0);
    const int32_t first = std::clamp(first_ + rows, 0, last);
    if (first != first_) {
        first_ = first;
        Invalidate();
    }
}

void FileChooser::Finish(bool accept)
{
    if (accept && (selection_ < 0 || selection_ >= FileCount()))
        return;
    accepted_ = accept ? 1 : 0;
    done_ = 1;
}

void FileChooser::HandleCommand(int32_t command)
{
    switch (command) {
    case kCommandOk:
        Finish(true);
        break;
    case kCommandCancel:
        Finish(false);
        break;
    case kCommandScrollUp:
        Scroll(-1);
        break;
    case kCommandScrollDown:
        Scroll(1);
        break;
    default:
        Pane::HandleCommand(command);
    }
}

void FileChooser::MouseDown(int32_t x, int32_t y, bool doubleClick, bool, bool)
{
    if (x < kListLeft || x >= kListLeft + kListWidth || y < kListTop ||
        y >= kListTop + kVisibleRows * kRowHeight)
        return;
    const int32_t row = first_ + (y - kListTop) / kRowHeight;
    if (row >= FileCount())
        return;
    if (row != selection_) {
        selection_ = row;
        ok_->SetEnabled(true);
        Invalidate();
    }
    if (doubleClick)
        Finish(true);
}

void FileChooser::Draw()
{
    Pane::Draw();
    if (!gApplication)
        return;
    const uint16_t ink = gApplication->MakePixel(0, 0, 0);
    FrameRect(GetLocalBounds(), ink);
    DrawText(title_, kListLeft, 22, -1, kTextFont, 0, 0, 0);
    const Rect list{kListLeft, kListTop, kListLeft + kListWidth, kListTop + kVisibleRows * kRowHeight};
    FillRect(list, gApplication->MakePixel(255, 255, 240));
    FrameRect(Rect{list.left - 1, list.top - 1, list.right + 21, list.bottom + 1}, ink);
    for (int32_t i = 0; i < kVisibleRows && first_ + i < FileCount(); ++i) {
        const int32_t index = first_ + i;
        const int32_t top = kListTop + i * kRowHeight;
        const bool selected = index == selection_;
        if (selected)
            FillRect(Rect{list.left, top, list.right, top + kRowHeight},
                     gApplication->MakePixel(40, 60, 120));
        const auto* file = static_cast<FileReference*>(files_->GetAt(index));
        const uint8_t shade = selected ? 255 : 0;
        DrawText(file->name, list.left + 4, top + 12, -1, kTextFont, shade, shade, shade);
    }
}

FileStream* OpenFileDialog(const char* subfolder, const char* code1, const char* code2, const char* code3,
                           const char* code4, uint32_t mode, FileReference* out, bool* unreadable,
                           bool* damaged)
{
    if (unreadable)
        *unreadable = false;
    if (damaged)
        *damaged = false;
    if (!gApplication)
        return nullptr;
    auto* chooser = new FileChooser;
    chooser->Open(subfolder, code1, code2, code3, code4);
    while (!chooser->IsDone() && !gApplication->IsQuitting())
        gApplication->EventStep();
    FileStream* stream = nullptr;
    if (const FileReference* chosen = chooser->Chosen()) {
        stream = Application::OpenFileForReading(*chosen, mode, damaged);
        if (!stream && unreadable)
            *unreadable = true;
        if (stream && out) {
            out->name = chosen->name;
            out->path = chosen->path;
        }
    }
    delete chooser;
    if (Pane* root = gApplication->RootPane())
        root->Invalidate();
    gApplication->DrawFrame();
    return stream;
}
