#include <algorithm>

#include "battle/GameContext.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "map/LabelAtPoint.h"
#include "render/Renderer.h"
#include "shell/BattleViewPane.h"

LabelAtPointNote gLabelAtPoint;

void Battlefield::DrawLabelAtPoint(const PString& line1, int32_t style1, const PString& line2, int32_t style2,
                                   float px, float py, float pz)
{
    gLabelAtPoint.line1 = line1.CString();
    gLabelAtPoint.line2 = line2.CString();
    gLabelAtPoint.style1 = style1;
    gLabelAtPoint.style2 = style2;
    gLabelAtPoint.x = px;
    gLabelAtPoint.y = py;
    gLabelAtPoint.z = pz;
    ++gLabelAtPoint.count;
    if (!gRenderer)
        return;
    // Labels rise with the unit markers, which the Scale option enlarges.
    const int32_t scale = gGameContext ? std::clamp<int32_t>(gGameContext->Option(UnitScaleOption), 0, 4) : 0;
    float sx = px, sy = py;
    gRenderer->ProjectPoint(&sx, &sy, pz + 2.0f + static_cast<float>(scale) * 0.5f, true);
    gLabelAtPoint.screenX = static_cast<int32_t>(sx);
    gLabelAtPoint.screenY = static_cast<int32_t>(sy);
    if (battleView_)
        battleView_->DrawLabelBox(gLabelAtPoint.screenX, gLabelAtPoint.screenY, &line1, style1, &line2,
                                  style2);
}
