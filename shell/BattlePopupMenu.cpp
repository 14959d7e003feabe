#include "shell/BattlePopupMenu.h"
#include "shell/BattleScreen.h"

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/Rect.h"
#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

Unit* UnitAt(ObjectList& units, int i)
{
    return static_cast<Unit*>(units.GetAt(i));
}

bool GroupSelected()
{
    return gBattle && gBattle->groupSelection != 0;
}

bool Marked(const Unit* unit)
{
    return gBattle && gBattle->GroupMark(unit) != 0;
}

// The hide order's state: the unit's own while it has no path, else its last waypoint's.
bool HideStateSet(const Unit& unit)
{
    if (unit.waypointCount > 0)
        return unit.waypoints[unit.waypointCount - 1].hide != 0;
    return unit.hide != 0;
}

// The last marked unit of the list (of infantry only, when asked) that allows the code.
Unit* LastMarkedAllowing(int32_t code, bool infantryOnly)
{
    if (!gBattle)
        return nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitAt(units, i);
        if (!Marked(unit) || (infantryOnly && unit->kind != Unit::kInfantry))
            continue;
        if (unit->IsCommandAllowed(code))
            return unit;
    }
    return nullptr;
}

} // namespace

// ---- PopupMenuItem ----

void PopupMenuItem::Draw()
{
    if (PictureResource* label = BattleOrderLabelPicture(labelPicture))
        DrawPicture(label, 0, 0);
    const bool lit = IsHighlighted() || IsFlagged();
    if (PictureResource* edge = BattleMenuFramePicture(lit ? 1 : 4))
        DrawPicture(edge, Width() - 20, 0);
    if (letter != 0) {
        PString15 text;
        text.AppendChar(static_cast<char>(letter));
        DrawTextShadowed(text, 134, 13, 0, 2, 255, 255, 255, 0, 0, 0, false);
    }
    ThreePictureButton::Draw();
}

bool PopupMenuItem::HasShortcut(uint8_t key) const
{
    if (letter == 0)
        return false;
    if (key == letter)
        return true;
    return key >= 'a' && key <= 'z' && letter == key - 'a' + 'A';
}

// ---- BattlePopupMenu ----

void BattlePopupMenu::Draw()
{
    if (PictureResource* header = BattleMenuFramePicture(HeaderPicture()))
        DrawPicture(header, 0, 0);
    if (PictureResource* bottom = BattleMenuFramePicture(7))
        DrawPicture(bottom, 0, Height() - kBottomHeight);
}

void BattlePopupMenu::MouseDown(int32_t, int32_t, bool, bool, bool) {}

void BattlePopupMenu::ClickOutside()
{
    DeleteSelf();
}

BattlePopupMenu::~BattlePopupMenu()
{
    if (owner)
        owner->ForgetMenu(this);
}

void BattlePopupMenu::DeleteSelf()
{
    delete this;
}

void BattlePopupMenu::Open(Unit* menuSubject, int32_t x, int32_t y, Pane* parent)
{
    subject = menuSubject;
    rowCount = 0;
    BuildRows(false);
    const int32_t n = rowCount;
    const int32_t parentWidth = parent ? parent->Width() : 0;
    const int32_t parentHeight = parent ? parent->Height() : 0;
    int32_t left = x - kRowWidth / 2;
    if (left < 0)
        left = 0;
    else if (x + kRowWidth / 2 > parentWidth)
        left = parentWidth - kRowWidth;
    const int32_t height = kHeaderHeight + kBottomHeight + kRowHeight * n;
    int32_t top = y;
    if (y < 0)
        top = 0;
    else if (y + height > parentHeight)
        top = parentHeight - height;
    Place(parent, left, top, kRowWidth, height);
    // A menu taller than the view, wherever it was asked for, keeps its bottom on the view's bottom
    // edge, so that its lowest rows stay above the control panel, and lets its head leave the top
    // of the screen. Placing alone would centre it and cut it to the view, losing its lowest rows.
    if (parent && height > parentHeight) {
        const Rect& view = parent->GetBounds();
        SetBounds(Rect{GetBounds().left, view.bottom - height, GetBounds().left + kRowWidth, view.bottom});
    }
    OpenAsWindow();
    rowCount = 0;
    BuildRows(true);
    gShowTips = 0;
}

