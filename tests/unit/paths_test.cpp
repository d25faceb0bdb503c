// Every compiled kernel path, on a plan of its own, state only, with every tap, and for the filter's and the
// correlation's sums, against the reference cascade: same bits everywhere.
#include "tolvane/allpass.h"
#include "allpass_paths.h"
#include "plan.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double tiny = std::numeric_limits<double>::denorm_min();

std::vector<AllpassPathInfo> availablePaths()
{
    std::vector<AllpassPathInfo> paths;
    for (const AllpassPathInfo& p : allpassPaths())
        if (p.available)
            paths.push_back(p);
    return paths;
}

// Lengths at every edge of the schedules: empty, one sample, the fill and drain of a cascade
// of this order in any lane width, a stage or two of steps past the fill, and the stack blocks
// that long cascades go through.
std::vector<int> lengthsFor(int order)
{
    std::vector<int> n = {0, 1, 2, 3, 5, 17};
    for (int base : {order, order + order / 2, order + order / 4, 2 * order + 16})
        for (int delta : {-2, -1, 0, 1, 2})
            n.push_back(base + delta);
    for (int base : {order + 64, order + 128})
        for (int delta : {-1, 0, 1})
            n.push_back(base + delta);
    for (int block : {2048, 4096})
        for (int delta : {-1, 0, 1})
            n.push_back(block + delta);
    n.erase(std::remove_if(n.begin(), n.end(), [](int x) { return x < 0; }), n.end());
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
}

// Now and then a NaN with a payload of its own, so that the first tap must carry it bit for bit.
double specialValue(std::mt19937_64& rng)
{
    const double values[] = {0.0, -0.0, inf, -inf, tiny, -tiny, 1e-310, 1e300, -1.0,
                             ref::fromBits(0x7ff8000000001234ull),
                             ref::fromBits(0xfff0000000000001ull)};
    return values[rng() % std::size(values)];
}

// In every element no path may write: a finite value that no cascade here produces by chance.
const uint64_t GUARD = 0x0123456789abcdefull;

// The plan that runs `path` on the caller's thread, on `schedule` where not null, else on the
// one the dispatcher would choose for a state-only call of order sections over count samples.
AllpassPlan planOn(const AllpassPathInfo& path, int order, int count,
                   const AllpassSchedule* schedule = nullptr)
{
    AllpassPlan plan = allpassPlanOn(path.path, order, count);
    if (schedule != nullptr)
        plan.schedule = *schedule;
    return plan;
}

struct Checker {
    std::mt19937_64 rng{424242};
    std::vector<AllpassPathInfo> paths = availablePaths();
    // The state-only calls' schedule where not null; else each path's chosen one.
    const AllpassSchedule* schedule = nullptr;

