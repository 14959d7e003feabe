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
    // The battle screen's keys: the player's Alt keys and the keypad come as the battle's Ctrl.
    if (gBattle)
        gBattle->HandleKey(code, alt, false);
}

void Game::AddChatLine(const char* text, int32_t sender)
{
    for (int i = 0; i + 1 < kChatLineCount; ++i) {
        chatLines_[i] = chatLines_[i + 1];
        chatSides_[i] = chatSides_[i + 1];
        chatTimes_[i] = chatTimes_[i + 1];
    }
    chatLines_[kChatLineCount - 1].AssignCString(text);
    chatSides_[kChatLineCount - 1] = sender;
    chatTimes_[kChatLineCount - 1] = gApplication ? static_cast<int32_t>(gApplication->FrameTimeStamp()) : 0;
}
