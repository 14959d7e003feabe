#pragma once
#include <cstdint>

#include "framework/PointerList.h"

// A weighted cluster of the battle's objective points (the points themselves belong to the
// Battle). Rebuilt after loading, never saved.
class ObjectiveGroup : public ObjectList {
  public:
    ObjectiveGroup();
    ~ObjectiveGroup() override;

    float centreX = 0.0f;
    float centreY = 0.0f;
    uint32_t flags = 0;
    float weight = 0.0f;
    float priority = 0.0f;
    // The groups' own second list, owned by the group.
    PointerList* subList = nullptr;
};
