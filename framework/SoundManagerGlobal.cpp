/*
 * Defines the global sound manager pointer, null until a manager is assigned.
 */
#include "framework/SoundManagerGlobal.h"

SoundManager* gSoundManager = nullptr;
