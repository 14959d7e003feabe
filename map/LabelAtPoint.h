#pragma once
// The last label asked of the battlefield above a point, and the pixel it was drawn at: what the
// unit status and structure texts asked for can be read back.
#include <cstdint>
#include <string>

struct LabelAtPointNote {
    std::string line1, line2;
    int32_t style1 = 0, style2 = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t screenX = 0, screenY = 0;
    int32_t count = 0;
};

extern LabelAtPointNote gLabelAtPoint;
