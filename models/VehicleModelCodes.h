#pragma once
// Which compiled-in vehicle model draws a model code.
#include <cstdint>

#include "models/geometry/MeshTypes.h"

namespace geometry {

// 36, 43, 102, 126 and 131, 127, 128 to 130, 225 and the British 140 to 147 have models of their
// own; every other code draws model 102.
MeshModel& VehicleModelForCode(int32_t code);

} // namespace geometry
