// The battle screen's pop-up menus and its unit data sheet, kept by the map of the battle.
#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/UnitDataSheet.h"
#include "units/Unit.h"

namespace {

Unit* SelectedUnit()
{
    return gBattle ? gBattle->selectedUnit : nullptr;
}

void Beep()
{
    if (gApplication)
        gApplication->Beep();
}

} // namespace

void Battlefield::ForgetMenu(const BattlePopupMenu* menu)
{
    if (openMenu_ == menu)
        openMenu_ = nullptr;
}

void Battlefield::ForgetDataSheet(const UnitDataSheet* sheet)
{
    if (dataSheet_ == sheet)
        dataSheet_ = nullptr;
}

void Battlefield::DeleteOpenMenu()
{
    BattlePopupMenu* menu = openMenu_;
    openMenu_ = nullptr;
    delete menu;
}

void Battlefield::DeleteMenuAndSheet()
{
    DeleteOpenMenu();
    if (UnitDataSheet* sheet = dataSheet_) {
        dataSheet_ = nullptr;
        delete sheet;
    }
}

void Battlefield::ForgetMenuSubject(const Unit* unit)
{
    if (auto* menu = dynamic_cast<TwoChoiceMenu*>(openMenu_); menu && menu->subject == unit)
        menu->subject = nullptr;
}

void Battlefield::OpenOrdersMenu(int32_t fromPress)
{
    Unit* unit = SelectedUnit();
    if (!unit || !unit->IsSeenByViewer()) {
        Beep();
        return;
    }
    Battle& battle = *gBattle;
    if (fromPress || battle.groupSelection)
        battle.selectedIndex = -1;
    if (openMenu_) {
        DeleteOpenMenu();
        return;
    }
    // Our own gate beside the unit's: no player opens the orders of a unit he does not command.
    if (!unit->IsLocalPlayers() || !unit->CanActOnOrders())
        return;
    const int32_t picked = battle.selectedIndex;
    if (picked >= 0 && picked < unit->waypointCount &&
        unit->waypoints[picked].orderType == Unit::kHaltOrderType)
        return;
    auto* menu = new UnitOrdersMenu(this);
    openMenu_ = menu;
    // A right press opens it where the player pressed on the unit. The key opens it at the unit:
    // a unit chosen by the next-unit keys has no press of its own, so the press point would be an
    // old one (or the corner before any press).
    int32_t x = plotOriginScreen[0], y = plotOriginScreen[1];
    if (!fromPress)
        unit->GetScreenPosition(&x, &y);
    menu->Open(unit, x, y, viewPane_);
    if (menu->RowCount() == 0)
        OpenOrdersMenu(0);
}

void Battlefield::OpenTwoChoiceMenu(Unit* unit)
{
    DeleteOpenMenu();
    auto* menu = new TwoChoiceMenu(this);
    openMenu_ = menu;
    menu->Open(unit, cursorScreen[0], cursorScreen[1], viewPane_);
}

void Battlefield::OpenYesNoMenu(Unit* unit)
{
    DeleteOpenMenu();
    auto* menu = new YesNoMenu(this);
    openMenu_ = menu;
    menu->Open(unit, cursorScreen[0], cursorScreen[1], viewPane_);
}

void Battlefield::OpenPopup(int32_t key)
{
    if (!openMenu_)
        OpenOrdersMenu(0);
    BattlePopupMenu* menu = openMenu_;
    if (!menu)
        return;
    if (!menu->SelectByShortcut(static_cast<uint8_t>(key))) {
        // The player hears that the key orders nothing here, as a refused click is heard.
        Beep();
        DeleteOpenMenu();
    }
}

void Battlefield::MenuItemChosen(int32_t code)
{
    // The rows' codes arrive only while their menu is open; a stray one does nothing.
    if (openMenu_)
        openMenu_->ItemChosen(code);
}

void Battlefield::ToggleUnitInfoWindow()
{
    if (!dataSheet_) {
        Unit* unit = SelectedUnit();
        if (!unit || !viewPane_)
            return;
        auto* sheet = new UnitDataSheet(this);
        dataSheet_ = sheet;
        sheet->Build(viewPane_, unit);
        return;
    }
    CloseUnitInfoWindow();
}

void Battlefield::CloseUnitInfoWindow()
{
    UnitDataSheet* sheet = dataSheet_;
    if (!sheet)
        return;
    dataSheet_ = nullptr;
    if (gApplication && gApplication->DeferDeleteDuringIdle(sheet)) {
        sheet->owner = nullptr;
        return;
    }
    delete sheet;
}

void Battlefield::UpdateUnitInfoWindow()
{
    if (!dataSheet_)
        return;
    if (Unit* unit = SelectedUnit())
        dataSheet_->SetUnit(unit);
    else
        CloseUnitInfoWindow();
}
