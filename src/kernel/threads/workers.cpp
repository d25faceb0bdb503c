// Worker threads: a persistent pool of at most 7 threads beside the caller's, started on demand
// and kept between calls. Each worker has a slot of its own, padded to a cache line, with a
// ticket the caller advances to hand it a task; after a task the worker spins on its ticket for
// a short while, so that a loop of big calls finds it awake, and then sleeps on its slot's
// condition variable. The caller waits for the tasks the same way.
#include "workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace {

const int MOST_THREADS = 8;
const int MOST_WORKERS = MOST_THREADS - 1;

// How long a worker, or the caller waiting for the workers, polls before it sleeps. Waking a
// sleeping thread costs tens of microseconds; polling about as long makes a run of big calls
// pay it at most once, and idle workers soon give their core back.
const std::chrono::microseconds SPIN_TIME(50);

// One step of a polling loop: tells the core we spin, so that it spends less on the loop and
// gives a hyperthread sibling the pipes.
inline void relax()
{
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
    _mm_pause();
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Polls ready() for SPIN_TIME; true as soon as it holds.
template <class Ready>
bool spinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (ready())
                return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

// The slots and the completion count are padded to cache lines on purpose; MSVC's warning
// that a structure was padded for its alignment would only say so.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4324)
#endif

// A worker's slot. The ticket counts the tasks handed to it; the caller advances it under the
// slot's mutex, so that a worker checking it under the same mutex before it sleeps cannot miss
// the notification.
struct alignas(64) Slot {
    std::atomic<uint64_t> ticket{0};
    bool stop = false;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

struct Pool {
    Slot slots[MOST_WORKERS];
    int started = 0;  // slots[0..started) have a running thread

    // The run being handed out: read by a worker after its ticket moves, written by the caller
    // only while no worker is in a task.
    WorkersTask task = nullptr;
    void* context = nullptr;
    int threads = 1;

    // Workers still in the current run's task; the one that brings it to 0 tells the caller.
    alignas(64) std::atomic<int> running{0};
    std::mutex doneMutex;
    std::condition_variable done;

    // Held for a whole run and by workersStop: a second run while one is in progress (from
    // another thread, or from inside a task) takes the caller's thread alone rather than hand
    // a worker two tasks.
    std::mutex runMutex;

    ~Pool()
    {
#if defined(_WIN32)
        // In a DLL this runs under the loader lock, where a worker could not exit to be joined:
        // the host stops the pool through mexAtExit before it unloads the module, and at the
        // process's exit Windows has already ended every other thread.
        for (int w = 0; w < started; ++w)
            slots[w].thread.detach();
#else
        // A host that unloads the module without its exit hook, or the process's exit.
        stop();
#endif
    }

    // Worker w's loop, thread w + 1 of every run it takes part in; `seen` is its ticket when
    // it was started, so that a task handed out before the thread got going is not missed.
    void work(int w, uint64_t seen)
    {
        Slot& slot = slots[w];
        for (;;) {
            if (!spinUntil([&] { return slot.ticket.load(std::memory_order_acquire) != seen; })) {
                std::unique_lock<std::mutex> lock(slot.mutex);
                slot.wake.wait(lock, [&] {
                    return slot.stop || slot.ticket.load(std::memory_order_relaxed) != seen;
                });
                if (slot.stop)
                    return;
            }
            seen = slot.ticket.load(std::memory_order_acquire);
            task(context, w + 1, threads);
            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(doneMutex);
                done.notify_one();
            }
        }
    }

    // Starts workers until `workers` run or one cannot be had; returns how many run.
    int ensure(int workers)
    {
        while (started < workers) {
            Slot& slot = slots[started];
            slot.stop = false;
            try {
                slot.thread = std::thread(&Pool::work, this, started,
                                          slot.ticket.load(std::memory_order_relaxed));
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
            ++started;
        }
        return started < workers ? started : workers;
    }

    int run(int wanted, WorkersTask runTask, void* runContext)
    {
        const int workers = ensure((wanted < MOST_THREADS ? wanted : MOST_THREADS) - 1);
        task = runTask;
        context = runContext;
        threads = workers + 1;
        running.store(workers, std::memory_order_relaxed);
        for (int w = 0; w < workers; ++w) {
            Slot& slot = slots[w];
            {
                std::lock_guard<std::mutex> lock(slot.mutex);
                slot.ticket.fetch_add(1, std::memory_order_release);
            }
            slot.wake.notify_one();
        }
        runTask(runContext, 0, workers + 1);
        if (!spinUntil([&] { return running.load(std::memory_order_acquire) == 0; })) {
            std::unique_lock<std::mutex> lock(doneMutex);
            done.wait(lock, [&] { return running.load(std::memory_order_acquire) == 0; });
        }
        return workers + 1;
    }

    void stop()
    {
        for (int w = 0; w < started; ++w) {
            Slot& slot = slots[w];
            {
                std::lock_guard<std::mutex> lock(slot.mutex);
                slot.stop = true;
            }
            slot.wake.notify_one();
            slot.thread.join();
        }
        started = 0;
    }
};

#if defined(_MSC_VER)
#pragma warning(pop)
#endif

Pool& pool()
{
    static Pool p;
    return p;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int threadsSetting(const char* text)
{
    if (text == nullptr)
        return 0;
    while (isSpace(*text))
        ++text;
    if (*text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return 0;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value > MOST_THREADS ? value : value * 10 + (*text - '0');
    while (isSpace(*text))
        ++text;
    if (*text != '\0')
        return 0;
    return value > MOST_THREADS ? MOST_THREADS : value;
}

// On Linux the cores the affinity mask of the thread that first asks allows (the process's,
// unless the host pinned that thread; the workers inherit it), since the hardware's count
// ignores taskset and a container's cpuset, and a pipeline thread without a core of its own
// stalls the others. Asked once: the C++ runtime may read the count from the file system each
// time.
int workersAvailable()
{
    static const int count = [] {
        unsigned n = std::thread::hardware_concurrency();
#if defined(__linux__)
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            n = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
        return n == 0 ? 1 : n > static_cast<unsigned>(MOST_THREADS) ? MOST_THREADS
                                                                     : static_cast<int>(n);
    }();
    return count;
}

int workersRun(int wanted, WorkersTask task, void* context)
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.runMutex, std::try_to_lock);
    if (wanted <= 1 || !lock.owns_lock()) {
        task(context, 0, 1);
        return 1;
    }
    return p.run(wanted, task, context);
}

void workersStop()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.runMutex);
    p.stop();
}
