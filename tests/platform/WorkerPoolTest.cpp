/*
 * Checks that the shared worker pool does each item exactly once, whether a run is made in one
 * call or started and then waited for or joined. Each test passes a callback and a pointer to its
 * own counters, which the callback updates on whichever thread took the item. Those counters live
 * on the test's stack, so a run has to end before they are read or go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"

using namespace platform;

namespace {

// How many times each item was done.
struct Tally {
    // Atomic because several threads may count at once; sized once in the constructor, since
    // atomics cannot be moved as a growing vector would need.
    std::vector<std::atomic<int>> seen;
    explicit Tally(int items) : seen(size_t(items)) {}
};

// An item done twice ends at 2 and a skipped one at 0, so comparing each counter with 1 catches
// both.
void Count(void* context, int item)
{
    ++static_cast<Tally*>(context)->seen[size_t(item)];
}

TEST(WorkerPoolTest, RunAndStartDoEveryItemOnceWhateverTheThreadCount)
{
    struct Case {
        int items, threads;
        bool started;
    };
    const Case cases[] = {{0, 4, false}, {1, 8, false}, {5, 1, false}, {1000, 3, false}, {1000, 8, false},
                          {0, 4, true},  {1, 8, true},  {7, 1, true},  {1000, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.items << " items on " << c.threads << (c.started ? " started" : ""));
        Tally tally(c.items);
        WorkerPool& pool = WorkerPool::Shared();
        if (c.started) {
            pool.Start(c.items, c.threads, Count, &tally);
            pool.Wait();
            EXPECT_FALSE(pool.Running());
        } else {
            pool.Run(c.items, c.threads, Count, &tally);
        }
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(tally.seen[size_t(i)].load(), 1) << i;
    }
}

TEST(WorkerPoolTest, ALaterRunWaitsForTheStartedOne)
{
    Tally first(2000), second(10);
    WorkerPool& pool = WorkerPool::Shared();
    pool.Start(2000, 7, Count, &first);
    // No Wait stands between the two calls, so Run itself has to see the 2000 items through;
    // otherwise some of the first counters could still be 0 below.
    pool.Run(10, 8, Count, &second);
    // The started run was finished before the second began.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(first.seen[size_t(i)].load(), 1) << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(second.seen[size_t(i)].load(), 1) << i;
    EXPECT_FALSE(pool.Running());
}

TEST(WorkerPoolTest, JoiningAStartedRunDoesEveryItemOnce)
{
    WorkerPool& pool = WorkerPool::Shared();
    pool.Join(); // nothing started: returns at once
    for (const int threads : {1, 3, 7}) {
        SCOPED_TRACE(threads);
        Tally tally(5000);
        pool.Start(5000, threads, Count, &tally);
        pool.Join();
        EXPECT_FALSE(pool.Running());
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(tally.seen[size_t(i)].load(), 1) << i;
    }
}

// The one worker holds its first item until the joining thread has done one of its own.
struct Handshake {
    // Taken on the thread that builds the Handshake, which must therefore be the one that calls
    // Join.
    std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool callerDidOne = false;
    std::atomic<int> done{0};
};

void HoldUntilTheCallerHelps(void* context, int)
{
    auto& h = *static_cast<Handshake*>(context);
    // The wait below releases this mutex while it sleeps, which lets the caller in to set the
    // flag. The flag stays true, so later items on the worker pass without sleeping.
    std::unique_lock<std::mutex> lock(h.mutex);
    if (std::this_thread::get_id() == h.caller) {
        h.callerDidOne = true;
        h.changed.notify_all();
    } else {
        // Bounded, so that a Join that does not help fails the test rather than hanging it.
        h.changed.wait_for(lock, std::chrono::seconds(20), [&] { return h.callerDidOne; });
    }
    ++h.done;
}

TEST(WorkerPoolTest, AJoiningThreadTakesItemsItselfWhileTheWorkersAreBusy)
{
    Handshake handshake;
    WorkerPool& pool = WorkerPool::Shared();
    pool.Start(50, 1, HoldUntilTheCallerHelps, &handshake);
    pool.Join();
    EXPECT_TRUE(handshake.callerDidOne);
    EXPECT_EQ(handshake.done.load(), 50);
    EXPECT_FALSE(pool.Running());
}

} // namespace
