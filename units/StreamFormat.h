#pragma once
#include <cstdint>

// The game-state stream's format level: the writer sets the current level before it writes, and a
// reader takes the level stored with the stream it reads. Unit records read older levels by it.
constexpr uint8_t kCurrentStreamFormatLevel = 4;
extern uint8_t gStreamFormatLevel;
// Set while the scenario editor writes: records then leave out what a battle works out again
// when it reads them (a vehicle's identification).
extern bool gScenarioEditorActive;
