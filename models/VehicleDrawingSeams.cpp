// What the unit drawing pass asks of a vehicle beside its model, until the vehicle drawing fills it.
#include "unitkinds/VehicleUnit.h"

// Filled by "Vehicles: drawing and level of detail, the seven models and the distant shapes, crew
// figures, shadow, status and hit texts, sphere mesh".
void VehicleUnit::DrawShadow(float, bool) {}

// Filled by the same vehicle drawing issue.
void VehicleUnit::HitReportText() {}
