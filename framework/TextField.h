#pragma once
#include <cstdint>

#include "framework/Pane.h"

class PString;

// A fixed-pitch text-entry field of columns by rows that takes the keyboard focus. Only printable
// ASCII is typed in; backspace and delete remove the last character.
class TextField : public Pane {
  public:
    static constexpr int32_t kMaxColumns = 255;
    static constexpr int32_t kCellWidth = 8;
    static constexpr int32_t kLineHeight = 12;

    TextField() = default;
    ~TextField() override;

    // Columns are kept within 1..255 and rows at least 1; the field registers for the focus.
    void Place(Pane* parent, int32_t x, int32_t y, int32_t columns, int32_t rows, bool clientFlag,
               bool selectOnFocus);
    // Appends up to the capacity.
    void AppendText(const char* text);
    void GetText(PString& out) const;
    const char* Text() const { return buffer_ ? buffer_ : ""; }
    int32_t Length() const { return length_; }
    // Empties the field and overwrites every byte the text held.
    void Clear();
    // A masked field shows a star for each character (a password typed where others may look).
    void SetMasked(bool on) { masked_ = on ? 1 : 0; }
    bool IsMasked() const { return masked_ != 0; }
    int32_t Capacity() const { return columns_ * rows_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    bool ClientFlag() const { return clientFlag_ != 0; }
    // Only a select-on-focus field shows selected; the next typed character replaces the text.
    void SetSelected(bool on);
    bool IsSelected() const { return selected_ != 0; }
    bool IsCaretShown() const { return caretShown_ != 0; }
    bool HasFocus() const;

    void TypeChar(uint8_t c) override;
    void SetTextFocus(bool focused) override;
    void Idle() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void Draw() override;

  private:
    void WipeBuffer();

    char* buffer_ = nullptr;
    int32_t length_ = 0;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    uint8_t clientFlag_ = 0;
    uint8_t selectOnFocus_ = 0;
    uint8_t selected_ = 0;
    uint8_t caretShown_ = 1;
    uint8_t registered_ = 0;
    uint8_t masked_ = 0;
};