    // Every path, state only and with taps, against the reference. The taps go into a matrix
    // whose stride now and then leaves rows to spare, with one guard column after it: all of
    // it must equal the reference's taps placed in it, guard values included. The filter
    // writes y between two guards, once into a buffer of its own and once over a copy of the
    // samples; the correlation adds to sums that start anywhere, with a guard after them.
    void check(int order, double lambda, int length, bool specials)
    {
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> samples(static_cast<std::size_t>(length));
        std::vector<double> start(static_cast<std::size_t>(std::max(order, 0)) + 1, -7.0);
        std::vector<double> b(start.size()), sumsStart(start.size());
        for (double& x : samples)
            x = (specials && rng() % 8 == 0) ? specialValue(rng) : normal(rng);
        for (std::vector<double>* v : {&start, &b, &sumsStart})
            for (double& s : *v)
                s = (specials && rng() % 4 == 0) ? specialValue(rng) : normal(rng);
        if (order < 0)
            b.clear();

        std::vector<double> want = start;
        const std::vector<double> wantTaps = ref::cascadeTaps(samples, order, lambda, want);
        const std::size_t count = samples.size();
        const std::size_t columns = static_cast<std::size_t>(order + 1);
        const std::size_t stride = count + (rng() % 3 == 0 ? 1 + rng() % 5 : 0);
        std::vector<double> wantMatrix((columns + 1) * stride + 1, ref::fromBits(GUARD));
        for (std::size_t k = 0; k < columns; ++k)
            for (std::size_t i = 0; i < count; ++i)
                wantMatrix[k * stride + i] = wantTaps[k * count + i];

        std::vector<double> filterState = start;
        const std::vector<double> wantY = ref::filter(b, lambda, samples, filterState);
        std::vector<double> wantYBuffer(count + 2, ref::fromBits(GUARD));
        if (order >= 0)
            std::copy(wantY.begin(), wantY.end(), wantYBuffer.begin() + 1);
        else
            std::copy(samples.begin(), samples.end(), wantYBuffer.begin() + 1);
        std::vector<double> sumsState = start;
        std::vector<double> wantSums = sumsStart;
        ref::correlate(samples, order, lambda, sumsState, wantSums);
        wantSums.push_back(ref::fromBits(GUARD));

        for (const AllpassPathInfo& path : paths) {
            const std::string where = std::string(path.name) + ": order " + std::to_string(order) +
                                      " lambda " + std::to_string(lambda) + " length " +
                                      std::to_string(length) + " stride " +
                                      std::to_string(stride) + (specials ? " with specials" : "");
            const AllpassPlan plan = planOn(path, order, length, schedule);
            std::vector<double> got = start;
            allpassRun(allpassStateCall(samples.data(), order, lambda, length, got.data()), plan);
            ASSERT_EQ(ref::compare(got, want, false), "") << where;
            if (length > 0 && order >= 0) {
                ASSERT_EQ(ref::bits(got[0]), ref::bits(samples.back()))
                    << where << ": last sample not copied bit for bit";
            }

            std::vector<double> tapsState = start;
            std::vector<double> matrix(wantMatrix.size(), ref::fromBits(GUARD));
            allpassRun(allpassTapsCall(samples.data(), order, lambda, length, tapsState.data(),
                                       matrix.data(), stride),
                       plan);
            ASSERT_EQ(ref::compare(tapsState, want, false), "") << where << ", taps call's state";
            ASSERT_EQ(ref::compare(matrix, wantMatrix, false), "") << where << ", taps";
            for (std::size_t i = 0; i < count && order >= 0; ++i)
                ASSERT_EQ(ref::bits(matrix[i]), ref::bits(samples[i]))
                    << where << ": sample " << i << " not copied to tap 0 bit for bit";

            // Where there is no filter (order -1) y is not written: the copy of the samples stays.
            for (const bool inPlace : {false, true}) {
                std::vector<double> yState = start;
                std::vector<double> y(count + 2, ref::fromBits(GUARD));
                const double* from = samples.data();
                if (inPlace) {
                    std::copy(samples.begin(), samples.end(), y.begin() + 1);
                    from = y.data() + 1;
                } else if (order < 0) {
                    std::copy(samples.begin(), samples.end(), y.begin() + 1);
                }
                allpassRun(allpassFilterCall(from, order, lambda, length, yState.data(), b.data(),
                                             y.data() + 1),
                           plan);
                const std::string how = inPlace ? ", filter in place" : ", filter";
                ASSERT_EQ(ref::compare(yState, filterState, false), "") << where << how << " state";
                ASSERT_EQ(ref::compare(y, wantYBuffer, false), "") << where << how << " y";
            }

            std::vector<double> rState = start;
            std::vector<double> r = sumsStart;
            r.push_back(ref::fromBits(GUARD));
            allpassRun(allpassCorrelateCall(samples.data(), order, lambda, length, rState.data(),
                                            r.data()),
                       plan);
            ASSERT_EQ(ref::compare(rState, sumsState, false), "") << where << ", correlation state";
            ASSERT_EQ(ref::compare(r, wantSums, false), "") << where << ", correlation";
        }
    }
};

// The table is indexed by path, each available row has its functions and each missing one
// none, and the dispatcher's choice is the last available row.
TEST(Paths, TableListsEveryPathOnce)
{
    const std::vector<AllpassPathInfo>& paths = allpassPaths();
    const char* lastAvailable = nullptr;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const AllpassPathInfo& p = paths[k];
        EXPECT_EQ(static_cast<std::size_t>(p.path), k) << p.name;
        EXPECT_EQ(&allpassPathInfo(p.path), &p) << p.name;
        EXPECT_EQ(p.cascade != nullptr, p.available) << p.name;
        EXPECT_EQ(p.cascadeTaps != nullptr, p.available) << p.name;
        EXPECT_EQ(p.filter != nullptr, p.available) << p.name;
        EXPECT_EQ(p.correlate != nullptr, p.available) << p.name;
        for (std::size_t j = 0; j < k; ++j)
            EXPECT_STRNE(paths[j].name, p.name);
        if (p.available)
            lastAvailable = p.name;
    }
    EXPECT_TRUE(allpassPathInfo(AllpassPath::plain).available);
    EXPECT_TRUE(allpassPathInfo(AllpassPath::portable).available);
    EXPECT_STREQ(allpassPathInfo(allpassBestPath()).name, lastAvailable);
    std::printf("paths here:");
    for (const AllpassPathInfo& p : availablePaths())
        std::printf(" %s", p.name);
    std::printf("; best %s\n", allpassPathInfo(allpassBestPath()).name);
}

