#pragma once
// The last label asked of the battlefield above a point, kept until the label drawing of the order
// and marker labels draws it on the screen.
#include <cstdint>
#include <string>

struct LabelAtPointNote {
    std::string line1, line2;
    int32_t style1 = 0, style2 = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t count = 0;
};

extern LabelAtPointNote gLabelAtPoint;
