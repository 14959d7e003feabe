#include "battle/Battle.h"
#include "framework/Application.h"
#include "shell/Game.h"
#include "shell/TitlePane.h"

namespace {

constexpr uint8_t kEscape = 27;
constexpr int kGammaLevels = 5;

} // namespace

void Game::HandleKey(uint8_t code, uint8_t flag, int)
{
    const bool alt = flag != 0;
    DeleteTitleMusic();
    if (gApplication && gApplication->FrontWindow() && !gApplication->IsPopupMenuOpen()) {
        gApplication->Beep();
        return;
    }
    if (titlePane_) {
        titlePane_->Dismiss(true);
        return;
    }
    const bool modeTakesShortcuts = screenMode_ == kScreenModeNone || screenMode_ == kScreenModeBattle;
    if (alt) {
        switch (code) {
        case ':':
            options_[kOptionEscapeMinimises] = options_[kOptionEscapeMinimises] ? 0 : 1;
            return;
        case 'q':
        case 'Q':
            if (modeTakesShortcuts)
                HandleCommand(71);
            return;
        case 'g':
        case 'G':
            options_[kOptionGamma] = static_cast<int8_t>((options_[kOptionGamma] + 1) % kGammaLevels);
            ApplyOption(kOptionGamma);
            return;
        default:
            break;
        }
    }
    if (code == kEscape) {
        if (options_[kOptionEscapeMinimises] && gApplication)
            gApplication->Minimize();
        return;
    }
    // The battle's keys and the option keys of the battle screen arrive with the battle screen.
}
