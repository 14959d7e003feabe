#pragma once

#include "framework/PointerList.h"

// A list the planners fill for one step and delete afterwards (the free groups, for one).
class WorkList : public ObjectList {
  public:
    WorkList() { Initialize(); }
    ~WorkList() override = default;
};
