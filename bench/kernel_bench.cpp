// Kernel speed: every path against the plain loop and against the latency floor, and the taps
// form against the state-only call, the plain loop writing every tap and the floor of writing
// the taps once, all measured in the same run. Prints Google Benchmark's lines, then two tables
// of ns per sample and ratios.
// Then the thread pipeline on the best path: 1, 2, 3, 4, 6 and 8 threads over a grid of orders
// and counts, and the taps, filter and correlation forms at big calls on 1, 2, 4 and 8 threads;
// ns per sample and the speed-up over one thread measured in the same run, and beside them the
// call as dispatched with the default thread count. The companions' rows set allpassCorrelate
// and allpassFilter, one signal and frames, against the state-only call on the same samples as
// one signal. A last table runs long cascades under each single-thread schedule. --quick
// shrinks every grid.
// Usage: kernel_bench [--quick] [--reps N] [--taps-only] [--companions-only] [--threads-only]
//                     [--long-only] [--block N] [Google Benchmark flags]
#include "tolvane/allpass.h"
#include "allpass_paths.h"
#include "bench_common.h"
#include "plan.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

const double LAMBDA = 0.7;

// What every dispatched row asks of the kernel: one thread but in dispatchedThreads (see main).
KernelOptions options;

// The chain no schedule shortens: per sample one multiply, one add and one subtract, each
// waiting for the one before, with the other operands loaded off the chain.
void floorChain(benchmark::State& st, int32_t count)
{
    const std::vector<double> x = signal(static_cast<std::size_t>(count) + 1);
    double y = 0.0;
    for (auto _ : st) {
        for (int32_t i = 0; i < count; ++i)
            y = ((LAMBDA * y) + x[static_cast<std::size_t>(i)]) - x[static_cast<std::size_t>(i) + 1];
        benchmark::DoNotOptimize(y);
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// The state-only call on a plan of the bench's own.
void planned(benchmark::State& st, const AllpassPlan& plan, int32_t order, int32_t count)
{
    const std::vector<double> x = signal(static_cast<std::size_t>(count));
    std::vector<double> state(static_cast<std::size_t>(order) + 1, 0.0);
    for (auto _ : st) {
        allpassRun(allpassStateCall(x.data(), order, LAMBDA, count, state.data()), plan);
        benchmark::DoNotOptimize(state.data());
        benchmark::ClobberMemory();
        // Keep the state bounded and free of subnormals whatever the run length.
        for (double& s : state)
            s *= 0.5;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// path == nullptr: allpassCascade as dispatched. A path runs on the schedule the dispatcher
// would choose on it.
void cascade(benchmark::State& st, const AllpassPath* path, int32_t order, int32_t count)
{
    if (path != nullptr)
        return planned(st, allpassPlanOn(*path, order, count), order, count);
    const std::vector<double> x = signal(static_cast<std::size_t>(count));
    std::vector<double> state(static_cast<std::size_t>(order) + 1, 0.0);
    for (auto _ : st) {
        allpassCascade(x.data(), order, LAMBDA, int64_t{count}, state.data(), options);
        benchmark::DoNotOptimize(state.data());
        benchmark::ClobberMemory();
        for (double& s : state)
            s *= 0.5;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// The plan of a call on the best path on `threads` threads over blocks of `block` samples (0:
// the block the dispatcher takes), with the schedules the dispatcher would choose for it.
AllpassPlan threadsPlan(AllpassForm form, int threads, int32_t block, int32_t order,
                        int32_t count)
{
    KernelOptions all;
    all.threads = 8;
    AllpassPlan plan = allpassPlan(form, order, count, all);
    plan.path = allpassBestPath();
    plan.threads = threads;
    plan.block = block > 0 ? block : allpassPipelineBlock(count, threads);
    if (form == AllpassForm::state && order >= 1)
        plan.stretchSchedule = allpassStretchSchedule(order, threads, plan.block);
    return plan;
}

// allpassCascade's pipeline planned onto `threads` threads over blocks of `block` samples on
// the best path (0: the block the dispatcher takes); one thread is the single-thread call.
void pipelined(benchmark::State& st, int threads, int32_t block, int32_t order, int32_t count)
{
    planned(st, threadsPlan(AllpassForm::state, threads, block, order, count), order, count);
}

// allpassCascade as dispatched with the default thread count: what a user's call costs, threads
// or not, against the forced single thread beside it.
void dispatchedThreads(benchmark::State& st, int32_t order, int32_t count)
{
    options.threads = 0;
    cascade(st, nullptr, order, count);
    options.threads = 1;
}

// A single-thread schedule: forced, or the dispatcher's own choice.
struct Scheduling {
    const char* name;
    bool forced;
    AllpassSchedule schedule;
};

// allpassCascade as dispatched on one thread, on a schedule.
void scheduled(benchmark::State& st, Scheduling scheduling, int32_t order, int32_t count)
{
    AllpassPlan plan = allpassPlan(AllpassForm::state, order, count, options);
    if (scheduling.forced)
        plan.schedule = scheduling.schedule;
    planned(st, plan, order, count);
}

// The forms the pipeline serves besides the state-only call.
enum class Form { taps, filter, correlate };

// One form's pipeline planned onto `threads` threads over the dispatcher's block on the best
// path; one thread is the single-thread call.
void pipelinedForm(benchmark::State& st, Form form, int threads, int32_t order, int32_t count)
{
    const std::vector<double> x = signal(static_cast<std::size_t>(count));
    std::vector<double> state(static_cast<std::size_t>(order) + 1, 0.0);
    std::vector<double> b(static_cast<std::size_t>(order) + 1, 1.0 / (order + 1));
    std::vector<double> r(static_cast<std::size_t>(order) + 1, 0.0);
    std::vector<double> out(form == Form::taps ? static_cast<std::size_t>(order + 1) *
                                                     static_cast<std::size_t>(count)
                                               : static_cast<std::size_t>(count),
                            1.0);
    const AllpassForm planned = form == Form::taps     ? AllpassForm::taps
                                : form == Form::filter ? AllpassForm::filter
                                                       : AllpassForm::correlate;
    const AllpassPlan plan = threadsPlan(planned, threads, 0, order, count);
    for (auto _ : st) {
        if (form == Form::taps)
            allpassRun(allpassTapsCall(x.data(), order, LAMBDA, count, state.data(), out.data(),
                                       static_cast<std::size_t>(count)),
                       plan);
        else if (form == Form::filter)
            allpassRun(allpassFilterCall(x.data(), order, LAMBDA, count, state.data(), b.data(),
                                         out.data()),
                       plan);
        else
            allpassRun(allpassCorrelateCall(x.data(), order, LAMBDA, count, state.data(),
                                            r.data()),
                       plan);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
        for (double& s : state)
            s *= 0.5;
        for (double& s : r)
            s *= 0.5;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// The taps matrix, count rows by order + 1 columns, allocated and touched before the timing.
std::vector<double> tapsMatrix(int32_t order, int32_t count)
{
    return std::vector<double>(
        static_cast<std::size_t>(order + 1) * static_cast<std::size_t>(count), 1.0);
}

// path == nullptr: allpassCascadeTaps as dispatched.
void cascadeTaps(benchmark::State& st, const AllpassPath* path, int32_t order, int32_t count)
{
    const std::vector<double> x = signal(static_cast<std::size_t>(count));
    std::vector<double> state(static_cast<std::size_t>(order) + 1, 0.0);
    std::vector<double> taps = tapsMatrix(order, count);
    const std::size_t stride = static_cast<std::size_t>(count);
    AllpassPlan plan;
    if (path != nullptr)
        plan.path = *path;
    for (auto _ : st) {
        if (path != nullptr)
            allpassRun(allpassTapsCall(x.data(), order, LAMBDA, count, state.data(), taps.data(),
                                       stride),
                       plan);
        else
            allpassCascadeTaps(x.data(), order, LAMBDA, count, state.data(), taps.data(), stride,
                               options);
        benchmark::DoNotOptimize(taps.data());
        benchmark::ClobberMemory();
        for (double& s : state)
            s *= 0.5;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// The floor of the taps form: each of the count * (order + 1) elements written once, column by
// column, with nothing computed.
void writeTaps(benchmark::State& st, int32_t order, int32_t count)
{
    std::vector<double> taps = tapsMatrix(order, count);
    const std::size_t n = static_cast<std::size_t>(count);
    double v = 0.0;
    for (auto _ : st) {
        for (std::size_t k = 0; k <= static_cast<std::size_t>(order); ++k) {
            double* column = taps.data() + k * n;
            for (std::size_t i = 0; i < n; ++i)
                column[i] = v;
        }
        benchmark::DoNotOptimize(taps.data());
        benchmark::ClobberMemory();
        v += 1.0;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// The companions over frames x len samples, frames > 1 going through the frames forms as the
// gateways call them, each frame from rest (acorr) or a zero state (filter).
void companion(benchmark::State& st, bool filter, int32_t order, int32_t len, int32_t frames)
{
    const std::size_t n = static_cast<std::size_t>(len) * static_cast<std::size_t>(frames);
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    const std::vector<double> x = signal(n);
    const std::vector<double> b = signal(lags);
    std::vector<double> y(n, 1.0), states(lags * static_cast<std::size_t>(frames));
    std::vector<double> r(states.size());
    for (auto _ : st) {
        std::fill(states.begin(), states.end(), 0.0);
        if (filter) {
            allpassFilterFrames(x.data(), order, LAMBDA, static_cast<std::size_t>(len),
                                static_cast<std::size_t>(frames), states.data(), b.data(),
                                y.data(), options);
            benchmark::DoNotOptimize(y.data());
        } else {
            std::fill(r.begin(), r.end(), -0.0);
            allpassCorrelateFrames(x.data(), order, LAMBDA, static_cast<std::size_t>(len),
                                   static_cast<std::size_t>(frames), states.data(), r.data(),
                                   options);
            benchmark::DoNotOptimize(r.data());
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(n));
}

// The floor of the filter's output: count doubles written once.
void writeY(benchmark::State& st, int32_t count)
{
    std::vector<double> y(static_cast<std::size_t>(count), 1.0);
    double v = 0.0;
    for (auto _ : st) {
        for (double& e : y)
            e = v;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
        v += 1.0;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

std::string key(const char* what, int order, int count)
{
    return std::string(what) + "/" + std::to_string(order) + "/" + std::to_string(count);
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    bool tapsOnly = false;
    bool threadsOnly = false;
    int block = 0;
    bool companionsOnly = false;
    bool longOnly = false;
    int reps = 5;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[k], "--taps-only") == 0)
            tapsOnly = true;
        else if (std::strcmp(argv[k], "--threads-only") == 0)
            threadsOnly = true;
        else if (std::strcmp(argv[k], "--block") == 0 && k + 1 < argc)
            block = std::atoi(argv[++k]);
        else if (std::strcmp(argv[k], "--companions-only") == 0)
            companionsOnly = true;
        else if (std::strcmp(argv[k], "--long-only") == 0)
            longOnly = true;
        else if (std::strcmp(argv[k], "--reps") == 0 && k + 1 < argc)
            reps = std::atoi(argv[++k]);
        else
            args.push_back(argv[k]);
    }
    // Every row runs on one thread but the pipeline's, whose thread counts are planned: left to
    // the dispatcher, big calls would take threads and mix them into the paths' and the
    // schedules' columns, which hold the single-thread aims.
    options.threads = 1;
    const std::vector<int> orders = {0, 1, 2, 4, 8, 16, 20, 24, 32, 48, 64, 96, 128, 256};
    const bool only = tapsOnly || threadsOnly || companionsOnly || longOnly;
    const std::vector<int> counts = only    ? std::vector<int>{}
                                    : quick ? std::vector<int>{1, 64, 65536}
                                            : std::vector<int>{1, 16, 64, 256, 4096, 1 << 20};
    const std::vector<int> tapsOrders = {1, 8, 20, 32, 64, 128};
    const std::vector<int> tapsCounts = threadsOnly || companionsOnly || longOnly
                                            ? std::vector<int>{}
                                        : quick ? std::vector<int>{64, 4096}
                                                : std::vector<int>{64, 512, 4096, 1 << 18};
    // The companions: one signal of 2^20 samples, and 200 frames of 512 (frame length, frames).
    const std::vector<int> companionOrders = {8, 20, 32};
    const std::vector<std::pair<int, int>> companionShapes =
        tapsOnly || threadsOnly || longOnly
            ? std::vector<std::pair<int, int>>{}
            : std::vector<std::pair<int, int>>{{1 << 20, 1}, {512, 200}};
    // Long cascades: each schedule forced, and the dispatcher's choice.
    const std::vector<int> longOrders = {32, 48, 64, 96, 128, 256};
    const std::vector<int> longCounts = tapsOnly || threadsOnly || companionsOnly
                                            ? std::vector<int>{}
                                        : quick ? std::vector<int>{1 << 16}
                                                : std::vector<int>{1 << 20};
    const std::vector<Scheduling> schedules = {
        {"groups", true, AllpassSchedule::groups},
        {"sweep", true, AllpassSchedule::sweep},
        {"chosen", false, AllpassSchedule::groups},
    };
    const bool threadRowsWanted = !tapsOnly && !companionsOnly && !longOnly;
    static std::vector<AllpassPath> keep;
    for (const AllpassPathInfo& p : allpassPaths())
        if (p.available)
            keep.push_back(p.path);

    auto repeat = [reps](benchmark::internal::Benchmark* b) {
        if (reps > 1)
            b->Repetitions(reps)->ComputeStatistics("best", best)->ReportAggregatesOnly(true);
    };
    // The floor is measured next to each order's runs, so that a ratio compares runs made
    // under the same load.
    for (int count : counts) {
        for (int order : orders) {
            repeat(benchmark::RegisterBenchmark(key("floor", order, count).c_str(), floorChain,
                                                count));
            repeat(benchmark::RegisterBenchmark(key("allpassCascade", order, count).c_str(),
                                                cascade, nullptr, order, count));
            for (const AllpassPath& p : keep)
                repeat(benchmark::RegisterBenchmark(key(allpassPathInfo(p).name, order, count).c_str(),
                                                    cascade, &p, order, count));
        }
    }
    // The taps form: the state-only call and the write floor measured next to it.
    static const AllpassPath plainPath = AllpassPath::plain;
    for (int count : tapsCounts)
        for (int order : tapsOrders) {
            repeat(benchmark::RegisterBenchmark(key("write", order, count).c_str(), writeTaps,
                                                order, count));
            repeat(benchmark::RegisterBenchmark(key("state", order, count).c_str(), cascade,
                                                nullptr, order, count));
            repeat(benchmark::RegisterBenchmark(key("taps", order, count).c_str(), cascadeTaps,
                                                nullptr, order, count));
            repeat(benchmark::RegisterBenchmark(key("plainTaps", order, count).c_str(),
                                                cascadeTaps, &plainPath, order, count));
        }
    // The pipeline: each order's thread counts next to one another, under the same load.
    const std::vector<int> threadCounts =
        quick ? std::vector<int>{1, 2, 4, 8} : std::vector<int>{1, 2, 3, 4, 6, 8};
    const std::vector<int> gridOrders =
        quick ? std::vector<int>{128, 256, 512} : std::vector<int>{64, 96, 128, 192, 256, 512};
    std::vector<std::pair<int, std::vector<int>>> threadRows;
    for (int count : quick ? std::vector<int>{4096, 1 << 20}
                           : std::vector<int>{4096, 16384, 65536, 1 << 18, 1 << 20})
        threadRows.push_back({count, gridOrders});
    if (threadRowsWanted)
        for (const auto& [count, threadOrders] : threadRows)
            for (int order : threadOrders) {
                for (int threads : threadCounts)
                    repeat(benchmark::RegisterBenchmark(
                        (key("threads", order, threads) + "/" + std::to_string(count)).c_str(),
                        pipelined, threads, block, order, count));
                repeat(benchmark::RegisterBenchmark(
                    (key("dispatched", order, 0) + "/" + std::to_string(count)).c_str(),
                    dispatchedThreads, order, count));
            }
    // The other forms at big points: the taps at 2^16 samples (their matrix at 2^20 would be
    // 2 GiB), the filter and the correlation at 2^20.
    const std::vector<int> formThreads = {1, 2, 4, 8};
    const std::vector<std::pair<const char*, Form>> forms = {
        {"taps", Form::taps}, {"filter", Form::filter}, {"correlate", Form::correlate}};
    auto formCount = [](Form f) { return f == Form::taps ? 1 << 16 : 1 << 20; };
    const std::vector<int> formOrders = quick ? std::vector<int>{256} : std::vector<int>{256, 512};
    if (threadRowsWanted)
        for (const auto& [name, form] : forms)
            for (int order : formOrders)
                for (int threads : formThreads)
                    repeat(benchmark::RegisterBenchmark(
                        (key(name, order, threads) + "/" + std::to_string(formCount(form))).c_str(),
                        pipelinedForm, form, threads, order, formCount(form)));


    // Every row of a shape and order next to each other, so that the ratios compare runs made
    // under the same load.
    for (const auto& [len, frames] : companionShapes)
        for (int order : companionOrders) {
            const std::string shape = std::to_string(len) + "x" + std::to_string(frames);
            const int total = len * frames;
            repeat(benchmark::RegisterBenchmark(key(("cstate" + shape).c_str(), order, total).c_str(),
                                                cascade, nullptr, order, total));
            repeat(benchmark::RegisterBenchmark(key(("cwrite" + shape).c_str(), order, total).c_str(),
                                                writeY, total));
            repeat(benchmark::RegisterBenchmark(key(("cacorr" + shape).c_str(), order, total).c_str(),
                                                companion, false, order, len, frames));
            repeat(benchmark::RegisterBenchmark(key(("cfilter" + shape).c_str(), order, total).c_str(),
                                                companion, true, order, len, frames));
        }

    for (int count : longCounts)
        for (int order : longOrders) {
            repeat(benchmark::RegisterBenchmark(key("longFloor", order, count).c_str(), floorChain,
                                                count));
            for (const Scheduling& scheduling : schedules)
                repeat(benchmark::RegisterBenchmark(key(scheduling.name, order, count).c_str(),
                                                    scheduled, scheduling, order, count));
        }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    if (!counts.empty()) {
        std::printf("\nns per sample (lambda %.2f); best vector path here: %s\n", LAMBDA,
                    allpassPathInfo(allpassBestPath()).name);
        std::printf("%7s %6s %9s %9s", "count", "order", "floor", "plain");
        for (const AllpassPath& p : keep)
            if (p != AllpassPath::plain)
                std::printf(" %9s", allpassPathInfo(p).name);
        std::printf(" %9s %12s %12s\n", "dispatch", "disp/floor", "plain/disp");
        for (int count : counts)
            for (int order : orders) {
                auto& ns = collector.nsPerSample;
                const double fl = ns[key("floor", order, count)];
                const double pl = ns[key("plain", order, count)];
                const double di = ns[key("allpassCascade", order, count)];
                std::printf("%7d %6d %9.3f %9.3f", count, order, fl, pl);
                for (const AllpassPath& p : keep)
                    if (p != AllpassPath::plain)
                        std::printf(" %9.3f", ns[key(allpassPathInfo(p).name, order, count)]);
                std::printf(" %9.3f %12.2f %12.2f\n", di, ratio(di, fl), ratio(pl, di));
            }
    }

    if (threadRowsWanted) {
        std::printf("\nthe pipeline on %s, ns per sample (lambda %.2f; block %s) and the "
                    "speed-up over one thread\n",
                    allpassPathInfo(allpassBestPath()).name, LAMBDA,
                    block > 0 ? std::to_string(block).c_str() : "as dispatched");
        std::printf("%7s %6s", "count", "order");
        for (int threads : threadCounts)
            std::printf(" %8d thr", threads);
        for (int threads : threadCounts)
            if (threads > 1)
                std::printf(" %8d thr", threads);
        std::printf(" %12s %12s\n", "dispatched", "1 thr/disp");
        for (const auto& row : threadRows)
            for (int order : row.second) {
                const int count = row.first;
                auto& ns = collector.nsPerSample;
                auto at = [&](int threads) {
                    return ns[key("threads", order, threads) + "/" + std::to_string(count)];
                };
                std::printf("%7d %6d", count, order);
                for (int threads : threadCounts)
                    std::printf(" %12.3f", at(threads));
                for (int threads : threadCounts)
                    if (threads > 1)
                        std::printf(" %11.2fx", ratio(at(1), at(threads)));
                const double dispatched =
                    ns[key("dispatched", order, 0) + "/" + std::to_string(count)];
                std::printf(" %12.3f %11.2fx\n", dispatched, ratio(at(1), dispatched));
            }
        std::printf("\nthe other forms' pipeline, ns per sample and the speed-up over one "
                    "thread\n%9s %7s %6s", "form", "count", "order");
        for (int threads : formThreads)
            std::printf(" %8d thr", threads);
        for (int threads : formThreads)
            if (threads > 1)
                std::printf(" %8d thr", threads);
        std::printf("\n");
        for (const auto& [name, form] : forms)
            for (int order : formOrders) {
                const int count = formCount(form);
                auto& ns = collector.nsPerSample;
                auto at = [&, nm = name](int threads) {
                    return ns[key(nm, order, threads) + "/" + std::to_string(count)];
                };
                std::printf("%9s %7d %6d", name, count, order);
                for (int threads : formThreads)
                    std::printf(" %12.3f", at(threads));
                for (int threads : formThreads)
                    if (threads > 1)
                        std::printf(" %11.2fx", ratio(at(1), at(threads)));
                std::printf("\n");
            }
    }

    if (!longCounts.empty()) {
        std::printf("\nlong cascades, ns per sample (lambda %.2f; %s) and ratio to the floor, "
                    "by single-thread schedule\n",
                    LAMBDA, allpassPathInfo(allpassBestPath()).name);
        std::printf("%7s %6s %9s", "count", "order", "floor");
        for (const auto& schedule : schedules)
            std::printf(" %9s %7s", schedule.name, "/floor");
        std::printf("\n");
        for (int count : longCounts)
            for (int order : longOrders) {
                auto& ns = collector.nsPerSample;
                const double fl = ns[key("longFloor", order, count)];
                std::printf("%7d %6d %9.3f", count, order, fl);
                for (const auto& schedule : schedules) {
                    const double t = ns[key(schedule.name, order, count)];
                    std::printf(" %9.3f %6.2fx", t, ratio(t, fl));
                }
                std::printf("\n");
            }
    }

    if (!tapsCounts.empty()) {
        std::printf("\ntaps form, ns per sample (lambda %.2f; best vector path here: %s): "
                    "allpassCascadeTaps into a preallocated count x (order + 1) matrix\n",
                    LAMBDA, allpassPathInfo(allpassBestPath()).name);
        std::printf("%7s %6s %9s %9s %9s %9s %11s %11s %11s %13s\n", "count", "order", "state",
                    "write", "taps", "plainTaps", "taps/state", "taps/write", "plain/taps",
                    "taps/(s+w)");
        for (int count : tapsCounts)
            for (int order : tapsOrders) {
                auto& ns = collector.nsPerSample;
                const double st = ns[key("state", order, count)];
                const double wr = ns[key("write", order, count)];
                const double ta = ns[key("taps", order, count)];
                const double pt = ns[key("plainTaps", order, count)];
                std::printf("%7d %6d %9.3f %9.3f %9.3f %9.3f %11.2f %11.2f %11.2f %13.2f\n",
                            count, order, st, wr, ta, pt, ratio(ta, st), ratio(ta, wr),
                            ratio(pt, ta), ratio(ta, st + wr));
            }
    }

    if (!companionShapes.empty()) {
        std::printf("\ncompanions, ns per sample (lambda %.2f; best vector path here: %s): "
                    "state is allpassCascade on all the samples as one signal, write y written "
                    "once; aims acorr/state <= 1.3, filter/(s+w) <= 1.5\n",
                    LAMBDA, allpassPathInfo(allpassBestPath()).name);
        std::printf("%12s %6s %9s %9s %9s %9s %11s %13s\n", "input", "order", "state", "write",
                    "acorr", "filter", "acorr/state", "filter/(s+w)");
        for (const auto& [len, frames] : companionShapes)
            for (int order : companionOrders) {
                auto& ns = collector.nsPerSample;
                const std::string shape = std::to_string(len) + "x" + std::to_string(frames);
                const int total = len * frames;
                const double st = ns[key(("cstate" + shape).c_str(), order, total)];
                const double wr = ns[key(("cwrite" + shape).c_str(), order, total)];
                const double ac = ns[key(("cacorr" + shape).c_str(), order, total)];
                const double fi = ns[key(("cfilter" + shape).c_str(), order, total)];
                std::printf("%12s %6d %9.3f %9.3f %9.3f %9.3f %11.2f %13.2f\n", shape.c_str(),
                            order, st, wr, ac, fi, ratio(ac, st), ratio(fi, st + wr));
            }
    }
    return 0;
}
