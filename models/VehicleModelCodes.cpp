#include "models/VehicleModelCodes.h"

#include "models/geometry/VehicleModels.h"

namespace geometry {

MeshModel& VehicleModelForCode(int32_t code)
{
    switch (code) {
    case 36:
        return gVehicleModel36;
    case 43:
        return gVehicleModel43;
    case 126:
    case 131:
        return gVehicleModel126;
    case 127:
        return gVehicleModel127;
    case 128:
    case 129:
    case 130:
        return gVehicleModel128;
    case 225:
        return gVehicleModel225;
    default:
        return gVehicleModel102;
    }
}

} // namespace geometry