TEST(Paths, MatchReferenceAtEveryScheduleEdge)
{
    Checker c;
    const double lambdas[] = {0.0, 0.57, -0.83, 1.0, -1.0, 1.5, -2.5, 0.999999};
    std::vector<int> orders;
    for (int n = -1; n <= 70; ++n)
        orders.push_back(n);
    for (int n : {95, 96, 97, 127, 128, 129, 130, 191, 192, 193, 257, 300})
        orders.push_back(n);
    // The vector counts of an eight-lane group past 8 vectors.
    for (int n : {72, 73, 80, 87, 88, 104, 105, 112, 113, 120, 121})
        orders.push_back(n);
    for (int order : orders)
        for (int length : lengthsFor(order)) {
            const double lambda = lambdas[c.rng() % std::size(lambdas)];
            c.check(order, lambda, length, false);
            if (HasFatalFailure())
                return;
        }
}

// Each path's group boundary (16 sections portable, 32 SSE2 and NEON, 64 AVX2, 128 AVX-512) and
// the edges of every sweep size (20 to 64 vectors of 1, 2, 4 or 8 lanes), both schedules
// forced, with lengths shorter than the fill, just past it, past fill and drain, and a block
// and more.
TEST(Paths, LongCascadesMatchReferenceUnderEachSchedule)
{
    Checker c;
    const double lambdas[] = {0.57, -0.83, 1.0, -1.0, 0.999999};
    std::vector<int> orders = {200};
    for (int lanes : {1, 2, 4, 8})
        for (int vectors : {16, 20, 24, 28, 32, 40, 48, 56, 64})
            for (int delta : {-1, 0, 1})
                orders.push_back(lanes * vectors + delta);
    std::sort(orders.begin(), orders.end());
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    for (const AllpassSchedule schedule : {AllpassSchedule::groups, AllpassSchedule::sweep}) {
        c.schedule = &schedule;
        for (int order : orders)
            for (int length : {1, 2, order - 1, order + 3, order + 9, 2 * order + 17, 4097}) {
                SCOPED_TRACE(schedule == AllpassSchedule::sweep ? "sweep forced" : "groups forced");
                c.check(order, lambdas[c.rng() % std::size(lambdas)], length, false);
                if (HasFatalFailure())
                    return;
            }
    }
}

// The sweep forced on special values: infinities, NaNs and subnormals through every lane.
TEST(Paths, SweepMatchesReferenceWithSpecialValues)
{
    Checker c;
    const AllpassSchedule sweep = AllpassSchedule::sweep;
    c.schedule = &sweep;
    const double lambdas[] = {0.0, -0.0, 0.5, -1.0, 3.0, inf, nan, tiny};
    for (int rep = 0; rep < 120; ++rep) {
        const int order = 17 + static_cast<int>(c.rng() % 250);
        const int length = static_cast<int>(c.rng() % 700);
        SCOPED_TRACE("sweep forced");
        c.check(order, lambdas[c.rng() % std::size(lambdas)], length, true);
        if (HasFatalFailure())
            return;
    }
}

