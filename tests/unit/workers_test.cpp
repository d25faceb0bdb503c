// The worker pool: the thread cap hosts read from TOLVANE_THREADS and the count without one,
// tasks that really run at the same time on distinct threads, runs after runs, stopping and starting again, and a pool
// whose threads cannot be had.
#include "threads/workers.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WORKERS_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WORKERS_TEST_SANITIZED 1
#endif

// Operator new that can be told to fail, for a pool whose threads cannot be had: a negative
// budget is unlimited, otherwise that many more allocations succeed. The sanitizers bring
// their own operator new, so their builds keep it.
#if !defined(WORKERS_TEST_SANITIZED)
namespace {
std::atomic<long> newBudget{-1};
}

void* operator new(std::size_t size)
{
    long budget = newBudget.load();
    while (budget >= 0) {
        if (budget == 0)
            throw std::bad_alloc();
        if (newBudget.compare_exchange_weak(budget, budget - 1))
            break;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

// The default count: the cores this process may run on, at most 8. Where CTest starts the
// test under taskset, TOLVANE_TEST_CORES says how many it allowed, so that the default's
// source is checked too, not only restated.
int hardwareDefault()
{
    if (const char* cores = std::getenv("TOLVANE_TEST_CORES"))
        return std::atoi(cores);
    unsigned n = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        n = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return n == 0 ? 1 : n > 8 ? 8 : static_cast<int>(n);
}

// The cap a host reads from TOLVANE_THREADS, and the count where it sets none.
TEST(Workers, SettingParsesAsHostsReadIt)
{
    struct Case {
        const char* value;  // null: unset
        int cap;            // 0: none
    };
    const Case cases[] = {
        {nullptr, 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 7}, {"8", 8},
        // Above the cap, however far: 8.
        {"9", 8}, {"64", 8}, {"99999999999999999999999999", 8},
        // Written as people write numbers in a shell or setenv.
        {" 3", 3}, {"3 ", 3}, {"\t4\n", 4}, {"  5  ", 5}, {"+3", 3}, {"007", 7},
        // Not a positive integer: no cap.
        {"", 0}, {" ", 0}, {"0", 0}, {"00", 0}, {"-2", 0}, {"-0", 0}, {"+", 0}, {"++3", 0},
        {"+-3", 0}, {"3x", 0}, {"x3", 0}, {"3.0", 0}, {"2.5", 0}, {"3 4", 0}, {"0x4", 0},
        {"1e1", 0}, {"four", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threadsSetting(c.value), c.cap)
            << "TOLVANE_THREADS=" << (c.value ? "\"" + std::string(c.value) + "\"" : "(unset)");
    EXPECT_EQ(workersAvailable(), hardwareDefault());
}

// What each task of one run saw. Every task waits until all `threads` of the run have
// arrived, so the run passes only if they really ran at the same time; the wait gives up after
// a minute, so that a pool that runs them one after another fails instead of hanging.
struct Meeting {
    std::atomic<int> arrived{0};
    std::atomic<int> calls[8] = {};
    std::atomic<int> badArguments{0};
    std::thread::id ids[8];
    bool met[8] = {};

    static void task(void* context, int thread, int threads)
    {
        Meeting& m = *static_cast<Meeting*>(context);
        if (threads < 1 || threads > 8 || thread < 0 || thread >= threads) {
            m.badArguments.fetch_add(1);
            return;
        }
        m.calls[thread].fetch_add(1);
        m.ids[thread] = std::this_thread::get_id();
        m.arrived.fetch_add(1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m.arrived.load() < threads && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        m.met[thread] = m.arrived.load() >= threads;
    }

    // Empty when k tasks, threads 0..k-1, ran once each, together, on k distinct threads, the
    // first on this one.
    std::string check(int k) const
    {
        std::string problems;
        if (badArguments.load() != 0)
            problems += " tasks got bad arguments;";
        std::set<std::thread::id> distinct;
        for (int t = 0; t < 8; ++t) {
            const int expected = t < k ? 1 : 0;
            if (calls[t].load() != expected)
                problems += " thread " + std::to_string(t) + " ran " +
                            std::to_string(calls[t].load()) + " times;";
            if (t < k) {
                distinct.insert(ids[t]);
                if (!met[t])
                    problems += " thread " + std::to_string(t) + " never met the others;";
            }
        }
        if (static_cast<int>(distinct.size()) != k)
            problems += " the tasks shared threads;";
        if (k >= 1 && ids[0] != std::this_thread::get_id())
            problems += " thread 0 is not the caller's;";
        return problems;
    }
};

// Threads of this process, where the system shows them; -1 elsewhere.
int processThreads()
{
#if defined(__linux__)
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
#else
    return -1;
#endif
}

TEST(Workers, RunsTheTasksTogetherOnDistinctThreads)
{
    for (int wanted : {1, 2, 3, 4, 5, 6, 7, 8, 9, 20}) {
        Meeting m;
        const int k = workersRun(wanted, Meeting::task, &m);
        EXPECT_EQ(k, wanted < 8 ? wanted : 8) << "wanted " << wanted;
        EXPECT_EQ(m.check(k), "") << "wanted " << wanted << ", got " << k;
    }
}

// A task's plain writes are seen by the caller, and by the next run's tasks on other threads,
// once workersRun has returned (ThreadSanitizer checks that ordering); workers that slept
// between runs wake for the next.
TEST(Workers, RepeatedRunsHandOutEveryIndexOnce)
{
    struct Tally {
        long perIndex[8] = {};
        std::atomic<int> sum{0};
        static void task(void* context, int thread, int threads)
        {
            Tally& t = *static_cast<Tally*>(context);
            if (thread >= 0 && thread < threads && threads <= 8)
                ++t.perIndex[thread];
            t.sum.fetch_add(thread + 1);
        }
    };
    const int pattern[] = {8, 3, 1, 5, 2, 8, 7, 4, 6};
    Tally tally;
    long expected[8] = {};
    int wrongSums = 0;
    for (int run = 0; run < 2000; ++run) {
        if (run % 250 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int wanted = pattern[run % 9];
        tally.sum.store(0);
        const int k = workersRun(wanted, Tally::task, &tally);
        ASSERT_EQ(k, wanted) << "run " << run;
        for (int t = 0; t < k; ++t)
            ++expected[t];
        wrongSums += tally.sum.load() != k * (k + 1) / 2;
    }
    EXPECT_EQ(wrongSums, 0);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(tally.perIndex[t], expected[t]) << "thread " << t;
}

TEST(Workers, StopJoinsEveryWorkerAndTheNextRunStartsThemAgain)
{
    // A first run and stop, so that threads a runtime starts with the process's first thread
    // of its own (ThreadSanitizer's) are there before counting.
    {
        Meeting m;
        EXPECT_EQ(workersRun(2, Meeting::task, &m), 2);
    }
    workersStop();
    workersStop();
    // A joined thread can stay listed for a moment (under qemu-user it does), so each count
    // waits up to 2 s for the list to settle; a worker that outlives workersStop stays listed.
    const auto settled = [](int want) {
        int n = processThreads();
        for (int i = 0; i < 200 && n != want; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            n = processThreads();
        }
        return n;
    };
    int alone = processThreads();
    for (int i = 0; i < 20 && alone >= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = processThreads();
        if (now == alone && i >= 2)
            break;
        alone = now;
    }
    const auto expectWorkers = [alone, &settled](int workers, const std::string& when) {
        if (alone < 0)
            return;
        EXPECT_EQ(settled(alone + workers), alone + workers) << when;
    };
    {
        Meeting m;
        EXPECT_EQ(workersRun(1, Meeting::task, &m), 1);
        EXPECT_EQ(m.check(1), "");
        expectWorkers(0, "a run on one thread started workers");
    }
    for (int round = 0; round < 3; ++round) {
        Meeting m;
        const int k = workersRun(5, Meeting::task, &m);
        EXPECT_EQ(k, 5);
        EXPECT_EQ(m.check(k), "") << "round " << round;
        expectWorkers(4, "round " + std::to_string(round));
        workersStop();
        expectWorkers(0, "workers outlived workersStop, round " + std::to_string(round));
    }
    Meeting m;
    const int k = workersRun(8, Meeting::task, &m);
    EXPECT_EQ(k, 8);
    EXPECT_EQ(m.check(k), "");
}

// A run started from inside a task takes that task's thread alone: a worker is never handed
// a second task while it holds one.
TEST(Workers, RunInsideATaskStaysOnItsThread)
{
    struct Nest {
        std::atomic<int> innerThreads[8] = {};
        std::atomic<int> innerOnOwnThread{0};
        static void inner(void* context, int thread, int threads)
        {
            auto* same = static_cast<std::pair<std::thread::id, bool>*>(context);
            same->second = thread == 0 && threads == 1 && same->first == std::this_thread::get_id();
        }
        static void outer(void* context, int thread, int)
        {
            Nest& n = *static_cast<Nest*>(context);
            std::pair<std::thread::id, bool> same{std::this_thread::get_id(), false};
            n.innerThreads[thread].store(workersRun(4, inner, &same));
            n.innerOnOwnThread.fetch_add(same.second ? 1 : 0);
        }
    };
    Nest n;
    const int k = workersRun(4, Nest::outer, &n);
    EXPECT_EQ(k, 4);
    for (int t = 0; t < k; ++t)
        EXPECT_EQ(n.innerThreads[t].load(), 1) << "thread " << t;
    EXPECT_EQ(n.innerOnOwnThread.load(), k);
}

#if !defined(WORKERS_TEST_SANITIZED)
TEST(Workers, ThreadsThatCannotBeHadLeaveTheRunToThoseThatCan)
{
    workersStop();
    {
        Meeting m;
        newBudget.store(0);
        const int k = workersRun(4, Meeting::task, &m);
        newBudget.store(-1);
        EXPECT_EQ(k, 1);
        EXPECT_EQ(m.check(k), "");
    }
    // Some workers start before allocation fails: the run takes those.
    for (long budget : {1L, 2L}) {
        workersStop();
        Meeting m;
        newBudget.store(budget);
        const int k = workersRun(6, Meeting::task, &m);
        newBudget.store(-1);
        EXPECT_GE(k, 1) << "budget " << budget;
        EXPECT_LT(k, 6) << "budget " << budget;
        EXPECT_EQ(m.check(k), "") << "budget " << budget;
    }
    // Once threads can be had again, the next run starts the rest.
    Meeting m;
    const int k = workersRun(6, Meeting::task, &m);
    EXPECT_EQ(k, 6);
    EXPECT_EQ(m.check(k), "");
    workersStop();
}
#endif

}  // namespace
