// The unit information panel's command buttons and the hover pane over its weather pictures.
#include "shell/UnitInfoPanes.h"

#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "shell/UnitInfoPanel.h"

void PanelPictureButton::Draw()
{
    ThreePictureButton::Draw();
    if (oneShot_) {
        oneShot_ = 0;
        flagged_ = 0;
    }
}

void PanelPictureButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // The click may close the screen the button sits on; the look goes with the next drawing.
    oneShot_ = 1;
    ThreePictureButton::MouseUp(x, y, rightButton);
}

void ConditionsHoverPane::MouseOver(int32_t, int32_t)
{
    if (gHoverPane != this)
        MouseLeave();
}

void ConditionsHoverPane::MouseLeave()
{
    if (panel_ && panel_->ShowsBattleSummary()) {
        panel_->Update();
        Invalidate();
    }
}

void ConditionsHoverPane::Draw()
{
    if (gHoverPane != this || !panel_ || !panel_->ShowsBattleSummary())
        return;
    Pane::Draw();
    PString63 lines[4];
    UnitInfoPanel::ConditionLines(lines);
    constexpr int32_t kBaselines[4] = {9, 24, 39, 54};
    for (int i = 0; i < 4; ++i)
        DrawText(lines[i], 2, kBaselines[i], -1, 1, 200, 200, 255);
}
