#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Device3D.h"
#include "platform/WorkerPool.h"
#include "support/TestRandom.h"

using namespace platform;

namespace {

// A device with its own colour and depth, as the game's screen and pick devices have.
struct Screen {
    int width, height;
    SurfaceBuffer color;
    std::vector<uint16_t> depth;
    Device3D device;

    Screen(int w, int h, int workers) : width(w), height(h), color(w, h), depth(size_t(w) * h, 0xFFFF)
    {
        device.SetWorkerCount(workers);
        DepthTarget d{depth.data(), w, h, w};
        EXPECT_TRUE(device.SetTargets(ColorTarget::Of(color.View()), &d));
    }
    std::vector<uint16_t> Pixels()
    {
        const uint16_t* pixels = static_cast<const uint16_t*>(device.LockColor().pixels);
        std::vector<uint16_t> out(pixels, pixels + size_t(width) * height);
        out.insert(out.end(), depth.begin(), depth.end());
        return out;
    }
};

// Frame lengths that take every way through the threads in turn: one chunk drawn at the flush, several
// chunks binned and drawn together, and queues handed to the workers while the next fills, once or
// several times a frame.
constexpr int kFrameTriangles[] = {300, 700, 1100, 2100, 2600, 4200};
// Where in a long frame the other device is drawn and read back, while the screen's workers are busy.
constexpr int kOtherDeviceAt = 2300;

// Draws one frame of small and a few tall triangles; now and then the other device is drawn and read
// back in the middle of it, as a pick does while the screen's queue is with the workers.
void DrawFrame(Screen& screen, Screen* other, int frame)
{
    Device3D& device = screen.device;
    const int triangles = kFrameTriangles[frame % std::size(kFrameTriangles)];
    TestRandom rnd{uint32_t(frame) * 7919u + 1u};
    device.ClearColor({0, 0, screen.width, screen.height}, 0);
    device.ClearDepth({0, 0, screen.width, screen.height}, 1.0f);
    for (int i = 0; i < triangles; ++i) {
        if (i % 400 == 0)
            device.SetBlend(i % 800 == 0);
        if (i == kOtherDeviceAt && other) {
            TestRandom pick{uint32_t(frame)};
            other->device.ClearDepth({0, 0, other->width, other->height}, 1.0f);
            for (int k = 0; k < 600; ++k) {
                const float x = pick(float(other->width)), y = pick(float(other->height)), z = pick(1);
                const ColorVertex v[3] = {{x, y, z, 1, 0xFF000000u | uint32_t(k)},
                                          {x + 3 + pick(5), y + pick(3), z, 1, 0xFF000000u | uint32_t(k)},
                                          {x + pick(3), y + 3 + pick(5), z, 1, 0xFF000000u | uint32_t(k)}};
                other->device.Draw(PrimitiveKind::TriangleList, v, 3);
            }
            other->device.LockColor();
        }
        const float x = rnd(float(screen.width + 20)) - 10, y = rnd(float(screen.height + 20)) - 10;
        // One in fifty reaches over many bands of rows.
        const float size = i % 50 == 0 ? 120.0f : 6.0f + rnd(10);
        const float z = rnd(1);
        const uint32_t color = 0xFF000000u | uint32_t(rnd(16777215.0f));
        const ColorVertex v[3] = {{x, y, z, 1, color},
                                  {x + size, y + rnd(size), z, 1, color},
                                  {x + rnd(size), y + size, z, 1, color}};
        device.Draw(PrimitiveKind::TriangleList, v, 3);
    }
}

// Thousands of frames on more drawing threads than the machine has, so that the threads binning a queue
// are often descheduled and those drawing its bands give up spinning and sleep until the chunks they need
// are binned. A wake-up lost there leaves the frame unfinished for good: the watchdog fails the run
// rather than let it hang.
TEST(Device3DStressTest, ThousandsOfFramesOnOversubscribedWorkersAllFinish)
{
    constexpr int kFrames = 2000;
    constexpr auto kStall = std::chrono::seconds(30);
    // Tall, so that its many bands of rows keep many threads drawing at once.
    constexpr int kWidth = 128, kHeight = 480;
    const int workers = std::min(64, 4 * WorkerPool::MachineThreads());

    std::atomic<int> framesDone{0};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::vector<uint16_t> lastFrame;
    std::thread drawing([&] {
        Screen screen(kWidth, kHeight, workers);
        Screen other(64, 48, 3);
        for (int frame = 0; frame < kFrames; ++frame) {
            DrawFrame(screen, &other, frame);
            screen.device.LockColor();
            framesDone.fetch_add(1, std::memory_order_relaxed);
        }
        lastFrame = screen.Pixels();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });

    std::unique_lock<std::mutex> lock(mutex);
    int seen = -1;
    while (!done) {
        const int now = framesDone.load(std::memory_order_relaxed);
        if (now == seen) {
            // The drawing thread cannot be stopped or joined: say where it stopped and end the run.
            ADD_FAILURE() << "drawing stalled after " << now << " of " << kFrames << " frames";
            std::fflush(stdout);
            std::_Exit(EXIT_FAILURE);
        }
        seen = now;
        finished.wait_for(lock, kStall, [&] { return done; });
    }
    lock.unlock();
    drawing.join();
    EXPECT_EQ(framesDone.load(), kFrames);

    // The threads changed nothing in what was drawn.
    Screen alone(kWidth, kHeight, 1);
    DrawFrame(alone, nullptr, kFrames - 1);
    EXPECT_EQ(lastFrame, alone.Pixels());
}

} // namespace
