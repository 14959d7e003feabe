#pragma once
#include <cstdint>

// Thins out the frames of a long computation that shows its progress: presenting a whole frame
// costs tens of milliseconds on a window system, far more than the work between two changes of
// a progress bar. A frame is let through when the interval has passed since the last one let
// through; the first after Restart always is, and the caller lets the last one through itself.
// Nothing here ever waits.
class FramePacer {
  public:
    using Clock = uint32_t (*)();
    // About ten frames a second: the bar still moves smoothly to the eye.
    static constexpr uint32_t kDefaultInterval = 100;

    // Paced by the interval all progress frames share (SharedInterval); the clock defaults to the
    // game's tick count, tests hand in their own.
    explicit FramePacer(Clock clock = nullptr);
    // Paced by an interval of its own.
    FramePacer(Clock clock, uint32_t interval);

    // The interval of the pacers that follow the shared one; 0 lets every frame through (the
    // benchmarks measure the wait with and without pacing).
    static void SetSharedInterval(uint32_t ms);
    static uint32_t SharedInterval();

    // The next Due answers true whatever the time.
    void Restart() { started_ = false; }
    // Whether a frame is due now; when it is, the time is noted as the last frame's.
    bool Due();
    // Notes that a frame was presented now (one the caller let through itself).
    void Presented();

  private:
    uint32_t Now() const;

    Clock clock_;
    bool ownInterval_;
    uint32_t interval_;
    uint32_t last_ = 0;
    bool started_ = false;
};
