#include "fp_exact.h"

#include "tolvane/allpass.h"
#include "allpass_paths.h"
#include "plan.h"
#include "wavefront/compiler.h"
#include "threads/pipeline.h"
#include "threads/workers.h"

#include <limits>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif

namespace {

// The cascade as written: section after section for each sample. The yardstick every other
// path matches bit for bit, and the fastest one where a wavefront's start-up does not pay.
void plain(const double* samples, int32_t order, double lambda, int32_t count, double* state)
{
    for (int32_t i = 0; i < count; ++i) {
        double a = samples[i];
        for (int32_t j = 0; j < order; ++j) {
            // state[j + 1] is read as this section's previous output before anything writes it.
            const double t = ((lambda * state[j + 1]) + state[j]) - (lambda * a);
            state[j] = a;
            a = t;
        }
        if (order >= 0)
            state[order] = a;
    }
}

// The plain loop as a row of the table holds it: it has one schedule.
void plainScheduled(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state, AllpassSchedule)
{
    plain(samples, order, lambda, count, state);
}

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
// Whether CPUID reports every bit of ecx1 in leaf 1's ECX and of ebx7 in leaf 7's EBX, and the
// operating system saves every register state in xcr0 (XCR0, read only once OSXSAVE is seen).
bool cpuidHas(unsigned ecx1, unsigned ebx7, unsigned xcr0)
{
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7)
        return false;
    __cpuid(r, 1);
    const unsigned osxsave = 1u << 27;
    if ((static_cast<unsigned>(r[2]) & (ecx1 | osxsave)) != (ecx1 | osxsave) ||
        (_xgetbv(0) & xcr0) != xcr0)
        return false;
    __cpuidex(r, 7, 0);
    return (static_cast<unsigned>(r[1]) & ebx7) == ebx7;
}
#endif

// MSVC's intrinsics first, so that clang-cl takes them too: AVX (leaf 1 bit 28), AVX2 (leaf 7
// bit 5), XMM and YMM state; then GCC's and Clang's builtin, which also checks that the
// operating system saves the YMM registers.
bool cpuHasAvx2()
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    return cpuidHas(1u << 28, 1u << 5, 0x6);
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// As cpuHasAvx2, for AVX-512 F and DQ: the operating system must save the opmask registers and
// all of every ZMM register (XCR0 bits 5 to 7) besides the YMM state (bits 1 and 2, which is
// what the AVX bit would tell). MSVC's /arch:AVX512 may also use CD, BW and VL anywhere in the
// file, so its branch asks for those too; GCC and Clang build it with F and DQ alone.
bool cpuHasAvx512()
{
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    const unsigned f = 1u << 16, dq = 1u << 17, cd = 1u << 28, bw = 1u << 30, vl = 1u << 31;
    return cpuidHas(0, f | dq | cd | bw | vl, 0xe6);
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

// Every tap after every sample, as plain above; column k of taps is tap k.
void plainTaps(const double* samples, int32_t order, double lambda, int32_t count, double* state,
               double* taps, std::size_t stride)
{
    for (int32_t i = 0; i < count; ++i) {
        double a = samples[i];
        for (int32_t j = 0; j < order; ++j) {
            const double t = ((lambda * state[j + 1]) + state[j]) - (lambda * a);
            state[j] = a;
            taps[static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i)] = a;
            a = t;
        }
        if (order >= 0) {
            state[order] = a;
            taps[static_cast<std::size_t>(order) * stride + static_cast<std::size_t>(i)] = a;
        }
    }
}

// The warped FIR filter as allpassFilter's contract writes it: the sum taken section by section.
void plainFilter(const double* samples, int32_t order, double lambda, int32_t count,
                 double* state, const double* b, double* y)
{
    if (order < 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        double a = samples[i];
        double sum = b[0] * a;
        for (int32_t j = 0; j < order; ++j) {
            const double t = ((lambda * state[j + 1]) + state[j]) - (lambda * a);
            state[j] = a;
            a = t;
            sum = sum + b[j + 1] * a;
        }
        state[order] = a;
        y[i] = sum;
    }
}

// The correlation with every tap as allpassCorrelate's contract writes it.
void plainCorrelate(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state, double* r)
{
    if (order < 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const double x = samples[i];
        double a = x;
        r[0] = r[0] + x * a;
        for (int32_t j = 0; j < order; ++j) {
            const double t = ((lambda * state[j + 1]) + state[j]) - (lambda * a);
            state[j] = a;
            a = t;
            r[j + 1] = r[j + 1] + x * a;
        }
        state[order] = a;
    }
}

