// The radio chat's log in TCP/IP games: 14 lines, index 13 the newest, each with its sender and
// the time it came; long texts are wrapped to the chat's width and old lines fade away.
#include <string>

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "map/Battlefield.h"
#include "shell/Game.h"

namespace {

constexpr uint32_t kChatLineLifeMs = 90000;
constexpr const char* kContinuationIndent = "      ";
constexpr int32_t kNarrowScreen = 900;

bool BreaksAfter(char c)
{
    return c == ' ' || c == ',' || c == ':' || c == ';' || c == '-';
}

int32_t WidthOf(const std::string& text, size_t length, int32_t font)
{
    PString255 line;
    line.AssignCString(text.substr(0, length).c_str());
    return TextWidth(&line, font);
}

} // namespace

void Game::AddChatLine(const char* text, int32_t sender)
{
    const int32_t font = gApplication && gApplication->ScreenWidth() <= kNarrowScreen ? 1 : 0;
    const std::string indent = kContinuationIndent;
    PString255 whole;
    whole.AssignCString(text);
    std::string rest = whole.CString();
    // At most the whole log of lines, so a width that fits nothing still ends.
    for (int lines = 0; lines < kChatLineCount; ++lines) {
        size_t cut = rest.size();
        if (chatWidth_ > 0 && WidthOf(rest, rest.size(), font) > chatWidth_) {
            // The longest piece that fits and ends after a break; else as many characters as fit.
            // A continuation's indent is no break: a cut there would carry nothing of the text.
            const size_t lead = lines > 0 ? indent.size() : 0;
            size_t fits = 0;
            size_t breakAt = 0;
            for (size_t n = 1; n < rest.size() && WidthOf(rest, n, font) <= chatWidth_; ++n) {
                fits = n;
                if (n > lead && BreaksAfter(rest[n - 1]))
                    breakAt = n;
            }
            cut = breakAt > 0 ? breakAt : fits;
            // A continuation that cannot take a character past its indent is not cut again.
            if (cut <= lead)
                cut = rest.size();
        }
        for (int i = 0; i + 1 < kChatLineCount; ++i) {
            chatLines_[i] = chatLines_[i + 1];
            chatSides_[i] = chatSides_[i + 1];
            chatTimes_[i] = chatTimes_[i + 1];
        }
        chatLines_[kChatLineCount - 1].AssignCString(rest.substr(0, cut).c_str());
        chatSides_[kChatLineCount - 1] = sender;
        chatTimes_[kChatLineCount - 1] =
            gApplication ? static_cast<int32_t>(gApplication->FrameTimeStamp()) : 0;
        if (cut >= rest.size())
            return;
        rest = indent + rest.substr(cut);
    }
}

void Game::ClearChatLines()
{
    for (int i = 0; i < kChatLineCount; ++i) {
        chatLines_[i].Clear();
        chatSides_[i] = 0;
        chatTimes_[i] = 0;
    }
}

bool Game::IsChatShown() const
{
    // The view draws the chat lines in every phase, orders and replay alike, whenever it is up.
    const Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    return map && map->ChatField() && map->ViewPane() && map->ViewPane()->IsVisible();
}

void Game::ExpireChatLines(uint32_t now)
{
    // The oldest lines lie lowest: clearing them keeps the shown lines together at the top.
    for (int i = 0; i < kChatLineCount; ++i) {
        if (chatLines_[i].Length() > 0 && now - static_cast<uint32_t>(chatTimes_[i]) > kChatLineLifeMs) {
            chatLines_[i].AssignCString("");
            chatSides_[i] = 0;
        }
    }
}
