#pragma once
#include <cstdint>

#include "framework/PushButton.h"

class PString;

// The buttons of the display test screen. They answer through gDisplayChangeRequest, which the idle
// pass hands to Application::EndDisplayTest.
class ModeTestButton : public PushButton {
  public:
    // accept: the ACCEPT button, which also skips on its own after 25 idle calls without an answer
    // (the first at once, then one every 500 ms: 12 seconds).
    void Init(Pane* parent, bool accept, bool threeD);
    void Fire() override;
    void Idle() override;

    static constexpr int32_t kIdleCallsBeforeSkip = 25;
    static constexpr int32_t kIdleInterval = 500;

  private:
    uint8_t accept_ = 0;
    uint8_t threeD_ = 0;
    int32_t idleCalls_ = 0;
};

// Puts up the test screen for a display mode in place of whatever the root pane held: which kind of
// display, the device (or that it is a software one), the size and refresh rate, ACCEPT and SKIP.
void ModeTestScreen(bool is3D, bool isSoftware, const PString* deviceText, int32_t width, int32_t height,
                    int32_t refreshRate);
