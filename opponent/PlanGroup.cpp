#include "opponent/PlanGroup.h"

PlanGroup::PlanGroup()
{
    Initialize();
    // The units belong to the Battle; a group only names them.
    DisownItems();
}

PlanGroup::~PlanGroup() = default;