// The frames forms as their contracts write them: frame after frame.
void plainFilterFrames(const double* samples, int32_t order, double lambda, int32_t len,
                       int32_t frames, double* states, const double* b, double* y)
{
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    for (int32_t f = 0; f < frames; ++f) {
        const std::size_t at = static_cast<std::size_t>(f) * static_cast<std::size_t>(len);
        plainFilter(samples + at, order, lambda, len, states + f * lags, b, y + at);
    }
}

void plainCorrelateFrames(const double* samples, int32_t order, double lambda, int32_t len,
                          int32_t frames, double* states, double* r)
{
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    for (int32_t f = 0; f < frames; ++f)
        plainCorrelate(samples + static_cast<std::size_t>(f) * static_cast<std::size_t>(len),
                       order, lambda, len, states + f * lags, r + f * lags);
}

// A wavefront call costs a fixed set-up and about order steps of filling and draining its
// lanes, which 64 samples repay at every order, with taps or without, and fewer often do not
// (docs/performance.md, "Plain loop or wavefront").
bool wavefrontPays(int32_t count)
{
    return count >= 64;
}

// The row the dispatcher takes for long enough signals (below).
const AllpassPathInfo& bestRow();

// The threads a call takes on the best path, by how many sections its vectors hold: 1, or the
// pipeline's count. Threads pay only where each has enough sections and section-samples to
// outweigh the hand-off and the pipeline's fill and drain, which weigh more where one thread is
// faster (8 lanes); at most what the options allow, and at most 6, since a thread that shares
// a core holds the whole pipeline back (docs/performance.md, "Threads a call takes").
int pipelineThreads(int32_t order, int32_t count, const KernelOptions& options)
{
    const int64_t work = static_cast<int64_t>(order) * count;
    int64_t perThread = int64_t{1} << 19;
    int64_t leastWork = 3 * perThread;
    int32_t sectionsEach = 32;
    if (bestRow().lanes >= 8) {
        if (order < 128 || count < 8192 || (order < 192 && count < 65536))
            return 1;
        perThread = count < 16384 ? int64_t{1} << 22 : int64_t{1} << 20;
        leastWork = 2 * perThread;
        if (count < 262144)
            sectionsEach = 64;
    } else if (order < 64 || (order < 96 && count < 65536)) {
        return 1;
    }
    if (work < leastWork)
        return 1;
    const int64_t most = 6;
    int64_t k = work / perThread;
    if (k > order / sectionsEach)
        k = order / sectionsEach;
    if (k > most)
        k = most;
    // Asked last, as few calls get this far.
    const int wanted = options.threads > 0 ? options.threads : workersAvailable();
    if (k > wanted)
        k = wanted;
    if (count < 8192 && k < 4)
        return 1;
    return static_cast<int>(k);
}

// Whether this CPU runs a vector path that the build has: the x86 paths past SSE2 are asked
// of the CPU; every CPU of the other paths' architectures runs them.
bool cpuRuns(AllpassPath path)
{
    switch (path) {
    case AllpassPath::avx2:
        return cpuHasAvx2();
    case AllpassPath::avx512:
        return cpuHasAvx512();
    default:
        return true;
    }
}

// A row of the table: available where the build has the kernel and the CPU runs it, its
// functions null otherwise (lanes and group stay).
AllpassPathInfo row(AllpassPath path, const char* name, const AllpassKernel& kernel)
{
    const bool available = kernel.cascade != nullptr && kernel.cascadeTaps != nullptr &&
                           kernel.filter != nullptr && kernel.correlate != nullptr &&
                           kernel.filterFrames != nullptr &&
                           kernel.correlateFrames != nullptr && kernel.iirFrames != nullptr &&
                           cpuRuns(path);
    AllpassPathInfo info{};
    if (available)
        static_cast<AllpassKernel&>(info) = kernel;
    info.lanes = kernel.lanes;
    info.group = kernel.group;
    info.path = path;
    info.name = name;
    info.available = available;
    return info;
}

// The last available row; the table is built before it, and plain is always there.
const AllpassPathInfo& bestRow()
{
    static const AllpassPathInfo& best = [] () -> const AllpassPathInfo& {
        const std::vector<AllpassPathInfo>& paths = allpassPaths();
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            if (it->available)
                return *it;
        return paths.front();
    }();
    return best;
}

}  // namespace

