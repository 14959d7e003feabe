#include "battle/BattleEvent.h"
