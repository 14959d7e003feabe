#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/WorkerPool.h"

using namespace platform;

namespace {

// How many times each item was done.
struct Tally {
    std::vector<std::atomic<int>> seen;
    explicit Tally(int items) : seen(size_t(items)) {}
};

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
    pool.Run(10, 8, Count, &second);
    // The started run was finished before the second began.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(first.seen[size_t(i)].load(), 1) << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(second.seen[size_t(i)].load(), 1) << i;
    EXPECT_FALSE(pool.Running());
}

} // namespace
