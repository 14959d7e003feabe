/*
 * Defines the stream level, starting at the current one, and the editor flag.
 */
#include "units/StreamFormat.h"

uint8_t gStreamFormatLevel = kCurrentStreamFormatLevel;
bool gScenarioEditorActive = false;
