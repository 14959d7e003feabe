#pragma once
// Which compiled-in vehicle model draws a model code.
#include <cstdint>

#include "models/geometry/MeshTypes.h"

namespace geometry {

// 36, 43, 102, 126 and 131, 127, 128 to 130, 225 and the British 140 to 147 have models of their
// own; every other code draws model 102. The British codes are the shipped British types' own
// (data/vehicle_types.csv): the fallback would draw their lorries, carriers and scout cars as a
// turreted tank, so they are given models, shadows and crew places of their own.
MeshModel& VehicleModelForCode(int32_t code);

} // namespace geometry
