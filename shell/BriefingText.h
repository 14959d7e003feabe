#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A briefing as the player reads it: lines of at most about 70 characters, 32 to a page.
constexpr int32_t kBriefingLineLength = 70;
constexpr int32_t kBriefingLinesPerPage = 32;
constexpr size_t kMaxBriefingLines = 2000;

// Appends the text's lines: printable characters are kept, a tab becomes three spaces, a carriage
// return ends the line and other control characters are dropped. A line that reaches 70
// characters breaks at its last space (not one at its start), which is dropped, the rest going on
// to the next line; without a space it breaks where it stands. Stops at 2,000 lines.
void WrapBriefingText(const uint8_t* text, size_t length, std::vector<std::string>& lines);

// Pages of a briefing of so many lines.
inline int32_t BriefingPageCount(size_t lines)
{
    return static_cast<int32_t>((lines + kBriefingLinesPerPage - 1) / kBriefingLinesPerPage);
}
