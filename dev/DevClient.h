#pragma once
#include <cstdint>

#include "framework/ApplicationClient.h"

// The client the program runs for developers and tests while there is no game to run: it quits
// when the desktop asks to close, and with a frame limit it keeps frames coming and quits after
// that many.
class DevClient : public ApplicationClient {
  public:
    explicit DevClient(long frameLimit = -1) : frameLimit_(frameLimit) {}

    // With a frame limit nobody is there to answer the display test: the screen's own size counts as
    // accepted before.
    void GetDisplaySettings(uint8_t* record) override;
    void HandleCommand(int32_t command) override;
    void OnFrame() override;
    void Idle() override;
    long FramesSeen() const { return framesSeen_; }

  private:
    long frameLimit_;
    long framesSeen_ = 0;
};
