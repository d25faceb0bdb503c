// Worker threads, started for each call: threads 1..k-1 are std::threads that wait until the
// caller knows how many started, then run the task with that count.
#include "workers.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int MOST = 8;

// The count the hardware reports, at least 1 and at most MOST.
int hardwareThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n > MOST ? MOST : static_cast<int>(n);
}

struct Start {
    WorkersTask task;
    void* context;
    std::atomic<int> threads{0};  // 0 until the caller has started every thread it can
};

void worker(Start* start, int thread)
{
    int k = 0;
    while ((k = start->threads.load(std::memory_order_acquire)) == 0)
        std::this_thread::yield();
    if (thread < k)
        start->task(start->context, thread, k);
}

}  // namespace

int workersWanted()
{
    const char* text = std::getenv("TOLVANE_THREADS");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(text, &end, 10);
        if (errno == 0 && *end == '\0' && n >= 1 && text[0] >= '0' && text[0] <= '9')
            return n > MOST ? MOST : static_cast<int>(n);
    }
    return hardwareThreads();
}

int workersRun(int wanted, WorkersTask task, void* context)
{
    Start start;
    start.task = task;
    start.context = context;
    std::vector<std::thread> threads;
    int k = 1;
    try {
        threads.reserve(static_cast<std::size_t>(wanted - 1));
        for (; k < wanted; ++k)
            threads.emplace_back(worker, &start, k);
    } catch (...) {
        // std::system_error where no thread starts, std::bad_alloc where no vector grows: the
        // call runs on the threads it has.
    }
    start.threads.store(k, std::memory_order_release);
    task(context, 0, k);
    for (std::thread& t : threads)
        t.join();
    return k;
}

void workersStop()
{
}
