#include "support/ScriptedInput.h"

#include "framework/Application.h"

namespace scripted {

namespace {

platform::Event Mouse(platform::EventKind kind, int x, int y, bool right)
{
    platform::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = right ? platform::MouseButton::Right : platform::MouseButton::Left;
    return e;
}

} // namespace

void Press(int x, int y, bool right)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseDown, x, y, right));
}

void Release(int x, int y, bool right)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseUp, x, y, right));
}

void Click(int x, int y, bool right, bool shift)
{
    platform::Event down = Mouse(platform::EventKind::MouseDown, x, y, right);
    down.shift = shift;
    platform::InjectEvent(down);
    Release(x, y, right);
}

void Move(int x, int y)
{
    platform::InjectEvent(Mouse(platform::EventKind::MouseMove, x, y, false));
}

void Type(uint8_t c, bool keypad, bool alt)
{
    platform::Event e;
    e.kind = platform::EventKind::Char;
    e.character = c;
    e.keypad = keypad;
    e.alt = alt;
    platform::InjectEvent(e);
}

void Arrow(platform::Key key)
{
    platform::Event e;
    e.kind = platform::EventKind::KeyDown;
    e.key = key;
    platform::InjectEvent(e);
}

void Pump(int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i) {
        platform::Event e;
        if (!platform::PollEvent(e)) {
            gApplication->EventStep();
            return;
        }
        platform::PutBackEvent(e);
        gApplication->EventStep();
    }
}

} // namespace scripted
