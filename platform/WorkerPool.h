#pragma once
// Private to the device: the threads that share the rasterizing of a flush.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
  public:
    using Task = void (*)(void* context, int item);

    static WorkerPool& Shared();
    static int MachineThreads();
    // The calling thread's place in the pool: 1 and up for its worker threads, each keeping its number
    // for life, and 0 for any other thread. Lets work be given to the same thread run after run.
    static int ThreadIndex();

    ~WorkerPool();

    // Runs task(context, i) for every i in [0, itemCount) on up to threadCount threads, the caller
    // being one of them, and returns when all are done. Items are handed out in order, one at a time.
    void Run(int itemCount, int threadCount, Task task, void* context);

    // Starts task(context, i) for every i in [0, itemCount) on up to threadCount worker threads and
    // returns at once: the caller goes on with other work. One such run at a time; a later Start or
    // Run waits for it first, as does Wait.
    void Start(int itemCount, int threadCount, Task task, void* context);
    void Wait();
    // Like Wait, but the calling thread (the one that started the run) first takes a share of the
    // items still left, so that it draws rather than idles while the run finishes.
    void Join();
    // Whether a run from Start is still going.
    bool Running();

  private:
    void EnsureThreads(int count);
    void WorkerMain(int index);
    void TakeItems();
    bool AllTaken() const { return nextItem_.load(std::memory_order_relaxed) >= itemCount_; }
    // With mutex_ held: waits until a started run has finished.
    void WaitStarted(std::unique_lock<std::mutex>& lock);
    // With mutex_ held and no run going: hands a run of itemCount items to helpers threads.
    void HandOut(int helpers, int itemCount, Task task, void* context);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    uint64_t generation_ = 0;
    int helpersWanted_ = 0; // worker threads taking part in the current run
    int helpersBusy_ = 0;
    Task task_ = nullptr;
    void* context_ = nullptr;
    int itemCount_ = 0;
    // Taken without the mutex; may run past itemCount_, one step for each thread that found none left.
    std::atomic<int> nextItem_{0};
    bool started_ = false; // a run from Start may still be going
};

} // namespace platform