// The dispatcher's own choice just below and at each break-even count, for every form and lane
// width, so that both schedules run unforced at the edge; far past it the sweep is chosen.
TEST(Paths, ChosenScheduleMatchesReferenceAtItsThresholds)
{
    Checker c;
    const AllpassForm forms[] = {AllpassForm::state, AllpassForm::filter, AllpassForm::correlate};
    for (int lanes : {1, 2, 4, 8}) {
        const int32_t group = 16 * lanes;
        for (int32_t order : {group + 1, 2 * group + 3, 3 * group}) {
            for (const AllpassForm form : forms) {
                const std::string where = "lanes " + std::to_string(lanes) + " order " +
                                          std::to_string(order) + " form " +
                                          std::to_string(static_cast<int>(form));
                ASSERT_EQ(allpassScheduleFor(form, lanes, group, order, 1 << 22),
                          AllpassSchedule::sweep)
                    << where;
                ASSERT_EQ(allpassScheduleFor(form, lanes, group, order, 64),
                          AllpassSchedule::groups)
                    << where;
                int32_t lo = 64, hi = 1 << 22;  // groups at lo, sweep at hi
                while (hi - lo > 1) {
                    const int32_t mid = lo + (hi - lo) / 2;
                    (allpassScheduleFor(form, lanes, group, order, mid) == AllpassSchedule::sweep
                         ? hi
                         : lo) = mid;
                }
                for (int32_t length : {hi - 1, hi}) {
                    SCOPED_TRACE(where + " at its threshold " + std::to_string(hi));
                    c.check(order, 0.7, length, false);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
    EXPECT_EQ(allpassScheduleFor(AllpassForm::state, 4, 64, 64, 1 << 22), AllpassSchedule::groups)
        << "one group is never a sweep";
}

TEST(Paths, MatchReferenceWithSpecialValues)
{
    Checker c;
    const double lambdas[] = {0.0, -0.0, 0.5, 1.0, -1.0, 3.0, inf, -inf, nan, tiny, 1e300};
    for (int rep = 0; rep < 600; ++rep) {
        const int order = static_cast<int>(c.rng() % 150) - 1;
        const int length = static_cast<int>(c.rng() % 400);
        c.check(order, lambdas[c.rng() % std::size(lambdas)], length, true);
        if (HasFatalFailure())
            return;
    }
}

// Column 0 and state[0] are the samples' bits, whichever NaNs they hold and at any order: the
// plain loop, one group and several groups.
TEST(Paths, NaNPayloadsReachTheFirstTap)
{
    const uint64_t payloads[] = {0x7ff8000000001234ull, 0xfff0000000000001ull,
                                 0x7ff0000000000001ull, 0xfff8000000abcdefull};
    std::vector<double> samples(300, 0.25);
    for (std::size_t i = 0; i < samples.size(); i += 7)
        samples[i] = ref::fromBits(payloads[(i / 7) % std::size(payloads)]);
    samples.back() = ref::fromBits(payloads[0]);
    const int32_t count = static_cast<int32_t>(samples.size());
    for (const AllpassPathInfo& path : availablePaths())
        for (int order : {0, 1, 40, 130}) {
            const std::size_t columns = static_cast<std::size_t>(order) + 1;
            std::vector<double> state(columns, 0.0), tapsState(columns, 0.0);
            std::vector<double> taps(columns * samples.size());
            const AllpassPlan plan = planOn(path, order, count);
            allpassRun(allpassStateCall(samples.data(), order, 0.5, count, state.data()), plan);
            allpassRun(allpassTapsCall(samples.data(), order, 0.5, count, tapsState.data(),
                                       taps.data(), samples.size()),
                       plan);
            EXPECT_EQ(ref::bits(state[0]), payloads[0]) << path.name << " order " << order;
            EXPECT_EQ(ref::bits(tapsState[0]), payloads[0]) << path.name << " order " << order;
            for (std::size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(ref::bits(taps[i]), ref::bits(samples[i]))
                    << path.name << " order " << order << " sample " << i;
        }
}

// allpassCascade, allpassCascadeTaps, allpassFilter and allpassCorrelate, whichever paths they
// pick, carried over random block splits; the taps and y of the blocks go one after the other
// into one matrix and one vector, and the correlation's sums run on from block to block.
TEST(Paths, DispatchedKernelCarriesStateAcrossBlocks)
{
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int order : {1, 2, 8, 24, 33, 64, 65, 200}) {
        std::vector<double> samples(5000);
        for (double& x : samples)
            x = normal(rng);
        std::vector<double> b(static_cast<std::size_t>(order) + 1);
        for (double& c : b)
            c = normal(rng);
        std::vector<double> want(static_cast<std::size_t>(order) + 1, 0.0);
        std::vector<double> filterWant = want, sumsWant = want;
        const std::vector<double> wantTaps = ref::cascadeTaps(samples, order, 0.7, want);
        const std::vector<double> wantY = ref::filter(b, 0.7, samples, filterWant);
        std::vector<double> wantSums(want.size(), -0.0);
        ref::correlate(samples, order, 0.7, sumsWant, wantSums);
        EXPECT_EQ(ref::compare(wantSums, ref::acorr(samples, order, 0.7)), "")
            << "order " << order << ": the references disagree";
        std::vector<double> state(want.size(), 0.0), tapsState(want.size(), 0.0);
        std::vector<double> filterState(want.size(), 0.0), sumsState(want.size(), 0.0);
        std::vector<double> taps(wantTaps.size()), y(samples.size());
        std::vector<double> sums(want.size(), -0.0);
        for (std::size_t at = 0; at < samples.size();) {
            const std::size_t n = std::min<std::size_t>(samples.size() - at, rng() % 700);
            const int32_t piece = static_cast<int32_t>(n);
            allpassCascade(samples.data() + at, order, 0.7, piece, state.data());
            allpassCascadeTaps(samples.data() + at, order, 0.7, piece, tapsState.data(),
                               taps.data() + at, samples.size());
            allpassFilter(samples.data() + at, order, 0.7, piece, filterState.data(), b.data(),
                          y.data() + at);
            allpassCorrelate(samples.data() + at, order, 0.7, piece, sumsState.data(),
                             sums.data());
            at += n;
        }
        EXPECT_EQ(ref::compare(state, want), "") << "order " << order;
        EXPECT_EQ(ref::compare(tapsState, want), "") << "order " << order << ", taps call";
        EXPECT_EQ(ref::compare(taps, wantTaps), "") << "order " << order << ", taps";
        EXPECT_EQ(ref::compare(filterState, filterWant), "") << "order " << order << ", filter";
        EXPECT_EQ(ref::compare(y, wantY), "") << "order " << order << ", y";
        EXPECT_EQ(ref::compare(sumsState, sumsWant), "") << "order " << order << ", correlation";
        EXPECT_EQ(ref::compare(sums, wantSums), "") << "order " << order << ", sums";
    }
}

}  // namespace

// Frames back to back through one wavefront give each frame's bits as the reference gives them
// frame by frame: the filter from a state of each channel's own, in a buffer of its own and
// over the samples, and the correlation adding to sums of each frame's own. Lengths take in
// the shortest frame the crossing fits in at each lane width (W = 1, 2, 4, 8) and a step either
// side of it, where the kernel goes frame by frame instead.
TEST(Paths, FramesMatchReferenceFrameByFrame)
{
    std::mt19937_64 rng(5150);
    std::normal_distribution<double> normal(0.0, 1.0);
    const std::vector<AllpassPathInfo> paths = availablePaths();
    const int orders[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 24, 31, 32, 33,
                          40, 47, 48, 63, 64, 65, 66, 67, 70, 100, 129};
    const double lambdas[] = {0.57, -0.83, 0.0, 1.0, 0.999999};
    for (const int order : orders) {
        std::vector<int> lengths = {0, 1, 5, 17, 63, 64, 65, 512};
        // Past each lane width's shortest frame: from 64 sections on, steady stretches between
        // crossings of no step, one, and two (a single pass that is a stretch's first and last).
        for (const int w : {1, 2, 4, 8}) {
            const int v = order < 1 ? 1 : (order + w - 1) / w;
            const int shortest = order < 1 ? 1 : ((order - 1) / v + 1) * (v + 1);
            for (const int d : {-1, 0, 1, 2})
                lengths.push_back(std::max(shortest, 64) + d);
        }
        std::sort(lengths.begin(), lengths.end());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        for (const int length : lengths)
            for (const int frames : {1, 2, 3, 7}) {
                const double lambda = lambdas[rng() % std::size(lambdas)];
                const bool specials = rng() % 5 == 0;
                const std::size_t len = static_cast<std::size_t>(length);
                const std::size_t lags = static_cast<std::size_t>(std::max(order, -1) + 1);
                auto value = [&] { return specials && rng() % 8 == 0 ? specialValue(rng)
                                                                      : normal(rng); };
                std::vector<double> samples(len * static_cast<std::size_t>(frames));
                std::vector<double> starts(lags * static_cast<std::size_t>(frames));
                std::vector<double> sumsStart(starts.size()), b(lags);
                for (std::vector<double>* v : {&samples, &starts, &sumsStart, &b})
                    for (double& x : *v)
                        x = value();

                // Frame by frame through the reference, each with a guard after it.
                std::vector<double> wantStates = starts, wantY(samples.size()),
                                    wantSumsState = starts, wantSums = sumsStart;
                if (order < 0)
                    wantY = samples;
                for (int f = 0; f < frames; ++f) {
                    const std::size_t at = static_cast<std::size_t>(f) * len;
                    const std::vector<double> x(samples.begin() + at, samples.begin() + at + len);
                    std::vector<double> state(wantStates.begin() + f * lags,
                                              wantStates.begin() + (f + 1) * lags);
                    const std::vector<double> y = ref::filter(b, lambda, x, state);
                    if (order >= 0)
                        std::copy(y.begin(), y.end(), wantY.begin() + at);
                    std::copy(state.begin(), state.end(), wantStates.begin() + f * lags);
                    std::vector<double> sumsState(wantSumsState.begin() + f * lags,
                                                  wantSumsState.begin() + (f + 1) * lags);
                    std::vector<double> sums(wantSums.begin() + f * lags,
                                             wantSums.begin() + (f + 1) * lags);
                    ref::correlate(x, order, lambda, sumsState, sums);
                    std::copy(sumsState.begin(), sumsState.end(), wantSumsState.begin() + f * lags);
                    std::copy(sums.begin(), sums.end(), wantSums.begin() + f * lags);
                }
                const double guard = ref::fromBits(GUARD);
                for (std::vector<double>* v : {&wantStates, &wantY, &wantSumsState, &wantSums})
                    v->push_back(guard);
                std::vector<double> wantYBuffer(1, guard);
                wantYBuffer.insert(wantYBuffer.end(), wantY.begin(), wantY.end());

                for (const AllpassPathInfo& path : paths) {
                    const std::string where =
                        std::string(path.name) + ": order " + std::to_string(order) +
                        " lambda " + std::to_string(lambda) + " length " +
                        std::to_string(length) + " frames " + std::to_string(frames) +
                        (specials ? " with specials" : "");
                    for (const bool inPlace : {false, true}) {
                        std::vector<double> states = starts;
                        states.push_back(guard);
                        // y between guards, so that no write before it or after it goes unseen.
                        std::vector<double> y(samples.size() + 2, guard);
                        if (inPlace || order < 0)
                            std::copy(samples.begin(), samples.end(), y.begin() + 1);
                        allpassRunFrames(
                            allpassFilterCall(inPlace ? y.data() + 1 : samples.data(), order,
                                              lambda, length, states.data(), b.data(),
                                              y.data() + 1),
                            frames, planOn(path, order, length));
                        const std::string how = inPlace ? ", filter in place" : ", filter";
                        ASSERT_EQ(ref::compare(states, wantStates, false), "") << where << how
                                                                               << " states";
                        ASSERT_EQ(ref::compare(y, wantYBuffer, false), "") << where << how << " y";
                    }
                    std::vector<double> states = starts, sums = sumsStart;
                    states.push_back(guard);
                    sums.push_back(guard);
                    allpassRunFrames(allpassCorrelateCall(samples.data(), order, lambda, length,
                                                          states.data(), sums.data()),
                                     frames, planOn(path, order, length));
                    ASSERT_EQ(ref::compare(states, wantSumsState, false), "")
                        << where << ", correlation states";
                    ASSERT_EQ(ref::compare(sums, wantSums, false), "") << where << ", correlation";
                }
                if (order < 0 || length == 0)
                    continue;
                // The dispatched forms, which batch the frames, give the same.
                std::vector<double> states = starts, y(samples.size());
                allpassFilterFrames(samples.data(), order, lambda, len,
                                    static_cast<std::size_t>(frames), states.data(), b.data(),
                                    y.data());
                states.push_back(guard);
                y.push_back(guard);
                ASSERT_EQ(ref::compare(states, wantStates, false), "") << "dispatched filter, order "
                    << order << " length " << length << " frames " << frames;
                ASSERT_EQ(ref::compare(y, wantY, false), "") << "dispatched filter y, order "
                    << order << " length " << length << " frames " << frames;
                std::vector<double> rStates = starts, sums = sumsStart;
                allpassCorrelateFrames(samples.data(), order, lambda, len,
                                       static_cast<std::size_t>(frames), rStates.data(),
                                       sums.data());
                rStates.push_back(guard);
                sums.push_back(guard);
                ASSERT_EQ(ref::compare(rStates, wantSumsState, false), "")
                    << "dispatched correlation states, order " << order << " length " << length
                    << " frames " << frames;
                ASSERT_EQ(ref::compare(sums, wantSums, false), "")
                    << "dispatched correlation, order " << order << " length " << length
                    << " frames " << frames;
            }
    }
}
