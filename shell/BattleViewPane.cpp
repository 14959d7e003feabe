// The battle view's frame: the scene, then the 2-D overlays on top of it.
#include "shell/BattleViewPane.h"

#include <algorithm>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/Application.h"
#include "framework/Rect.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "shell/BattleSceneSignature.h"
#include "shell/Game.h"
#include "units/Unit.h"

uint8_t gShowTips = 1;

namespace {

constexpr int32_t kWaypointModes[2] = {2, 3};
constexpr int32_t kBandMode = 14;
constexpr int32_t kNetwork = 2;
constexpr int32_t kChatMessage = 19;
constexpr int kMessageCapacity = 63;

struct NetworkText {
    int32_t state;
    int32_t id;
};
constexpr NetworkText kNetworkTexts[] = {
    {2, 1715},  {4, 1686},  {7, 1682},  {13, 1682}, {8, 1683},  {9, 1684},
    {10, 1684}, {11, 1684}, {20, 1684}, {12, 1685}, {21, 1685}, {14, 1699},
    {15, 1696}, {16, 1697}, {17, 1708}, {18, 1698}, {22, 1695},
};

int32_t NetworkTextFor(int32_t state)
{
    for (const NetworkText& row : kNetworkTexts)
        if (row.state == state)
            return row.id;
    return 0;
}

// Snow lies on the ground (conditions 6 to 8); the cold of setting B alone is not snow.
bool SnowGround()
{
    const int32_t condition = gBattle ? gBattle->SeasonCode() : 0;
    return condition >= 6 && condition <= 8;
}

int32_t ScreenWidth()
{
    return gApplication ? gApplication->ScreenWidth() : 0;
}

int32_t ScreenMode()
{
    return gBattleShell->ScreenMode();
}

bool IsTcpIp()
{
    return gBattleShell->PlayKind() == kNetwork;
}

} // namespace

void BattleViewPane::ShowMessage(const char* text)
{
    messageText.AssignCString(text);
    messageText.Keep(kMessageCapacity, true);
    messageTime = gApplication ? gApplication->FrameTimeStamp() : 0;
    messageShown = 1;
    Invalidate();
}

void BattleViewPane::Draw()
{
    // Without the 3-D display the scene has no frame to go into: the device would still fill the
    // plain display, over and after the windows drawn there. The view shows its plain colour then.
    if (gApplication && !gApplication->IsDrawing3D()) {
        gSceneDrawn = 0;
        Pane::Draw();
        return;
    }
    gSceneDrawn = 1;
    if (battlefield)
        battlefield->DrawScene();
    if (!gSceneDrawn || (gRenderer && gRenderer->pickMode != 0))
        return;

    // The selected unit's target line with its labels, the lines of the units that target it and,
    // for the player's own unit, its command link.
    if (Unit* selected = gBattle ? gBattle->selectedUnit : nullptr) {
        if (selected->GetVisibleStatus(false) != 0) {
            selected->DrawTargetLineAndLabel(true);
            selected->DrawTargetLinesToUnit();
            // Whose unit it is by its capturing side or by its own side comes to the same here:
            // a captured unit shows no command link at all.
            if (selected->IsLocalPlayers())
                selected->ShowCommandLink();
        }
    }
    const int32_t mode = ScreenMode();
    if ((mode >= 1 && mode <= 7) || (mode >= 9 && mode <= 12)) {
        if (battlefield)
            battlefield->DrawPlottingFeedback(mode);
    } else if (mode == kBandMode && battlefield && gApplication) {
        Rect band;
        battlefield->GetCellRange(band);
        FrameRect(band, gApplication->MakePixel(0, 255, 255));
    }

    const int32_t centre = ScreenWidth() / 2;
    PString127 line;
    static constexpr uint8_t kModeColour[3] = {255, 255, 150};
    if (ModeLineText(line))
        DrawTopLine(line, centre, 15, kModeColour);
    PString127 first, second;
    uint8_t rgb[3] = {};
    const int32_t lines = TipLines(first, second, rgb);
    if (lines >= 1)
        DrawTopLine(first, centre, 30, rgb);
    if (lines >= 2)
        DrawTopLine(second, centre, 45, rgb);
    if (IsTcpIp()) {
        int32_t x = 0, align = 0;
        if (TimerLine(line, rgb, x, align))
            DrawTextShadowed(line, x, 45, align, 0, rgb[0], rgb[1], rgb[2], 0, 0, 0, true);
        int32_t y1 = 0, y2 = 0;
        const int32_t notices = NoticeLines(first, second, y1, y2);
        const bool snow = SnowGround();
        const uint8_t r = snow ? 0 : 255, g = snow ? 205 : 255, b = 180;
        if (notices >= 1)
            DrawTextShadowed(first, centre, y1, 0, 0, r, g, b, 0, 0, 0, true);
        if (notices >= 2)
            DrawTextShadowed(second, centre, y2, 0, 0, r, g, b, 0, 0, 0, true);
        if (battlefield && battlefield->ChatField())
            DrawChatLines();
    }
    if (gRenderer)
        gRenderer->DrawQueuedLabels();
    if (battlefield && gApplication)
        NoteBattleSceneDrawn(*battlefield, TickCount());
}

