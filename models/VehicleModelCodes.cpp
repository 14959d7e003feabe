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
    case 140:
        return gVehicleModel140;
    case 141:
        return gVehicleModel141;
    case 142:
        return gVehicleModel142;
    case 143:
        return gVehicleModel143;
    case 144:
        return gVehicleModel144;
    case 145:
        return gVehicleModel145;
    case 146:
        return gVehicleModel146;
    case 147:
        return gVehicleModel147;
    default:
        return gVehicleModel102;
    }
}

} // namespace geometry
