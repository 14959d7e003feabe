#include "unitkinds/UnitKinds.h"

#include "unitkinds/VehicleUnit.h"

void RegisterUnitKinds()
{
    RegisterVehicleKind();
}
