#pragma once
#include <cstdint>

#include "framework/Pane.h"
#include "framework/PictureButtons.h"

class Battlefield;
class Unit;

// One row of an in-battle menu: a 160 x 20 button that sends its order code, showing the order's
// label picture and its shortcut letter.
class PopupMenuItem : public ThreePictureButton {
  public:
    void Draw() override;
    // Whether the key picks this row; a lower-case key matches an upper-case letter.
    bool HasShortcut(uint8_t key) const;

    int32_t labelPicture = 0;
    uint8_t letter = 0;
};

// A pop-up column of order rows laid over the battle view, owned by the Battlefield through its
// open-menu pointer. The subclasses give the rows, the header and what a chosen code does.
class BattlePopupMenu : public Pane {
  public:
    static constexpr int32_t kMaxRows = 100;
    static constexpr int32_t kRowWidth = 160;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kHeaderHeight = 20;
    static constexpr int32_t kBottomHeight = 7;

    explicit BattlePopupMenu(Battlefield* map) : owner(map) {}
    ~BattlePopupMenu() override;

    void Draw() override;
    // A press on the frame is swallowed.
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    // A click elsewhere closes the menu.
    void ClickOutside() override;

    // Counts the rows, places the menu about (x, y) inside the parent, opens it as the front
    // window and makes the rows.
    void Open(Unit* menuSubject, int32_t x, int32_t y, Pane* parent);
    // The rows of the subject, or the union of the group's rows (infantry's first).
    void BuildRows(bool create);
    // Refuses a row past 100, a code already shown or a letter already taken.
    void AddItem(int32_t code, int32_t picture, uint8_t letter, bool create);
    // Clicks the first row with the key as its letter; false when there is none.
    bool SelectByShortcut(uint8_t key);

    // The chosen code; the menu deletes itself before it acts.
    virtual void ItemChosen(int32_t code) = 0;
    // The index of the header picture in the menu frame table.
    virtual int32_t HeaderPicture() = 0;
    // Adds the rows of the subject.
    virtual void Build(bool create) = 0;

    int32_t RowCount() const { return rowCount; }
    int32_t CodeAt(int32_t row) const { return row >= 0 && row < rowCount ? codes[row] : 0; }
    uint8_t LetterAt(int32_t row) const { return row >= 0 && row < rowCount ? letters[row] : 0; }

    Battlefield* owner = nullptr;
    Unit* subject = nullptr;
    int32_t rowCount = 0;
    int32_t codes[kMaxRows] = {};
    uint8_t letters[kMaxRows] = {};

  protected:
    // Deletes this menu through the Battlefield's pointer (the caller must not touch it after).
    void DeleteSelf();
};

// The orders of the selected unit (or group): by phase and by what the unit allows.
class UnitOrdersMenu : public BattlePopupMenu {
  public:
    using BattlePopupMenu::BattlePopupMenu;
    void ItemChosen(int32_t code) override;
    int32_t HeaderPicture() override;
    void Build(bool create) override;

    uint8_t editingWaypoint = 0;
};

// A question with two answers (codes 54 and 53) that a unit asks of the player.
class TwoChoiceMenu : public BattlePopupMenu {
  public:
    using BattlePopupMenu::BattlePopupMenu;
    void ItemChosen(int32_t code) override;
    int32_t HeaderPicture() override { return 3; }
    void Build(bool create) override;
};

// A yes (51) or no (52) question that a vehicle asks of the player.
class YesNoMenu : public BattlePopupMenu {
  public:
    using BattlePopupMenu::BattlePopupMenu;
    void ItemChosen(int32_t code) override;
    int32_t HeaderPicture() override { return 2; }
    void Build(bool create) override;
};

// The menu frame pictures (0..7) and the order label pictures (0..45) of the battle screen, or
// null while they are not loaded.
class PictureResource;
PictureResource* BattleMenuFramePicture(int32_t index);
PictureResource* BattleOrderLabelPicture(int32_t index);
PictureResource* BattleDataSheetButtonPicture();
// Loads them (kept until the battle screen closes).
void LoadBattleMenuPictures();
void FreeBattleMenuPictures();
