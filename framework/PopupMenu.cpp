#include "framework/PopupMenu.h"

#include <algorithm>

#include "framework/Application.h"

namespace {

constexpr int32_t kMenuFont = 0;
// Room for the mark on the left and a margin on the right.
constexpr int32_t kExtraWidth = 26;
constexpr int32_t kTextX = 22;
constexpr int32_t kTextBaseline = 13;

uint16_t MenuColour()
{
    return gApplication ? gApplication->MakePixel(220, 220, 194) : 0;
}

} // namespace

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu()
{
    if (list_) {
        PopupMenuList* list = list_;
        list_ = nullptr;
        list->ForgetMenu();
        // When the whole screen goes, its parent deletes the list with its other children.
        if (!list->Parent() || !list->Parent()->IsBeingDestroyed())
            delete list;
    }
    FreeItems();
}

void PopupMenu::FreeItems()
{
    for (int32_t i = 0; i < count_; ++i)
        delete texts_[i];
    delete[] texts_;
    delete[] enabled_;
    delete[] values_;
    texts_ = nullptr;
    enabled_ = nullptr;
    values_ = nullptr;
    count_ = 0;
}

void PopupMenu::Setup(Pane* parent, int32_t x, int32_t y, int32_t count, const char* const* texts,
                      int32_t selection)
{
    FreeItems();
    count_ = std::max(count, 0);
    texts_ = new PString255*[count_ > 0 ? count_ : 1];
    enabled_ = new uint8_t[count_ > 0 ? count_ : 1];
    values_ = new uint32_t[count_ > 0 ? count_ : 1];
    int32_t widest = 0;
    for (int32_t i = 0; i < count_; ++i) {
        texts_[i] = new PString255;
        texts_[i]->AssignCString(texts ? texts[i] : nullptr);
        enabled_[i] = 1;
        values_[i] = 0;
        widest = std::max(widest, TextWidth(texts_[i], kMenuFont));
    }
    selection_ = std::clamp(selection, 0, std::max(count_ - 1, 0));
    command_ = -1;
    const int32_t width = widest + kExtraWidth;
    Pane* within = parent ? parent : (gApplication ? gApplication->RootPane() : nullptr);
    if (within) {
        x = std::clamp(x, 0, std::max(within->Width() - width, 0));
        y = std::clamp(y, 0, std::max(within->Height() - kHeight, 0));
    }
    Place(parent, x, y, width, kHeight);
    SetColour(MenuColour());
}

const PString& PopupMenu::ItemText(int32_t i) const
{
    static const PString15 kNone;
    if (i < 0 || i >= count_)
        return kNone;
    return *texts_[i];
}

bool PopupMenu::IsItemEnabled(int32_t i) const
{
    return i >= 0 && i < count_ && enabled_[i] != 0;
}

void PopupMenu::SetItemEnabled(int32_t i, bool enabled)
{
    if (i >= 0 && i < count_)
        enabled_[i] = enabled ? 1 : 0;
}

uint32_t PopupMenu::ItemValue(int32_t i) const
{
    return (i >= 0 && i < count_) ? values_[i] : 0;
}

void PopupMenu::SetItemValue(int32_t i, uint32_t value)
{
    if (i >= 0 && i < count_)
        values_[i] = value;
}

void PopupMenu::SetSelection(int32_t i)
{
    if (i < 0 || i >= count_ || i == selection_ || !enabled_[i])
        return;
    selection_ = i;
    Invalidate();
}

void PopupMenu::SendCommand()
{
    if (command_ > 0)
        HandleCommand(command_);
}

void PopupMenu::Draw()
{
    Pane::Draw();
    if (!gApplication)
        return;
    FrameRect(GetLocalBounds(), gApplication->MakePixel(0, 0, 0));
    if (count_ > 0)
        DrawText(*texts_[selection_], kTextX, kTextBaseline, -1, kMenuFont, 0, 0, 0);
    // The mark: a small downward triangle at the left.
    const uint16_t mark = gApplication->MakePixel(60, 60, 40);
    for (int32_t row = 0; row < 4; ++row)
        FillRect(Rect{6 + row, 6 + row, 14 - row, 7 + row}, mark);
}