const std::vector<AllpassPathInfo>& allpassPaths()
{
    static const AllpassKernel plainKernel = [] {
        AllpassKernel kernel{};
        kernel.cascade = plainScheduled;
        kernel.cascadeTaps = plainTaps;
        kernel.filter = plainFilter;
        kernel.correlate = plainCorrelate;
        kernel.filterFrames = plainFilterFrames;
        kernel.correlateFrames = plainCorrelateFrames;
        kernel.iirFrames = iirPlainFrames;
        return kernel;
    }();
#define TOLVANE_PATH_ROW(path, Stem) row(AllpassPath::path, #path, allpass##Stem##Kernel),
    static const std::vector<AllpassPathInfo> paths = {
        row(AllpassPath::plain, "plain", plainKernel),
        TOLVANE_VECTOR_PATHS(TOLVANE_PATH_ROW)
    };
#undef TOLVANE_PATH_ROW
    return paths;
}

const AllpassPathInfo& allpassPathInfo(AllpassPath path)
{
    return allpassPaths()[static_cast<std::size_t>(path)];
}

AllpassPath allpassBestPath()
{
    return bestRow().path;
}

// The block trades two costs: each block fills and drains every wavefront of a stretch once,
// about 512 samples' worth of steady steps for a 64-section group, and the pipeline fills and
// drains once a call, over threads - 1 blocks. The sum, 512 / block + (threads - 1) * block /
// count, is least at block = sqrt(512 * count / (threads - 1)); here that in multiples of 256,
// from 512 to 16384 samples, where a ring of 4 slots holds 512 KiB, a core's L2
// (docs/performance.md, "The pipeline's block").
int32_t allpassPipelineBlock(int32_t count, int threads)
{
    const int64_t most = 16384, least = 512, step = 256;
    const int64_t bound = 512 * static_cast<int64_t>(count) / (threads > 1 ? threads - 1 : 1);
    int64_t block = least;
    while (block + step <= most && (block + step) * (block + step) <= bound)
        block += step;
    return static_cast<int32_t>(block);
}

AllpassSchedule allpassScheduleFor(AllpassForm form, int lanes, int32_t group, int32_t order,
                                   int32_t count)
{
    if (order <= group)
        return AllpassSchedule::groups;
    // A sweep over more than one group's sections saves time a sample, but fills and
    // drains over about order steps of order / lanes vectors, where the groups fill and drain
    // only group-sized wavefronts; the groups' cost grows with the sections past the last full
    // group, so the excess over 3/4 of a group measures what a sweep wins. The break-even
    // factors are fitted to measured ratios of the two (docs/performance.md, "Groups or
    // sweep"); the filter's and the correlation's rules are scaled from AVX2 to the other
    // widths untried. Only the state-only form sweeps (see Cascade::runCorrelate); the other
    // two rules stay for when a sweep of theirs is cheap to build.
    const int64_t excess = static_cast<int64_t>(order) - 3 * static_cast<int64_t>(group) / 4;
    const int64_t lanesAtMost = lanes < 64 ? lanes : 64;
    int64_t breakEven = (lanes >= 8 ? 384 : 192) / lanesAtMost * excess;
    if (form == AllpassForm::filter)
        breakEven = 64 / lanesAtMost * static_cast<int64_t>(order);
    else if (form == AllpassForm::correlate)
        breakEven = 384 / lanesAtMost * excess;
    return count >= breakEven ? AllpassSchedule::sweep : AllpassSchedule::groups;
}

AllpassPlan allpassPlanOn(AllpassPath path, int32_t order, int32_t count)
{
    const AllpassPathInfo& row = allpassPathInfo(path);
    AllpassPlan plan;
    plan.path = path;
    if (order >= 1 && count >= 1 && row.group >= 1)
        plan.schedule =
            allpassScheduleFor(AllpassForm::state, row.lanes, row.group, order, count);
    return plan;
}

AllpassSchedule allpassStretchSchedule(int32_t order, int threads, int32_t block)
{
    // The stretches share the vectors out evenly (pipeline.cpp): the longest holds this many.
    const AllpassPathInfo& best = bestRow();
    const int64_t vectors = (static_cast<int64_t>(order) + best.lanes - 1) / best.lanes;
    const int64_t each = (vectors + threads - 1) / threads * best.lanes;
    return allpassScheduleFor(AllpassForm::state, best.lanes, best.group,
                              static_cast<int32_t>(each < order ? each : order), block);
}

