#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/ApplicationClient.h"
#include "framework/RootObject.h"

// The one object that owns the process: the window, the display, the root pane and the client it
// drives. Reachable everywhere through gApplication.
class Application : public RootObject {
public:
    Application();
    ~Application() override;

    // Sets the quit flag and hands the display settings back to the client to be saved.
    void Quit();
    bool IsQuitting() const { return quitFlag_ != 0; }

    // A scratch block as large as can be had up to size (0: as large as allowed), halving after
    // each failure. Writes the size obtained (0 on failure).
    static void* AllocateLargestBlock(size_t& size);
    static void FreeLargeBlock(void* block);
    // The largest scratch block ever handed out. Asking the machine for all of its free memory
    // over-commits on Linux, so the limit is fixed at build time.
    static constexpr size_t kLargestBlockCap = size_t(256) << 20;

private:
    uint8_t displaySettings_[kDisplaySettingsSize] = {};
    uint8_t quitFlag_ = 0;
    ApplicationClient* client_ = nullptr;
};

extern Application* gApplication;