void BattleViewPane::DrawTopLine(const PString& text, int32_t x, int32_t y, const uint8_t rgb[3])
{
    // The pale lines sit where the sky is. Over a snow or fog sky the shadow below and to the
    // right leaves the letters' other edges as pale as the sky: a black rim closes them round.
    static constexpr int32_t kRim[7][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    for (const auto& offset : kRim)
        DrawText(text, x + offset[0], y + offset[1], 0, 0, 0, 0, 0);
    DrawTextShadowed(text, x, y, 0, 0, rgb[0], rgb[1], rgb[2], 0, 0, 0, true);
}

bool BattleViewPane::ModeLineText(PString& text)
{
    text.Clear();
    if (messageShown) {
        const uint32_t now = gApplication ? gApplication->FrameTimeStamp() : 0;
        if (now - messageTime > kMessageMs)
            messageShown = 0;
        text = messageText;
        return true;
    }
    const int32_t mode = ScreenMode();
    Battle* battle = gBattle;
    if (battle && (mode == kWaypointModes[0] || mode == kWaypointModes[1]) && battle->selectedUnit &&
        !battle->groupSelection && battlefield) {
        const int32_t n = battle->selectedUnit->RemainingWaypointsFor(battlefield->plotOrderCode);
        if (n <= 1) {
            text.LoadResource(1803);
            text.AppendNumber(n);
            return true;
        }
    }
    if (battle && battle->inSetup) {
        text.LoadResource(1301);
        return true;
    }
    if (battlefield && battlefield->LockedUnit()) {
        text.LoadResource(1302);
        return true;
    }
    return false;
}

int32_t BattleViewPane::TipLines(PString& first, PString& second, uint8_t rgb[3])
{
    first.Clear();
    second.Clear();
    static constexpr uint8_t kTipColour[3] = {255, 255, 220};
    std::copy(kTipColour, kTipColour + 3, rgb);
    if (IsTcpIp()) {
        if (const int32_t id = NetworkTextFor(gBattleShell->NetworkState())) {
            first.LoadResource(id);
            const bool snow = SnowGround();
            rgb[0] = snow ? 0 : 255;
            rgb[1] = snow ? 205 : 255;
            rgb[2] = 180;
            return 1;
        }
    }
    const int32_t kind = battlefield ? battlefield->PlacementKind() : 0;
    if (kind != 0) {
        first.LoadResource(1999 + kind);
        first.AppendNumber(gBattle ? gBattle->foxholesToPlace : 0);
        first.AppendResource(2005);
        return 1;
    }
    if (gShowTips && gBattle && gBattle->inSetup && !IsTcpIp()) {
        first.LoadResource(1303);
        second.LoadResource(1305);
        return 2;
    }
    if (gBattleShell->IsOpponentsTurnShown()) {
        first.LoadResource(2007);
        return 1;
    }
    return 0;
}

bool BattleViewPane::TimerLine(PString& text, uint8_t rgb[3], int32_t& x, int32_t& align)
{
    text.Clear();
    const BattleShell& shell = *gBattleShell;
    const int32_t limit = shell.TurnTimeLimit();
    const int32_t state = shell.NetworkState();
    if (!IsTcpIp() || limit == 0 || state == 3 || state == 4)
        return false;
    if (shell.TurnStartTime() != 0) {
        const int32_t n = shell.SecondsRemaining();
        if (n > 0 && (n <= limit / 1000 || (gBattle && gBattle->inSetup))) {
            text.LoadResource(1689);
            text.AppendNumber(n);
            x = ScreenWidth() / 2 - 70;
            align = -1;
            rgb[0] = 255;
            rgb[1] = n <= 15 ? 125 : 220;
            rgb[2] = n <= 15 ? 125 : 220;
            return true;
        }
        return false;
    }
    if (!shell.TimeLimitIgnored() && !(gBattle && gBattle->eventsAllowed) && !(state >= 14 && state <= 18)) {
        text.LoadResource(1718);
        x = ScreenWidth() / 2;
        align = 0;
        rgb[0] = 255, rgb[1] = 200, rgb[2] = 200;
        return true;
    }
    return false;
}

int32_t BattleViewPane::NoticeLines(PString& first, PString& second, int32_t& firstY, int32_t& secondY)
{
    first.Clear();
    second.Clear();
    const BattleShell& shell = *gBattleShell;
    if (!IsTcpIp())
        return 0;
    int32_t count = 0;
    PString* lines[2] = {&first, &second};
    int32_t* ys[2] = {&firstY, &secondY};
    if (shell.AutosaveReloadPending()) {
        lines[count]->LoadResource(1693);
        *ys[count] = 60;
        ++count;
    }
    const bool waiver = shell.IgnoreRequestedHere() || shell.IgnoreRequestedByOpponent();
    if ((shell.TurnStartTime() != 0 || shell.TimeLimitIgnored()) && waiver) {
        lines[count]->LoadResource(shell.IgnoreRequestedHere() ? 1714 : 1716);
        *ys[count] = count == 1 ? 75 : 60;
        ++count;
    }
    return count;
}

int32_t BattleViewPane::FirstChatLineShown(uint32_t nonEmpty, int32_t lineCount, int32_t limit,
                                           int32_t& shown)
{
    shown = 0;
    if (lineCount <= 0 || limit <= 0)
        return lineCount;
    int32_t index = lineCount - 1;
    for (;;) {
        if (nonEmpty & (1u << index))
            ++shown;
        // The walk stops on the line that filled the limit, so that line is drawn too.
        if (shown >= limit || index == 0)
            return index;
        --index;
    }
}

void BattleViewPane::DrawChatLines()
{
    if (!gGame)
        return;
    uint32_t nonEmpty = 0;
    for (int i = 0; i < kChatLineCount; ++i)
        if (gGame->ChatLine(i).Length() > 0)
            nonEmpty |= 1u << i;
    int32_t count = 0;
    const int32_t index = FirstChatLineShown(nonEmpty, kChatLineCount, gGame->ChatLineLimit(), count);
    const int32_t w = ScreenWidth();
    const int32_t font = w <= 900 ? 1 : 0;
    const int32_t rowHeight = font == 1 ? 12 : 15;
    const int32_t base = font == 1 ? 8 : 7;
    int row = 0;
    for (int i = index; i < kChatLineCount && row < count; ++i) {
        const PString& text = gGame->ChatLine(i);
        if (text.Length() == 0)
            continue;
        const int32_t y0 = base + rowHeight * row;
        const int32_t textWidth = TextWidth(&text, font);
        FillRect(Rect{w - textWidth - 7, y0 - 7, w - 3, y0 + rowHeight - 7}, gPixelBlack);
        const int32_t sender = gGame->ChatSender(i);
        uint8_t r = 255, g = 255, b = 255;
        if (sender == 2) {
            r = 180, g = 0, b = 0;
        } else if (sender == gGame->LocalSide()) {
            r = 42, g = 126, b = 212;
        }
        DrawText(text, w - 5, font == 0 ? y0 + 1 : y0, 1, font, r, g, b);
        ++row;
    }
}

void BattleViewPane::LabelColour(int32_t code, uint8_t rgb[3])
{
    switch (code) {
    case 1:
        rgb[0] = 255, rgb[1] = 144, rgb[2] = 0;
        break;
    case 2:
        rgb[0] = 255, rgb[1] = 255, rgb[2] = 50;
        break;
    case 3:
        if (SnowGround())
            rgb[0] = 0, rgb[1] = 200, rgb[2] = 0;
        else
            rgb[0] = 255, rgb[1] = 255, rgb[2] = 255;
        break;
    default:
        rgb[0] = 255, rgb[1] = 30, rgb[2] = 30;
        break;
    }
}

void BattleViewPane::DrawLabelBox(int32_t x, int32_t y, const PString* text1, int32_t colour1,
                                  const PString* text2, int32_t colour2)
{
    if (!text1 || text1->Length() == 0) {
        text1 = text2;
        text2 = nullptr;
    }
    if (!text1 || text1->Length() == 0)
        return;
    const int32_t align = PlaceLabel(x, y, Width(), Height());
    uint8_t rgb[3];
    LabelColour(colour1, rgb);
    DrawTextShadowed(*text1, x, y, align, 0, rgb[0], rgb[1], rgb[2], 0, 0, 0, true);
    if (text2 && text2->Length() > 0) {
        LabelColour(colour2, rgb);
        DrawTextShadowed(*text2, x, y + 15, align, 0, rgb[0], rgb[1], rgb[2], 0, 0, 0, true);
    }
}

int32_t BattleViewPane::PlaceLabel(int32_t& x, int32_t& y, int32_t width, int32_t height)
{
    if (y < 15)
        y = 15;
    else if (y > height - 20)
        y = height - 20;
    if (x < 5)
        x = 5;
    else if (x > width - 5)
        x = width - 5;
    return x < 100 ? -1 : (x > width - 100 ? 1 : 0);
}

BattleViewPane::ChatGeometry BattleViewPane::ChatGeometryFor(int32_t width, int32_t height)
{
    ChatGeometry g{};
    g.lineLimit = std::min(14, static_cast<int32_t>(static_cast<float>(height / 6) * 0.25f));
    g.width = width / 4;
    g.columns = std::min(85, (width / 3) / 8);
    // Eight pixels a column and one more, three rows of 14: flush with the right and bottom edges.
    g.x = width - 8 * (g.columns + 1);
    g.y = height - 42;
    return g;
}

void RadioChatField::TypeChar(uint8_t c)
{
    if (c != 13) {
        // The line is as long as the field holds: without a sign the letters would just stop.
        if (c >= 32 && c <= 126 && !IsSelected() && Length() >= Capacity() && gApplication)
            gApplication->Beep();
        TextField::TypeChar(c);
        return;
    }
    PString255 text;
    text.AssignCString(Text());
    if (text.Length() > 0 && gGame)
        gGame->AddChatLine(text.CString(), gGame->LocalSide());
    Clear();
    SetVisible(false);
    if (text.Length() == 0)
        return;
    uint8_t message[258] = {};
    message[0] = kChatMessage;
    for (int i = 0; i < text.Length(); ++i)
        message[1 + i] = static_cast<uint8_t>(text.CString()[i]);
    gBattleShell->NetSendMessage(message, text.Length() + 2);
}

void RadioChatField::Draw()
{
    if (gApplication)
        SetColour(Length() >= Capacity() ? gApplication->MakePixel(255, 200, 170)
                                         : gApplication->MakePixel(255, 255, 240));
    TextField::Draw();
}
