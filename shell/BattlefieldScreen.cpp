// The battlefield's screen side: the battle view pane it keeps (with the TCP/IP chat field), the
// key help window over it, the band's start and the view's messages.
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "shell/KeyHelpWindow.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kBandMode = 14;

Battlefield::ViewTextListener gViewTextListener = nullptr;
void* gViewTextListenerContext = nullptr;

int32_t LocalSide()
{
    const int32_t side = gBattleShell->LocalSide();
    return side == 1 ? 1 : 0;
}

} // namespace

void Battlefield::CreateViewPane()
{
    // The field hidden (VIEW FIELD, the briefing, a hotseat hand-over, a graphics reload) keeps
    // its pane; showing it again makes the pane anew over the old one. Only a pane made where
    // none was builds the battle screen.
    const bool screenBuilt = battleView_ == nullptr;
    DeleteViewPane();
    auto* pane = new BattleViewPane;
    pane->battlefield = this;
    const int32_t width = gApplication ? gApplication->ScreenWidth() : 0;
    const int32_t height = gApplication ? gApplication->ScreenHeight() : 0;
    pane->Place(nullptr, 0, 0, width, height - BattleViewPane::kControlPanelHeight);
    pane->SetIdleInterval(0);
    battleView_ = pane;
    viewPane_ = pane;
    // In an operation the battle screen opens following the side's first unit. A pane made
    // again keeps whatever lock the player left: locking the locked unit again would free it.
    if (gOperation && screenBuilt) {
        // A watcher, who plays neither side, follows the Allies.
        const SideNumber side = LocalSide() == 0 ? kAxisSide : kAlliedSide;
        // Between two battles of an operation there is no Battle: the Operation holds the units.
        const Scenario* scenario = gBattle ? static_cast<const Scenario*>(gBattle) : gOperation;
        Unit* first = scenario->FindFirstUnitOfSide(side);
        if (first)
            LockViewToUnit(first);
    }
    if (gBattleShell->PlayKind() != 2 || !gGame)
        return;
    const BattleViewPane::ChatGeometry chat = BattleViewPane::ChatGeometryFor(pane->Width(), pane->Height());
    gGame->SetChatLineLimit(chat.lineLimit);
    gGame->SetChatWidth(chat.width);
    auto* field = new RadioChatField;
    field->Place(pane, chat.x, chat.y, chat.columns, 3, true, false);
    field->SetVisible(false);
    chatField_ = field;
}

void Battlefield::DeleteViewPane()
{
    DeleteMenuAndSheet();
    if (viewPane_ == battleView_)
        viewPane_ = nullptr;
    chatField_ = nullptr;
    DeleteAndNull(battleView_);
    // The key help window lay in the view and went with it.
    keyHelpWindow_ = nullptr;
}

void Battlefield::InvalidateBattleView()
{
    if (battleView_)
        battleView_->Invalidate();
}

void Battlefield::ToggleOverlayWindow()
{
    if (keyHelpWindow_) {
        KeyHelpWindow* window = keyHelpWindow_;
        keyHelpWindow_ = nullptr;
        delete window;
        return;
    }
    auto* window = new KeyHelpWindow;
    keyHelpWindow_ = window;
    window->Open(battleView_);
}

void Battlefield::SetSecondCorner(float x, float y)
{
    bandStart[0] = static_cast<int32_t>(x);
    bandStart[1] = static_cast<int32_t>(y);
    plotOriginScreen[0] = bandStart[0];
    plotOriginScreen[1] = bandStart[1];
    gBattleShell->SetScreenMode(kBandMode);
    if (gBattle)
        gBattle->groupSelection = 1;
    if (battleView_)
        battleView_->Invalidate();
}

void Battlefield::ShowViewMessage(const char* text)
{
    if (battleView_ && text)
        battleView_->ShowMessage(text);
}

void Battlefield::DrawBattleViewText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                                     uint8_t r, uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG,
                                     uint8_t shadowB)
{
    if (gViewTextListener)
        gViewTextListener(text, x, y, r, g, b, gViewTextListenerContext);
    Battlefield* map = Current();
    if (BattleViewPane* pane = map ? map->GetBattleView() : nullptr)
        pane->DrawTextShadowed(text, x, y, align, font, r, g, b, shadowR, shadowG, shadowB, true);
}

void Battlefield::SetViewTextListener(ViewTextListener listener, void* context)
{
    gViewTextListener = listener;
    gViewTextListenerContext = context;
}