namespace {

// allpassPlan and allpassRun, which the entries inline: called out of line, they cost a call
// of a hundred samples a measurable share.
TOLVANE_INLINE AllpassPlan planOf(AllpassForm form, int32_t order, int32_t count,
                                  const KernelOptions& options)
{
    AllpassPlan plan;
    if (order <= 0 || !wavefrontPays(count))
        return plan;
    const AllpassPathInfo& best = bestRow();
    plan.path = best.path;
    plan.threads = pipelineThreads(order, count, options);
    if (plan.threads > 1)
        plan.block = allpassPipelineBlock(count, plan.threads);
    // Only the state-only form sweeps. The pipeline runs on one thread where too few threads
    // start, so the call's own schedule is planned either way.
    if (form != AllpassForm::state)
        return plan;
    plan.schedule = allpassScheduleFor(form, best.lanes, best.group, order, count);
    if (plan.threads > 1)
        plan.stretchSchedule = allpassStretchSchedule(order, plan.threads, plan.block);
    return plan;
}

TOLVANE_INLINE void runOn(const AllpassCall& c, const AllpassPlan& plan)
{
    const bool plainLoop = c.order <= 0 || c.count <= 0 || plan.path == AllpassPath::plain;
    if (!plainLoop && plan.threads > 1)
        return pipelineRun(c, plan);
    const AllpassPathInfo& path = allpassPathInfo(plainLoop ? AllpassPath::plain : plan.path);
    switch (c.form) {
    case AllpassForm::state:
        return path.cascade(c.samples, c.order, c.lambda, c.count, c.state, plan.schedule);
    case AllpassForm::taps:
        return path.cascadeTaps(c.samples, c.order, c.lambda, c.count, c.state, c.taps,
                                c.stride);
    case AllpassForm::filter:
        return path.filter(c.samples, c.order, c.lambda, c.count, c.state, c.b, c.y);
    case AllpassForm::correlate:
        return path.correlate(c.samples, c.order, c.lambda, c.count, c.state, c.r);
    }
}

// Frame f of a frames call of frames of len samples: its samples, its state's column, and its
// output (filter) or its sums' column (correlate). Pre: call.order >= 0.
AllpassCall frameOf(const AllpassCall& call, std::size_t f, std::size_t len)
{
    const std::size_t lags = static_cast<std::size_t>(call.order) + 1;
    AllpassCall c = call;
    c.samples = call.samples + f * len;
    c.state = call.state + f * lags;
    if (call.form == AllpassForm::filter)
        c.y = call.y + f * len;
    else
        c.r = call.r + f * lags;
    return c;
}

// allpassRunPieces.
void piecesOf(AllpassCall call, int64_t count, const KernelOptions& options, int32_t piece)
{
    // With no taps the matrix may have no data at all, not even an address to step along.
    if (call.order < 0)
        return;
    while (count > 0) {
        const int32_t n = count < piece ? static_cast<int32_t>(count) : piece;
        call.count = n;
        runOn(call, planOf(call.form, call.order, n, options));
        call.samples += n;
        if (call.form == AllpassForm::taps)
            call.taps += n;
        else if (call.form == AllpassForm::filter)
            call.y += n;
        count -= n;
    }
}

}  // namespace

AllpassPlan allpassPlan(AllpassForm form, int32_t order, int32_t count,
                        const KernelOptions& options)
{
    return planOf(form, order, count, options);
}

void allpassRun(const AllpassCall& call, const AllpassPlan& plan)
{
    runOn(call, plan);
}

void allpassRunPieces(AllpassCall call, int64_t count, const KernelOptions& options,
                      int32_t piece)
{
    piecesOf(call, count, options, piece);
}

void allpassRunFrames(const AllpassCall& c, int32_t frames, const AllpassPlan& plan)
{
    const AllpassPathInfo& path = allpassPathInfo(plan.path);
    if (c.order > 0 && c.count > 0 && frames > 0) {
        if (c.form == AllpassForm::filter)
            return path.filterFrames(c.samples, c.order, c.lambda, c.count, frames, c.state, c.b,
                                     c.y);
        return path.correlateFrames(c.samples, c.order, c.lambda, c.count, frames, c.state, c.r);
    }
    if (c.order < 0)
        return;
    const std::size_t len = c.count > 0 ? static_cast<std::size_t>(c.count) : 0;
    for (int32_t f = 0; f < frames; ++f)
        runOn(frameOf(c, static_cast<std::size_t>(f), len), plan);
}

