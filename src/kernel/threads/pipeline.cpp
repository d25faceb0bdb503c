// The pipeline of threads over stretches of sections; see pipeline.h.
//
// Between thread t and thread t + 1 sits a ring of a few block-sized slots: t writes the last
// section's outputs for block b (and for the filter its partial sums) into slot b % RING, and
// t + 1 copies the slot into buffers of its own and runs its stretch from them. Thread t's
// stretch writes the outputs into the slot itself, its wavefront's steady steps with streaming
// stores (AllpassStretch::handOff), and the filter's sums go into a buffer of t's own, copied
// into the slot with streaming stores; so no more than the few lines of a block's fill and
// drain sit modified in t's cache when t + 1 reads them, and t never waits to take back lines
// that t + 1 holds. Slots filled with plain stores were slower for both threads. The streamed
// slot is read from memory; copying it out costs little where reading it in place is as fast,
// and saves much where the cores sit on several core complexes, so the slot is copied. The copy
// also frees the slot before the stretch runs (docs/performance.md, "The hand-off between
// threads"). The taps need no ring: the column before a stretch is in the caller's matrix,
// written by the thread before with plain stores, and copied out the same way.
//
// Everything one thread writes often sits in cache lines of its own, against false sharing.

#include "fp_exact.h"

#include "pipeline.h"

#include "workers.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif
#if TOLVANE_TARGET_SSE2
#include <emmintrin.h>
#endif

namespace {

// Slots a ring holds: a thread may run this many blocks ahead of the next one.
constexpr int64_t RING = 4;
// Doubles a cache line holds; every per-thread buffer starts on a line of its own.
constexpr std::size_t LINE = 64 / sizeof(double);
// A waiting thread spins this long before it gives up its core between polls: longer than a
// neighbour in step takes to hand a block on (up to a block of 16384 samples through a
// 128-section stretch, some 180 us here), since on a busy machine a yield can hand the core to
// another process for a whole time slice, and the threads behind wait with it.
constexpr std::chrono::microseconds SPIN_TIME{200};

struct alignas(64) Counter {
    std::atomic<int64_t> value{0};
};

std::size_t lines(std::size_t doubles)
{
    return (doubles + LINE - 1) / LINE * LINE;
}

// A buffer of this many doubles and the lines after it that keep the next one off its offsets
// modulo 4 KiB: copies between buffers a power of two apart stall on false store-to-load
// dependencies (docs/performance.md, "The hand-off between threads").
std::size_t span(std::size_t doubles)
{
    return lines(doubles) + 3 * LINE;
}

// A hint to the core that this is a spin-wait loop.
inline void relax()
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_pause();
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Returns once counter >= target; spins for SPIN_TIME, then yields between polls.
void waitFor(const std::atomic<int64_t>& counter, int64_t target)
{
    if (counter.load(std::memory_order_acquire) >= target)
        return;
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    bool spinning = true;
    int polls = 0;
    while (counter.load(std::memory_order_acquire) < target) {
        if (!spinning) {
            std::this_thread::yield();
        } else {
            relax();
            if (++polls % 64 == 0)
                spinning = std::chrono::steady_clock::now() < until;
        }
    }
}

// One call, as every thread of it sees it.
struct Call : AllpassCall {
    const AllpassPathInfo* path;
    AllpassSchedule schedule;
    AllpassSchedule stretchSchedule;
    int32_t block;

