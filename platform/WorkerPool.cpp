#include "platform/WorkerPool.h"

#include <algorithm>

namespace platform {

WorkerPool& WorkerPool::Shared()
{
    // Never destroyed: at exit the idle workers simply end with the process. Joining them from a
    // static destructor would break in a forked child (which has the pool but not its threads),
    // and a fatal error exits from deep inside a frame.
    static WorkerPool* pool = new WorkerPool;
    return *pool;
}

namespace {
thread_local int tThreadIndex = 0;
} // namespace

int WorkerPool::ThreadIndex()
{
    return tThreadIndex;
}

int WorkerPool::MachineThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void WorkerPool::EnsureThreads(int count)
{
    while (static_cast<int>(threads_.size()) < count) {
        const int index = static_cast<int>(threads_.size());
        threads_.emplace_back([this, index] { WorkerMain(index); });
    }
}

void WorkerPool::TakeItems()
{
    // The run's task, context and count were set under the mutex before this thread joined it.
    for (;;) {
        const int item = nextItem_.fetch_add(1, std::memory_order_relaxed);
        if (item >= itemCount_)
            return;
        task_(context_, item);
    }
}

void WorkerPool::WorkerMain(int index)
{
    tThreadIndex = index + 1;
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < helpersWanted_); });
            if (stopping_)
                return;
            seen = generation_;
            ++helpersBusy_;
        }
        TakeItems();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --helpersBusy_;
        }
        done_.notify_all();
    }
}

void WorkerPool::WaitStarted(std::unique_lock<std::mutex>& lock)
{
    if (!started_)
        return;
    // Done when every item has been taken and no helper is still working on one.
    done_.wait(lock, [&] { return AllTaken() && helpersBusy_ == 0; });
    started_ = false;
    helpersWanted_ = 0;
}

void WorkerPool::HandOut(int helpers, int itemCount, Task task, void* context)
{
    EnsureThreads(helpers);
    task_ = task;
    context_ = context;
    itemCount_ = itemCount;
    nextItem_.store(0, std::memory_order_relaxed);
    helpersWanted_ = helpers;
    ++generation_;
}

void WorkerPool::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitStarted(lock);
}

void WorkerPool::Join()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (started_ && !AllTaken()) {
        // Counted as a helper, so that the run is not over while this thread still works on an item.
        ++helpersBusy_;
        lock.unlock();
        TakeItems();
        lock.lock();
        --helpersBusy_;
    }
    WaitStarted(lock);
}

bool WorkerPool::Running()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_ && !(AllTaken() && helpersBusy_ == 0);
}

void WorkerPool::Start(int itemCount, int threadCount, Task task, void* context)
{
    const int helpers = std::min(threadCount, itemCount);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitStarted(lock);
        if (helpers <= 0)
            return;
        HandOut(helpers, itemCount, task, context);
        started_ = true;
    }
    wake_.notify_all();
}

void WorkerPool::Run(int itemCount, int threadCount, Task task, void* context)
{
    Wait();
    const int helpers = std::min(threadCount, itemCount) - 1;
    if (helpers <= 0) {
        for (int i = 0; i < itemCount; ++i)
            task(context, i);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitStarted(lock);
        HandOut(helpers, itemCount, task, context);
    }
    wake_.notify_all();
    TakeItems();
    std::unique_lock<std::mutex> lock(mutex_);
    // Every item has been taken; wait for the helpers still working on theirs.
    done_.wait(lock, [&] { return helpersBusy_ == 0; });
    helpersWanted_ = 0;
}

} // namespace platform
