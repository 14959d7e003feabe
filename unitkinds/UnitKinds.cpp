#include "unitkinds/UnitKinds.h"

#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

void RegisterUnitKinds()
{
    RegisterInfantryKind();
    RegisterVehicleKind();
}
