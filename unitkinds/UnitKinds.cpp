/*
 * Registers the infantry, vehicle, fortification and air kinds by calling each kind's own
 * function.
 */
#include "unitkinds/UnitKinds.h"

#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

void RegisterUnitKinds()
{
    RegisterInfantryKind();
    RegisterVehicleKind();
    RegisterFortificationKind();
    RegisterAirKind();
}