    const double* initial;  // the state as the call found it: tap g0 before the call
    Counter* done;          // done[t]: blocks thread t has handed on
    Counter* consumed;      // consumed[t]: blocks of ring t - 1 that thread t has copied out
    double* own;            // thread t's buffers from own + t * ownSize
    std::size_t ownSize;
    double* rings;          // the ring after thread t from rings + t * ringSize
    std::size_t ringSize;
    std::size_t slotSize;   // a slot: the values, then for the filter the sums
};

// The single-thread call.
void single(const Call& c)
{
    switch (c.form) {
    case AllpassForm::state:
        return c.path->cascade(c.samples, c.order, c.lambda, c.count, c.state, c.schedule);
    case AllpassForm::taps:
        return c.path->cascadeTaps(c.samples, c.order, c.lambda, c.count, c.state, c.taps,
                                   c.stride);
    case AllpassForm::filter:
        return c.path->filter(c.samples, c.order, c.lambda, c.count, c.state, c.b, c.y);
    case AllpassForm::correlate:
        return c.path->correlate(c.samples, c.order, c.lambda, c.count, c.state, c.r);
    }
}

// The threads that get sections: one a vector of the path's lanes at most.
int stretches(int threads, int32_t order, int32_t lanes)
{
    const int64_t units = (static_cast<int64_t>(order) + lanes - 1) / lanes;
    return static_cast<int>(threads < units ? threads : units);
}

// Thread t's sections [*g0, *g1) of k: the vectors shared out evenly, the thread's whole
// groups first (Cascade::stretch), so every boundary but the order's end falls on a vector's.
void stretchOf(int t, int k, int32_t order, int32_t lanes, int32_t* g0, int32_t* g1)
{
    const int64_t units = (static_cast<int64_t>(order) + lanes - 1) / lanes;
    const int64_t first = units * t / k * lanes;
    const int64_t last = units * (t + 1) / k * lanes;
    *g0 = static_cast<int32_t>(first);
    *g1 = static_cast<int32_t>(last < order ? last : order);
}

// Copies n doubles in pieces of 2 KiB: glibc copies larger blocks with rep movsb, which AMD
// CPUs run many times slower where the copy lies 8 bytes past the source modulo 4 KiB
// (docs/performance.md, "The hand-off between threads").
void copy(double* to, const double* from, int64_t n)
{
    constexpr int64_t PIECE = 256;
    for (int64_t i = 0; i < n; i += PIECE)
        std::memcpy(to + i, from + i,
                    static_cast<std::size_t>(n - i < PIECE ? n - i : PIECE) * sizeof(double));
}

#if TOLVANE_TARGET_SSE2
#define TOLVANE_STREAM_STORES 1
#endif

// Copies n doubles into a ring's slot, from and to line-aligned buffers (the filter's sums).
// On x86 with streaming stores, which take no ownership of the lines first: the next thread
// read them a few blocks ago, and fetching each one back from its cache is slow
// (docs/performance.md, "The hand-off between threads"). The fence orders them before the
// release that hands the slot on.
void handOn(double* to, const double* from, int64_t n)
{
#if defined(TOLVANE_STREAM_STORES)
    int64_t i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_stream_pd(to + i, _mm_load_pd(from + i));
    for (; i < n; ++i)
        to[i] = from[i];
    _mm_sfence();
#else
    copy(to, from, n);
#endif
}

// Orders the streaming stores a stretch wrote into a slot (AllpassStretch::handOff) before
// the release that hands the slot on.
void fence()
{
#if defined(TOLVANE_STREAM_STORES)
    _mm_sfence();
#endif
}

// Thread t's task of `threads`: its stretch over every block, in step with its neighbours;
// thread 0 alone runs the single-thread call where the order allows one stretch only.
void runThread(void* context, int t, int threads)
{
    const Call& c = *static_cast<const Call*>(context);
    const int k = stretches(threads, c.order, c.path->lanes);
    if (k <= 1) {
        if (t == 0)
            single(c);
        return;
    }
    if (t >= k)
        return;
    int32_t g0 = 0, g1 = 0;
    stretchOf(t, k, c.order, c.path->lanes, &g0, &g1);
    const int32_t n = g1 - g0;
    const bool last = t == k - 1;
    const bool taps = c.form == AllpassForm::taps;
    const bool filter = c.form == AllpassForm::filter;
    const bool correlate = c.form == AllpassForm::correlate;
    const std::size_t block = static_cast<std::size_t>(c.block);

    // This thread's own lines: the block's values and sums, its sections' state and sums.
    double* const values = c.own + static_cast<std::size_t>(t) * c.ownSize;
    double* const sums = values + span(block);
    double* const state = sums + span(block);
    double* const acc = state + span(static_cast<std::size_t>(c.order));
    std::memcpy(state, c.initial + g0 + 1, static_cast<std::size_t>(n) * sizeof(double));
    // Each thread reads and writes only its own entries of r; r[0] is the first thread's.
    double energy = 0.0;
    if (correlate) {
        std::memcpy(acc, c.r + g0 + 1, static_cast<std::size_t>(n) * sizeof(double));
        if (t == 0)
            energy = c.r[0];
    }
    const double* const ringIn =
        t > 0 ? c.rings + static_cast<std::size_t>(t - 1) * c.ringSize : nullptr;
    double* const ringOut = c.rings + static_cast<std::size_t>(t) * c.ringSize;

    AllpassStretch s;
    s.form = c.form;
    s.schedule = c.stretchSchedule;
    s.order = n;
    s.lambda = c.lambda;
    s.state = state;
    s.out = values;
    s.feeds = !last && !taps;
    s.stride = c.stride;
    s.first = filter ? c.b[0] : 0.0;
    s.coef = filter ? c.b + g0 + 1 : nullptr;
    s.sumIn = filter && t > 0 ? sums : nullptr;
    s.acc = acc;
    s.energy = t == 0 ? &energy : nullptr;

    double tap0 = c.initial[g0];
    const int64_t blocks = (static_cast<int64_t>(c.count) + c.block - 1) / c.block;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t first = b * c.block;
        const int64_t m = c.count - first < c.block ? c.count - first : c.block;
        const std::size_t at = static_cast<std::size_t>(first);
        const double* in = c.samples + at;
        if (t > 0) {
            waitFor(c.done[t - 1].value, b + 1);
            if (taps) {
                copy(values, c.taps + static_cast<std::size_t>(g0) * c.stride + at, m);
            } else {
                const double* slot = ringIn + static_cast<std::size_t>(b % RING) * c.slotSize;
                copy(values, slot, m);
                if (filter)
                    copy(sums, slot + span(block), m);
                c.consumed[t].value.store(b + 1, std::memory_order_release);
            }
            in = values;
        } else if (taps) {
            copy(c.taps + at, in, m);
        }
        s.in = in;
        s.count = static_cast<int32_t>(m);
        s.tap0 = tap0;
        tap0 = in[m - 1];
        s.taps = taps ? c.taps + static_cast<std::size_t>(g0 + 1) * c.stride + at : nullptr;
        s.sumOut = filter ? (last ? c.y + at : sums) : nullptr;
        s.x = c.samples + at;
        // The stretch writes the last section's outputs straight into the next thread's slot,
        // once that thread has copied out the block the slot held.
        double* const slot =
            last || taps ? nullptr : ringOut + static_cast<std::size_t>(b % RING) * c.slotSize;
        if (slot != nullptr)
            waitFor(c.consumed[t + 1].value, b + 1 - RING);
        s.handOff = slot;
        c.path->stretch(s);
        if (!last) {
            if (slot != nullptr) {
                fence();
                if (filter)
                    handOn(slot + span(block), sums, m);
            }
            c.done[t].value.store(b + 1, std::memory_order_release);
        }
    }

