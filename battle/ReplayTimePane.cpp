#include "battle/ReplayTimePane.h"

#include <algorithm>
#include <cstdio>

#include "framework/PString.h"

void ReplayTimePane::SetValue(int32_t seconds)
{
    if (seconds == value_)
        return;
    value_ = seconds;
    Invalidate();
}

void ReplayTimePane::FormatTime(int32_t seconds, PString& out)
{
    const int32_t shown = std::clamp(seconds, 0, 60);
    char text[8];
    std::snprintf(text, sizeof text, "0:%02d", static_cast<int>(shown));
    out.AssignCString(text);
}

void ReplayTimePane::Draw()
{
    Pane::Draw();
    PString15 text;
    FormatTime(value_, text);
    DrawText(text, kTextX, kTextY, -1, 0, 255, 255, 255);
}
