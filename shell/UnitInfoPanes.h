#pragma once
#include <cstdint>

#include "framework/PictureButtons.h"

class UnitInfoPanel;

// A command button of the unit information panel: it draws only its disabled, held or hover
// look, so that the picture pane under it shows at rest. After a click its hover look is drawn
// once more and then dropped.
class PanelPictureButton : public ThreePictureButton {
  public:
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;

  private:
    uint8_t oneShot_ = 0;
};

// Lies over the summary's weather and ground pictures: while the mouse is over it, it covers them
// with the four condition lines (weather, ground, temperature, wind).
class ConditionsHoverPane : public Pane {
  public:
    explicit ConditionsHoverPane(UnitInfoPanel* panel) : panel_(panel) {}
    void MouseOver(int32_t x, int32_t y) override;
    void MouseLeave() override;
    void Draw() override;

  private:
    UnitInfoPanel* panel_;
};
