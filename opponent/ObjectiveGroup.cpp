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
