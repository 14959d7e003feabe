#pragma once
#include <cstdint>

#include "platform/Events.h"

// Machine events a test scripts, queued as the platform layer delivers them (the left button
// unless right is asked for), and the event steps that use them up.
namespace scripted {

void Press(int x, int y, bool right = false);
void Release(int x, int y, bool right = false);
void Click(int x, int y, bool right = false, bool shift = false);
void Move(int x, int y);
void Type(uint8_t c, bool keypad = false, bool alt = false);
void Arrow(platform::Key key);
// Runs the application's event steps until the queued events are used up (and then one more),
// at most maxSteps of them.
void Pump(int maxSteps);

} // namespace scripted
