#include "opponent/SidePlan.h"

void RemoveUnitFromSideList(Unit*) {}
