#pragma once
#include "battle/Scenario.h"

// A chain of battles over one larger map that carries the state of both sides between them.
class Operation : public Scenario {
  public:
    Operation() = default;
};

// The operation under way, or null.
extern Operation* gOperation;