    std::memcpy(c.state + g0 + 1, state, static_cast<std::size_t>(n) * sizeof(double));
    if (t == 0)
        c.state[0] = tap0;
    if (correlate) {
        std::memcpy(c.r + g0 + 1, acc, static_cast<std::size_t>(n) * sizeof(double));
        if (t == 0)
            c.r[0] = energy;
    }
}

// Runs the call on up to `threads` threads; on one where the path, the order or the memory
// allow no more.
void run(Call& c, int threads)
{
    if (c.path->stretch == nullptr || stretches(threads, c.order, c.path->lanes) <= 1)
        return single(c);
    const std::size_t block = static_cast<std::size_t>(c.block);
    const std::size_t order = static_cast<std::size_t>(c.order);
    const bool filter = c.form == AllpassForm::filter;
    c.ownSize = 2 * span(block) + 2 * span(order);
    c.slotSize = (filter ? 2 : 1) * span(block);
    c.ringSize = c.form == AllpassForm::taps ? 0 : static_cast<std::size_t>(RING) * c.slotSize;
    const std::size_t k = static_cast<std::size_t>(threads);
    std::unique_ptr<double[]> memory;
    std::unique_ptr<Counter[]> counters;
    try {
        memory.reset(new double[LINE + lines(order + 1) + k * (c.ownSize + c.ringSize)]);
        counters.reset(new Counter[2 * k]);
    } catch (const std::bad_alloc&) {
        return single(c);
    }
    // The first line boundary in the block: new[] promises only a double's alignment.
    double* base = memory.get();
    while (reinterpret_cast<std::uintptr_t>(base) % 64 != 0)
        ++base;
    double* initial = base;
    std::memcpy(initial, c.state, (order + 1) * sizeof(double));
    c.initial = initial;
    c.own = initial + lines(order + 1);
    c.rings = c.own + k * c.ownSize;
    c.done = counters.get();
    c.consumed = counters.get() + k;
    workersRun(threads, runThread, &c);
}

}  // namespace

void pipelineRun(const AllpassCall& call, const AllpassPlan& plan)
{
    Call c{};
    static_cast<AllpassCall&>(c) = call;
    c.path = &allpassPathInfo(plan.path);
    c.schedule = plan.schedule;
    c.stretchSchedule = plan.stretchSchedule;
    c.block = plan.block;
    run(c, plan.threads);
}
