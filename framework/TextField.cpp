/*
 * Keeps typed text in a fixed-size buffer and draws it in a grid of equal cells, with a blinking
 * caret after the last character. Place allocates the buffer; before that, typing and appending do
 * nothing. Edits keep length_ within Capacity() and a zero byte at buffer_[length_]. Focus is held
 * by the application and decides whether a caret can show, while selected_ hides the caret and
 * makes the next key replace the whole text.
 */
#include "framework/TextField.h"

#include <algorithm>
#include <cstring>

#include "framework/Application.h"
#include "framework/PString.h"

namespace {

constexpr int32_t kFieldFont = 2;
constexpr int32_t kCaretBlinkMs = 500;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;

} // namespace

TextField::~TextField()
{
    if (registered_ && gApplication)
        gApplication->RegisterTextField(this, false);
    WipeBuffer();
    delete[] buffer_;
}

void TextField::Place(Pane* parent, int32_t x, int32_t y, int32_t columns, int32_t rows, bool clientFlag,
                      bool selectOnFocus)
{
    // The wipe runs up to Capacity(), so it comes before the new columns and rows are stored,
    // while the old buffer is still there.
    WipeBuffer();
    columns_ = std::clamp(columns, 1, kMaxColumns);
    rows_ = std::max(rows, 1);
    clientFlag_ = clientFlag ? 1 : 0;
    selectOnFocus_ = selectOnFocus ? 1 : 0;
    delete[] buffer_;
    buffer_ = new char[static_cast<size_t>(Capacity()) + 1];
    buffer_[0] = 0;
    length_ = 0;
    // The 8 extra pixels leave 4 on either side of the cells; Draw starts its text at 4.
    Pane::Place(parent, x, y, columns_ * kCellWidth + 8, rows_ * kLineHeight + 6);
    if (gApplication) {
        SetColour(gApplication->MakePixel(255, 255, 240));
        // Placing the field again must not register it a second time.
        if (!registered_)
            gApplication->RegisterTextField(this, true);
        registered_ = 1;
    }
    SetIdleInterval(kCaretBlinkMs);
    caretShown_ = 1;
}

void TextField::AppendText(const char* text)
{
    if (!text || !buffer_)
        return;
    // Text that does not fit is dropped. Characters are taken as they come, without the printable
    // range that TypeChar enforces.
    while (*text && length_ < Capacity())
        buffer_[length_++] = *text++;
    buffer_[length_] = 0;
    Invalidate();
}

void TextField::GetText(PString& out) const
{
    out.AssignCString(Text());
}

void TextField::WipeBuffer()
{
    length_ = 0;
    if (!buffer_)
        return;
    // Written through volatile so that the wipe of a buffer about to be freed is kept.
    volatile char* bytes = buffer_;
    // Includes index Capacity(), the extra byte allocated for the terminator.
    for (int32_t i = 0; i <= Capacity(); ++i)
        bytes[i] = 0;
}

void TextField::Clear()
{
    WipeBuffer();
    Invalidate();
}

void TextField::SetSelected(bool on)
{
    if (!selectOnFocus_)
        return;
    const uint8_t value = on ? 1 : 0;
    if (value == selected_)
        return;
    selected_ = value;
    Invalidate();
}

bool TextField::HasFocus() const
{
    return gApplication && gApplication->FocusedField() == this;
}

void TextField::SetTextFocus(bool focused)
{
    SetSelected(focused);
}

void TextField::TypeChar(uint8_t c)
{
    if (!buffer_)
        return;
    // Typing x over a selected abc leaves x; a backspace leaves the field empty, as there is
    // nothing more to remove below.
    if (selected_) {
        length_ = 0;
        buffer_[0] = 0;
        selected_ = 0;
    }
    if (c == kBackspace || c == kDelete) {
        // The caret has no position of its own, so both keys remove the last character.
        if (length_ > 0)
            buffer_[--length_] = 0;
        Invalidate();
        return;
    }
    if (c < 32 || c > 126)
        return;
    if (length_ < Capacity()) {
        buffer_[length_++] = static_cast<char>(c);
        buffer_[length_] = 0;
    }
    Invalidate();
}

void TextField::Idle()
{
    if (gApplication && gApplication->IsPopupMenuOpen())
        return;
    caretShown_ = caretShown_ ? 0 : 1;
    Invalidate();
}

void TextField::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    if (gApplication)
        gApplication->MoveFocusTo(this);
}

void TextField::Draw()
{
    if (!gApplication)
        return;
    const Rect bounds = GetLocalBounds();
    const uint16_t black = gApplication->MakePixel(0, 0, 0);
    const bool focused = HasFocus();
    Rect inside = bounds;
    inside.left += focused ? 2 : 1;
    inside.top += focused ? 2 : 1;
    inside.right -= focused ? 2 : 1;
    inside.bottom -= focused ? 2 : 1;
    FillRect(inside, selected_ ? gApplication->MakePixel(0, 255, 255) : Colour());
    FrameRect(bounds, black);
    if (focused)
        FrameRect(Rect{1, 1, bounds.right - 1, bounds.bottom - 1}, black);
    PString15 cell;
    for (int32_t i = 0; i < length_; ++i) {
        const int32_t column = i % columns_;
        const int32_t row = i / columns_;
        cell.Clear();
        // Masking changes only what is drawn; the buffer keeps the real characters.
        cell.AppendChar(masked_ ? '*' : buffer_[i]);
        DrawText(cell, 4 + column * kCellWidth, 12 + row * kLineHeight, -1, kFieldFont, 0, 0, 0);
    }
    if (focused && !selected_ && caretShown_) {
        // The caret stands in the next free cell, or at the right edge of the last cell when the
        // field is full. With 10 columns and a capacity of 20, length 10 puts it at the start of
        // row 1, and length 20 at the end of row 1 instead of in a row that does not exist.
        const int32_t at = std::min(length_, Capacity() - 1);
        const int32_t x = 4 + (length_ < Capacity() ? at % columns_ : columns_) * kCellWidth;
        const int32_t row = at / columns_;
        FillRect(Rect{x, 2 + row * kLineHeight, x + 1, 14 + row * kLineHeight}, black);
    }
}
