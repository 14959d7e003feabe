#include "battle/Battle.h"

Battle* gBattle = nullptr;
