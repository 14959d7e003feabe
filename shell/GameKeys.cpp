// The shell's own keys: quit, leave a scenario, gamma, and the battle screen's display options,
// each of which changes one byte of the options block and says so on the view's message line.
// Every other key goes to the Battle.
#include "battle/Battle.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "shell/ShellStrings.h"
#include "shell/TitlePane.h"

namespace {

constexpr uint8_t kEscape = 27;
constexpr int kGammaLevels = 5;
constexpr int32_t kAlertLeaveScenario = 17;
constexpr int32_t kCommandQuitQuestion = 71;
constexpr int32_t kHighestCameraAngle = 20;
constexpr int32_t kLowestCameraAngle = -100;
constexpr int32_t kCameraAngleStep = 10;
constexpr int32_t kHorizonStepMetres = 500;

struct ToggleKey {
    uint8_t key;
    int option;
};

// In the order of their labels' string numbers.
constexpr ToggleKey kToggleKeys[] = {
    {'B', ShowBasesOption},         {'E', kViewExitZone},
    {'J', kOptionViewPointRotates}, {'O', kOptionBuildingTransparency},
    {'V', ShowVehiclesOption},      {'F', kViewVictoryFlags},
    {'R', kOptionHideRoofs},        {'G', WarningLabelsOption},
    {'L', kOptionLandmarks},        {'D', DetailedArmorHitTextOption},
    {'M', kOptionThirdSquadMember}, {'U', kOptionBuildingShadows},
    {'Q', HidePlayAidsOption},
};

Battlefield* BattleScreenMap()
{
    if (!gBattle || !gBattle->controlPanel)
        return nullptr;
    return gBattle->GetBattlefield();
}

void ShowMessage(const PString& text)
{
    if (Battlefield* map = BattleScreenMap())
        map->ShowViewMessage(text.CString());
}

void Redraw()
{
    if (Battlefield* map = BattleScreenMap())
        map->InvalidateView();
}

// "Tree Display = " and the like: "None" for 0, else the coverage word and " Coverage".
void AppendCoverage(PString& text, int value)
{
    if (value == 0) {
        text.AppendResource(kStringCoverageNone);
        return;
    }
    text.AppendResource(kStringCoverageFirst + value - 1);
    text.AppendResource(kStringCoverage);
}

int ZoomIn(int zoom)
{
    switch (zoom) {
    case 16:
        return 8;
    case 8:
        return 4;
    case 4:
        return 2;
    case 2:
    case 1:
        return 1;
    default:
        return zoom;
    }
}

int ZoomOut(int zoom)
{
    switch (zoom) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 8;
    case 8:
    case 16:
        return 16;
    default:
        return zoom;
    }
}

} // namespace

void Game::HandleKey(uint8_t code, uint8_t flag, int extra)
{
    const bool alt = flag != 0;
    DeleteTitleMusic();
    // The battle's orders menu stands in front as a window of its own, yet its letters, Space and
    // Backspace are typed to the battle screen: only another window takes the key away.
    const Battlefield* battleMap = BattleScreenMap();
    if (gApplication && gApplication->FrontWindow() && !(battleMap && battleMap->IsMenuOpen())) {
        gApplication->Beep();
        return;
    }
    if (titlePane_) {
        titlePane_->Dismiss(true);
        return;
    }
    if (!alt && (code == '`' || code == '0') && gBattle && gBattle->GetBattlefield()) {
        if (RadioChatField* chat = gBattle->GetBattlefield()->ChatField()) {
            chat->SetVisible(true);
            if (gApplication)
                gApplication->MoveFocusTo(chat);
            return;
        }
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
                HandleCommand(kCommandQuitQuestion);
            return;
        case 'a':
        case 'A':
            if (modeTakesShortcuts && gBattle && !gBattle->IsOver())
                ShowAlert(kAlertLeaveScenario);
            return;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
            return;
        case 'f':
        case 'F':
            // Fallback foxholes are placed on the 3-D view while the set-up lasts: the view's
            // special level -1 is that placing tool, which the key turns on or off. It is the
            // placement kind, not the camera's level, which stays within 0 to 8.
            if (gBattle && gBattle->inSetup && screenMode_ == kScreenModeNone && BattleScreenMap() &&
                gApplication && gApplication->IsDrawing3D())
                BattleScreenMap()->SetViewMode(-1);
            return;
        case 'g':
        case 'G': {
            options_[kOptionGamma] = static_cast<int8_t>((options_[kOptionGamma] + 1) % kGammaLevels);
            ApplyOption(kOptionGamma);
            PString255 text;
            text.LoadResource(kStringGamma);
            text.AppendResource(kStringGammaLowest + options_[kOptionGamma]);
            ShowMessage(text);
            return;
        }
        default:
            break;
        }
    }
    if (code == kEscape) {
        // The battle's open menu goes first, as a click beside it would take it away: otherwise
        // the player's next click (on GO, say) would only close it.
        if (Battlefield* map = BattleScreenMap(); map && map->IsMenuOpen()) {
            map->CloseOrdersMenu();
            return;
        }
        if (options_[kOptionEscapeMinimises] && gApplication)
            gApplication->Minimize();
        return;
    }
    if (!BattleScreenMap())
        return;
    if (alt || !HandleOptionKey(code)) {
        // The battle screen's keys: the player's Alt keys and the keypad come as the battle's Ctrl.
        gBattle->HandleKey(code, alt, extra != 0);
    }
}

