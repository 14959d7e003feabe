#include "battle/Operation.h"

Operation* gOperation = nullptr;
