/*
 * Holds the pointer to the installed game context, null at the start.
 */
#include "battle/GameContext.h"

GameContext* gGameContext = nullptr;