bool Game::HandleOptionKey(uint8_t code)
{
    PString255 text;
    for (size_t i = 0; i < sizeof kToggleKeys / sizeof kToggleKeys[0]; ++i) {
        if (kToggleKeys[i].key != code)
            continue;
        int8_t& byte = options_[kToggleKeys[i].option];
        byte = byte ? 0 : 1;
        text.LoadResource(kStringToggleFirst + static_cast<int>(i));
        text.AppendChar(' ');
        text.AppendResource(byte ? kStringOn : kStringOff);
        ShowMessage(text);
        return true;
    }
    const auto cycle = [this](int option, int count) {
        options_[option] = static_cast<int8_t>((options_[option] + 1) % count);
        return static_cast<int>(options_[option]);
    };
    switch (code) {
    case 'X': {
        int value = cycle(CoveredArcsOption, 3);
        if (value == 0 && screenMode_ != kScreenModeBattle)
            value = options_[CoveredArcsOption] = 1;
        text.LoadResource(kStringCoveredArcsFirst + value);
        break;
    }
    case 'K':
        text.LoadResource(kStringCameraShakeFirst + cycle(kOptionCameraShake, 3));
        break;
    case 'P':
        text.LoadResource(kStringPathsFirst + cycle(ShowAllPathsTargetsOption, 4));
        break;
    case 'S': {
        const int value = cycle(kOptionSound, 3);
        ApplyOption(kOptionSound);
        text.LoadResource(kStringSound);
        text.AppendResource(kStringSoundFirst + value);
        break;
    }
    case 'I':
        text.LoadResource(kStringSmoke);
        text.AppendResource(kStringSmokeFirst + cycle(kOptionSmokeGraphics, 3));
        break;
    case 'W':
        text.LoadResource(kStringWeather);
        text.AppendResource(kStringWeatherFirst + cycle(kOptionWeatherGraphics, 4));
        break;
    case 'H': {
        const int value = cycle(kOptionHorizon, 5);
        text.LoadResource(kStringHorizon);
        if (value == 0) {
            text.AppendResource(kStringHorizonUnlimited);
        } else {
            text.AppendNumber((value + 1) * kHorizonStepMetres);
            text.AppendResource(kStringMetres);
        }
        Redraw();
        break;
    }
    case 'C': {
        const int value = cycle(UnitScaleOption, 5);
        text.LoadResource(kStringScale);
        if (value == 0) {
            text.AppendResource(kStringScaleRealistic);
        } else {
            text.AppendResource(kStringScaleEnlarge);
            text.AppendNumber(value);
        }
        break;
    }
    case 'T':
    case 'N': {
        const int option = code == 'T' ? kOptionTreeDisplay : kOptionTerrainElements;
        const int value = options_[option] >= 4 ? 0 : options_[option] + 1;
        options_[option] = static_cast<int8_t>(value);
        text.LoadResource(code == 'T' ? kStringTreeDisplay : kStringTerrainElements);
        AppendCoverage(text, value);
        break;
    }
    case 'A':
    case 'Z': {
        const int zoom = options_[ZoomOption];
        int step = zoom > 0 ? kCameraAngleStep / zoom : kCameraAngleStep;
        if (step < 1)
            step = 1;
        int value = options_[kViewCameraAngle] + (code == 'A' ? step : -step);
        if (value > kHighestCameraAngle)
            value = kHighestCameraAngle;
        if (value < kLowestCameraAngle)
            value = kLowestCameraAngle;
        options_[kViewCameraAngle] = static_cast<int8_t>(value);
        text.LoadResource(kStringCameraAngle);
        text.AppendNumber(value);
        Redraw();
        break;
    }
    case '[':
    case ']': {
        const int zoom = options_[ZoomOption];
        options_[ZoomOption] = static_cast<int8_t>(code == '[' ? ZoomIn(zoom) : ZoomOut(zoom));
        text.LoadResource(kStringZoom);
        text.AppendNumber(options_[ZoomOption]);
        Redraw();
        break;
    }
    default:
        return false;
    }
    ShowMessage(text);
    return true;
}