void BattlePopupMenu::BuildRows(bool create)
{
    if (!GroupSelected() || !gBattle) {
        Build(create);
        return;
    }
    Unit* const kept = subject;
    ObjectList& units = gBattle->UnitList();
    bool vehicleAllows20 = false, infantryPresent = false, infantryAllows31 = false;
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitAt(units, i);
        if (!Marked(unit))
            continue;
        if (unit->kind == Unit::kVehicle && unit->IsCommandAllowed(20))
            vehicleAllows20 = true;
        if (unit->kind == Unit::kInfantry) {
            infantryPresent = true;
            if (unit->IsCommandAllowed(31))
                infantryAllows31 = true;
        }
    }
    if (vehicleAllows20 && infantryPresent && !infantryAllows31)
        AddItem(31, 8, 'F', create);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = units.Count() - 1; i >= 0; --i) {
            Unit* unit = UnitAt(units, i);
            if (!Marked(unit) || (unit->kind == Unit::kInfantry) != (pass == 0))
                continue;
            subject = unit;
            Build(create);
        }
    }
    subject = kept;
}

void BattlePopupMenu::AddItem(int32_t code, int32_t picture, uint8_t letter, bool create)
{
    if (rowCount >= kMaxRows)
        return;
    for (int32_t i = 0; i < rowCount; ++i) {
        if (codes[i] == code)
            return;
        if (letter != 0 && letters[i] == letter)
            return;
    }
    if (create) {
        auto* item = new PopupMenuItem;
        item->Init(0, 0, 0, this, 0, kHeaderHeight + kRowHeight * rowCount, kRowWidth, kRowHeight, code);
        item->labelPicture = picture;
        item->letter = letter;
    }
    codes[rowCount] = code;
    letters[rowCount] = letter;
    ++rowCount;
}

bool BattlePopupMenu::SelectByShortcut(uint8_t key)
{
    if (rowCount == 0)
        return false;
    if (key >= 'a' && key <= 'z')
        key = static_cast<uint8_t>(key - 'a' + 'A');
    for (int i = 0; i < ChildCount(); ++i) {
        auto* item = dynamic_cast<PopupMenuItem*>(ChildAt(i));
        if (item && item->HasShortcut(key)) {
            item->Fire();
            return true;
        }
    }
    return false;
}

// ---- UnitOrdersMenu ----

int32_t UnitOrdersMenu::HeaderPicture()
{
    if (editingWaypoint)
        return 6;
    if (gBattle && gBattle->inSetup)
        return 5;
    return 0;
}