namespace {

// The most samples one piece of a call takes: a wavefront counts them in int32_t.
const int32_t PIECE = std::numeric_limits<int32_t>::max();

// Whether a call of count samples is too short for a wavefront to pay, or has none. Each entry
// sends such a call straight to the plain loop, which is what its plan would be: planning it
// costs a call of a few samples a measurable share.
bool tooShort(int64_t count)
{
    return count <= 0 || (count < PIECE && !wavefrontPays(static_cast<int32_t>(count)));
}

// A short call's count as the plain loop takes it: 0 where there are no samples.
int32_t shortCount(int64_t count)
{
    return count > 0 ? static_cast<int32_t>(count) : 0;
}

// Runs call over count samples, count > 0: on its plan where one piece holds them, the call
// neither copied nor stepped along (a copy of it, just written, costs a call of a hundred
// samples a measurable share), else in pieces.
TOLVANE_INLINE void runCall(AllpassCall& call, int64_t count, const KernelOptions& options)
{
    if (count > PIECE)
        return piecesOf(call, count, options, PIECE);
    call.count = static_cast<int32_t>(count);
    runOn(call, planOf(call.form, call.order, call.count, options));
}

}  // namespace

void allpassCascade(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state)
{
    if (tooShort(count))
        return plain(samples, order, lambda, shortCount(count), state);
    AllpassCall call = allpassStateCall(samples, order, lambda, 0, state);
    runCall(call, count, KernelOptions{});
}

void allpassCascade(const double* samples, int32_t order, double lambda, int64_t count,
                    double* state, const KernelOptions& options)
{
    if (tooShort(count))
        return plain(samples, order, lambda, shortCount(count), state);
    AllpassCall call = allpassStateCall(samples, order, lambda, 0, state);
    runCall(call, count, options);
}

void allpassCascadeTaps(const double* samples, int32_t order, double lambda, int64_t count,
                        double* state, double* taps, std::size_t stride,
                        const KernelOptions& options)
{
    if (tooShort(count))
        return plainTaps(samples, order, lambda, shortCount(count), state, taps, stride);
    AllpassCall call = allpassTapsCall(samples, order, lambda, 0, state, taps, stride);
    runCall(call, count, options);
}

void allpassFilter(const double* samples, int32_t order, double lambda, int64_t count,
                   double* state, const double* b, double* y, const KernelOptions& options)
{
    if (tooShort(count))
        return plainFilter(samples, order, lambda, shortCount(count), state, b, y);
    AllpassCall call = allpassFilterCall(samples, order, lambda, 0, state, b, y);
    runCall(call, count, options);
}

void allpassCorrelate(const double* samples, int32_t order, double lambda, int64_t count,
                      double* state, double* r, const KernelOptions& options)
{
    if (tooShort(count))
        return plainCorrelate(samples, order, lambda, shortCount(count), state, r);
    AllpassCall call = allpassCorrelateCall(samples, order, lambda, 0, state, r);
    runCall(call, count, options);
}

namespace {

// Runs a frames call of `frames` frames of len samples: back to back on the best path's frames
// form, as many at once as keep their samples within a piece, where each frame is short enough
// for one and its plan is a wavefront on one thread; else frame by frame in pieces, each on its
// own plan.
void runFrames(AllpassCall call, std::size_t len, std::size_t frames,
               const KernelOptions& options)
{
    if (call.order < 0 || len == 0)
        return;
    AllpassPlan plan;
    if (len <= static_cast<std::size_t>(PIECE))
        plan = allpassPlan(call.form, call.order, static_cast<int32_t>(len), options);
    if (plan.path == AllpassPath::plain || plan.threads > 1) {
        for (std::size_t f = 0; f < frames; ++f)
            piecesOf(frameOf(call, f, len), static_cast<int64_t>(len), options, PIECE);
        return;
    }
    call.count = static_cast<int32_t>(len);
    const std::size_t most = static_cast<std::size_t>(PIECE) / len;
    for (std::size_t f = 0; f < frames; f += most) {
        const std::size_t n = frames - f < most ? frames - f : most;
        allpassRunFrames(frameOf(call, f, len), static_cast<int32_t>(n), plan);
    }
}

}  // namespace

void allpassFilterFrames(const double* samples, int32_t order, double lambda, std::size_t len,
                         std::size_t frames, double* states, const double* b, double* y,
                         const KernelOptions& options)
{
    runFrames(allpassFilterCall(samples, order, lambda, 0, states, b, y), len, frames, options);
}

void allpassCorrelateFrames(const double* samples, int32_t order, double lambda,
                            std::size_t len, std::size_t frames, double* states, double* r,
                            const KernelOptions& options)
{
    runFrames(allpassCorrelateCall(samples, order, lambda, 0, states, r), len, frames, options);
}
