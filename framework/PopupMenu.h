#pragma once
#include <cstdint>
#include <vector>

#include "framework/PString.h"
#include "framework/Pane.h"

class PopupMenuList;

// A one-line menu showing its selected item; a click opens the list of all items over it.
class PopupMenu : public Pane {
  public:
    static constexpr int32_t kRowHeight = 15;
    static constexpr int32_t kHeight = 17;

    PopupMenu();
    ~PopupMenu() override;

    // Copies the texts; the width follows the widest, the place is kept inside the parent.
    void Setup(Pane* parent, int32_t x, int32_t y, int32_t count, const char* const* texts,
               int32_t selection);
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

    // Only an enabled, valid, different row; redraws.
    void SetSelection(int32_t i);
    int32_t Selection() const { return selection_; }
    int32_t Count() const { return count_; }
    const PString& ItemText(int32_t i) const;
    bool IsItemEnabled(int32_t i) const;
    void SetItemEnabled(int32_t i, bool enabled);
    uint32_t ItemValue(int32_t i) const;
    void SetItemValue(int32_t i, uint32_t value);
    void SetCommand(int32_t code) { command_ = code; }
    // Sends the command when it is above 0.
    void SendCommand();
    // The open list, or null.
    PopupMenuList* OpenList() const { return list_; }
    void ListClosed() { list_ = nullptr; }

  private:
    void FreeItems();

    PString255** texts_ = nullptr;
    int32_t count_ = 0;
    int32_t selection_ = 0;
    int32_t command_ = -1;
    uint8_t* enabled_ = nullptr;
    uint32_t* values_ = nullptr;
    PopupMenuList* list_ = nullptr;
};

// The open list of a pop-up menu: a window over the screen, one row an item.
class PopupMenuList : public Pane {
  public:
    explicit PopupMenuList(PopupMenu* menu);
    ~PopupMenuList() override;

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseOver(int32_t x, int32_t y) override;
    // Closes the list; the selection stays.
    void ClickOutside() override;

    // Row under a local y: 15 pixels a row, kept within the items.
    int32_t RowAt(int32_t y) const;
    int32_t HoverRow() const { return hoverRow_; }
    void ForgetMenu() { menu_ = nullptr; }
    // Keeps the screen's pixels under the list's place (drawn in two dimensions, only the panes
    // asked to are drawn again): they are put back when the list closes, since what lay outside
    // every pane, such as the screen behind a dialog, has no pane to draw it again.
    void SaveWhatItCovers();

  private:
    void Close();
    void PutBackWhatItCovered();

    int32_t hoverRow_ = -1;
    PopupMenu* menu_ = nullptr;
    Rect covered_{};
    std::vector<uint16_t> behind_;
};
