#pragma once
#include <cstdint>

// Where the battle control panel's plates stand on a screen of the width: the replay and orders
// plates right of the camera plate, both moved left on a screen too narrow for all of them, the
// camera plate then over the right margin of the unit information panel.
int32_t ControlPlateX(int32_t screenWidth);
int32_t CameraPlateX(int32_t screenWidth);