void PopupMenu::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    if (list_ || count_ == 0 || !gApplication)
        return;
    const Rect bounds = GetBounds();
    const int32_t height = count_ * kRowHeight + 2;
    int32_t y = bounds.top + 1 - selection_ * kRowHeight;
    // Kept on the screen: no lower than its height allows, never above the top.
    y = std::min(y, gApplication->ScreenHeight() - height);
    y = std::max(y, 0);
    list_ = new PopupMenuList(this);
    list_->Place(gApplication->RootPane(), bounds.left, y, Width(), height);
    list_->SetColour(MenuColour());
    list_->SaveWhatItCovers();
    list_->OpenAsWindow();
    gApplication->SetPopupMenuOpen(true);
}

// ---- PopupMenuList

PopupMenuList::PopupMenuList(PopupMenu* menu) : menu_(menu) {}

PopupMenuList::~PopupMenuList()
{
    PutBackWhatItCovered();
    if (gApplication)
        gApplication->SetPopupMenuOpen(false);
    if (menu_)
        menu_->ListClosed();
}

void PopupMenuList::SaveWhatItCovers()
{
    behind_.clear();
    if (!gApplication || gApplication->IsDrawing3D())
        return;
    const platform::Surface565& frame = gApplication->Frame();
    // A filled rectangle reaches one pixel past the pane's right and bottom.
    const Rect r = GetBounds();
    covered_ = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right + 1, frame.width),
                    std::min(r.bottom + 1, frame.height)};
    if (!frame.pixels || covered_.right <= covered_.left || covered_.bottom <= covered_.top)
        return;
    const size_t width = static_cast<size_t>(covered_.right - covered_.left);
    behind_.resize(width * static_cast<size_t>(covered_.bottom - covered_.top));
    for (int32_t y = covered_.top; y < covered_.bottom; ++y) {
        const uint16_t* row = frame.Row(y) + covered_.left;
        std::copy(row, row + width,
                  behind_.begin() + static_cast<std::ptrdiff_t>(width) * (y - covered_.top));
    }
}

void PopupMenuList::PutBackWhatItCovered()
{
    if (behind_.empty() || !gApplication || gApplication->IsDrawing3D())
        return;
    const platform::Surface565& frame = gApplication->Frame();
    // A display changed meanwhile has been drawn anew whole.
    if (!frame.pixels || covered_.right > frame.width || covered_.bottom > frame.height)
        return;
    const size_t width = static_cast<size_t>(covered_.right - covered_.left);
    for (int32_t y = covered_.top; y < covered_.bottom; ++y) {
        const auto from = behind_.begin() + static_cast<std::ptrdiff_t>(width) * (y - covered_.top);
        std::copy(from, from + static_cast<std::ptrdiff_t>(width), frame.Row(y) + covered_.left);
    }
    behind_.clear();
}

int32_t PopupMenuList::RowAt(int32_t y) const
{
    const int32_t count = menu_ ? menu_->Count() : 0;
    if (count == 0)
        return 0;
    int32_t row = (y - 1) / PopupMenu::kRowHeight;
    if (y - 1 < 0)
        row = 0;
    return std::min(row, count - 1);
}

void PopupMenuList::Draw()
{
    Pane::Draw();
    if (!gApplication || !menu_)
        return;
    FrameRect(GetLocalBounds(), gApplication->MakePixel(0, 0, 0));
    for (int32_t i = 0; i < menu_->Count(); ++i) {
        const int32_t top = 1 + i * PopupMenu::kRowHeight;
        const bool enabled = menu_->IsItemEnabled(i);
        if (i == hoverRow_ && enabled)
            FillRect(Rect{1, top, Width() - 1, top + PopupMenu::kRowHeight},
                     gApplication->MakePixel(40, 60, 120));
        const uint8_t shade = (i == hoverRow_ && enabled) ? 255 : enabled ? 0 : 140;
        DrawText(menu_->ItemText(i), 22, top + 12, -1, 0, shade, shade, shade);
        if (i == menu_->Selection())
            FillRect(Rect{8, top + 5, 13, top + 10}, gApplication->MakePixel(shade, shade, shade));
    }
}

void PopupMenuList::MouseOver(int32_t, int32_t y)
{
    if (!menu_)
        return;
    const int32_t row = RowAt(y);
    if (row != hoverRow_ && menu_->IsItemEnabled(row)) {
        hoverRow_ = row;
        Invalidate();
    }
}

void PopupMenuList::MouseDown(int32_t, int32_t y, bool, bool, bool)
{
    PopupMenu* menu = menu_;
    if (!menu)
        return;
    menu->SetSelection(RowAt(y));
    Close();
    menu->SendCommand();
}

void PopupMenuList::ClickOutside()
{
    Close();
}

void PopupMenuList::Close()
{
    if (gApplication && gApplication->DeferDeleteDuringIdle(this))
        return;
    delete this;
}