void UnitOrdersMenu::Build(bool create)
{
    Unit* u = subject;
    if (!u)
        return;
    const bool single = !GroupSelected();
    auto add = [&](int32_t code, int32_t picture, char letter, bool singleOnly) {
        if (singleOnly && !single)
            return;
        if (!u->IsCommandAllowed(code))
            return;
        AddItem(code, picture, static_cast<uint8_t>(letter), create);
    };
    const int32_t hidePicture = HideStateSet(*u) ? 37 : 11;
    if (gBattle && gBattle->inSetup) {
        editingWaypoint = 0;
        add(57, 5, 'M', true);
        if (u->IsCommandAllowed(58))
            add(58, 22, 'P', true);
        else
            add(60, 45, 'P', true);
        add(59, 23, 'O', false);
        add(36, hidePicture, 'H', false);
        add(61, 24, 'D', false);
        add(63, 27, 0, true);
        add(62, u->deploymentState != 7 ? 28 : 29, 0, false);
    } else {
        editingWaypoint = gBattle && gBattle->selectedIndex >= 0 ? 1 : 0;
        add(34, 10, 0, false);
        add(31, 12, 'F', false);
        if (u->kind == Unit::kVehicle) {
            add(20, 8, 'F', false);
        } else {
            const int32_t s = u->GetSpeedClass();
            if (s >= 3)
                add(20, 4, 'M', false);
            else if (s == 2)
                add(20, 5, 'M', false);
            else if (u->CanMoveNow())
                add(20, 5, 'M', false);
            else if (u->CanMoveAtAll())
                add(20, 7, 'M', false);
        }
        add(21, u->kind == Unit::kInfantry && u->GetSpeedClass() >= 3 ? 2 : 3, 'E', false);
        add(22, 39, 'A', false);
        add(23, 26, 'U', false);
        add(30, 25, 'S', false);
        add(24, 0, 'Y', false);
        add(27, 6, 'U', false);
        add(26, 5, 'M', false);
        add(25, 9, 'R', false);
        add(28, 34, 'D', true);
        add(29, 40, 'Q', true);
        add(32, 41, 'W', false);
        add(33, 43, 'G', true);
        add(37, 23, 'O', false);
        add(36, hidePicture, 'H', false);
        add(35, 1, 'P', false);
        add(38, 14, 'T', false);
        add(40, 13, 'I', false);
        add(41, 44, 'Q', false);
        add(42, 42, 'R', false);
        add(39, 33, 'N', true);
        add(44, 16, 'K', false);
        add(43, 15, 'X', false);
    }
    add(45, 35, 'C', true);
    add(46, 38, 'V', true);
    add(47, 36, 'J', true);
    const auto* vehicle = dynamic_cast<const VehicleUnit*>(u);
    add(49, vehicle && vehicle->buttonedUp ? 30 : 31, 'Z', false);
    add(50, 32, 0, true);
    add(48, 17, 'L', true);
}

void UnitOrdersMenu::ItemChosen(int32_t code)
{
    Unit* chosen = subject;
    const int32_t editing = editingWaypoint;
    Battlefield* map = owner;
    DeleteSelf();
    if (!gBattle || !map)
        return;
    if (!GroupSelected()) {
        map->ApplyMenuOrder(code, editing);
        return;
    }
    Battle& battle = *gBattle;
    if (chosen && !chosen->IsCommandAllowed(code)) {
        chosen = LastMarkedAllowing(code, false);
        if (chosen)
            battle.SelectUnit(chosen);
        // The group's own Fast row is offered when none of its infantry may take Fast: it is led
        // by the last of its infantry that may move at all, whether or not a member took Fast.
        if (code == 31) {
            chosen = LastMarkedAllowing(20, true);
            if (chosen)
                battle.SelectUnit(chosen);
        }
    } else if (chosen && chosen->kind == Unit::kVehicle && code == 20) {
        bool infantryOfSide = false;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            const Unit* unit = UnitAt(units, i);
            if (Marked(unit) && unit->kind == Unit::kInfantry && unit->side == chosen->side)
                infantryOfSide = true;
        }
        if (infantryOfSide) {
            chosen = LastMarkedAllowing(20, true);
            if (chosen)
                battle.SelectUnit(chosen);
        }
    }
    if (!chosen)
        return;
    if (code == 36)
        code = HideStateSet(*chosen) ? 55 : 56;
    battle.IssueOrderToSelection(code);
}

// ---- TwoChoiceMenu and YesNoMenu ----

void TwoChoiceMenu::Build(bool create)
{
    AddItem(54, 20, 'T', create);
    AddItem(53, 21, 'B', create);
}

void TwoChoiceMenu::ItemChosen(int32_t code)
{
    Unit* asking = subject;
    Battlefield* map = owner;
    DeleteSelf();
    BattleScreen::CloseTwoChoiceMenu();
    if (auto* infantry = dynamic_cast<InfantryUnit*>(asking))
        infantry->MoveUpstairs(code == 54);
    if (map && gBattle && gBattle->inSetup)
        map->ApplyMenuOrder(59, 0);
}

void YesNoMenu::Build(bool create)
{
    AddItem(51, 18, 'Y', create);
    AddItem(52, 19, 'N', create);
}

void YesNoMenu::ItemChosen(int32_t code)
{
    Unit* asking = subject;
    DeleteSelf();
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(asking))
        vehicle->SetEngageFlag(code == 51 ? 1 : 0);
}
