#include "shell/BriefingText.h"

void WrapBriefingText(const uint8_t* text, size_t length, std::vector<std::string>& lines)
{
    std::string line;
    auto full = [&] { return lines.size() >= kMaxBriefingLines; };
    for (size_t i = 0; i < length && !full(); ++i) {
        const uint8_t c = text[i];
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        if (c == '\t')
            line.append(3, ' ');
        else if (c >= 32)
            line.push_back(static_cast<char>(c));
        else
            continue;
        if (static_cast<int32_t>(line.size()) < kBriefingLineLength)
            continue;
        const size_t space = line.find_last_of(' ');
        if (space != std::string::npos && space > 0) {
            lines.push_back(line.substr(0, space));
            line.erase(0, space + 1);
        } else {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty() && !full())
        lines.push_back(line);
}
