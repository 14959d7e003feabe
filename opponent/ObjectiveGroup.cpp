#include "opponent/ObjectiveGroup.h"

ObjectiveGroup::ObjectiveGroup()
{
    Initialize();
    DisownItems();
}

ObjectiveGroup::~ObjectiveGroup()
{
    DeleteAndNull(subList);
}

void ObjectiveGroup::ResetTurnFlags() {}

void ObjectiveGroup::ComputePriority() {}

float ObjectiveGroup::DistanceTo(Unit*)
{
    return 0.0f;
}
