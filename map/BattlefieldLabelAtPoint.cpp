#include "framework/PString.h"
#include "map/Battlefield.h"
#include "map/LabelAtPoint.h"

LabelAtPointNote gLabelAtPoint;

void Battlefield::DrawLabelAtPoint(const PString& line1, int32_t style1, const PString& line2, int32_t style2,
                                   float px, float py, float pz)
{
    // Noted until the screen labels of units, sizes and landmarks draw it.
    gLabelAtPoint.line1 = line1.CString();
    gLabelAtPoint.line2 = line2.CString();
    gLabelAtPoint.style1 = style1;
    gLabelAtPoint.style2 = style2;
    gLabelAtPoint.x = px;
    gLabelAtPoint.y = py;
    gLabelAtPoint.z = pz;
    ++gLabelAtPoint.count;
}
