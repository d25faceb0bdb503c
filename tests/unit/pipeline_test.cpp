// The thread pipeline planned onto short signals with small blocks: every path, 1, 2, 3 and 8
// threads, orders just past each vector, group and thread boundary, counts that are no
// multiple of the block and pass the ring's slots more than once, bit for bit against the
// reference cascade: state only, every tap, the filter and the correlation.
#include "tolvane/allpass.h"
#include "allpass_paths.h"
#include "plan.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace {

// In every element no call may write.
const double GUARD = ref::fromBits(0x0123456789abcdefull);

struct Case {
    int order;
    int count;
    int32_t block;
};

// One case on every available path and thread count, the state-only calls and stretches on
// `schedule` where not null, else on groups; returns the first mismatch, or "".
std::string check(const Case& c, std::mt19937_64& rng, const AllpassSchedule* schedule = nullptr)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    const double lambda = 0.6 + 0.3 * normal(rng) / 4.0;
    const std::size_t count = static_cast<std::size_t>(c.count);
    const std::size_t columns = static_cast<std::size_t>(c.order) + 1;
    std::vector<double> samples(count), start(columns), b(columns), rStart(columns);
    for (std::vector<double>* v : {&samples, &start, &b, &rStart})
        for (double& x : *v)
            x = normal(rng);

    std::vector<double> wantState = start;
    const std::vector<double> wantTaps = ref::cascadeTaps(samples, c.order, lambda, wantState);
    std::vector<double> filterState = start;
    std::vector<double> wantY = ref::filter(b, lambda, samples, filterState);
    wantY.push_back(GUARD);
    std::vector<double> rState = start;
    std::vector<double> wantR = rStart;
    ref::correlate(samples, c.order, lambda, rState, wantR);
    wantR.push_back(GUARD);
    // A stride with rows to spare, which must keep their guard, and a guard column after.
    const std::size_t stride = count + 3;
    std::vector<double> wantMatrix((columns + 1) * stride, GUARD);
    for (std::size_t k = 0; k < columns; ++k)
        std::copy(wantTaps.begin() + static_cast<std::ptrdiff_t>(k * count),
                  wantTaps.begin() + static_cast<std::ptrdiff_t>((k + 1) * count),
                  wantMatrix.begin() + static_cast<std::ptrdiff_t>(k * stride));

    for (const AllpassPathInfo& path : allpassPaths()) {
        if (!path.available)
            continue;
        for (const int threads : {1, 2, 3, 8}) {
            const std::string where = std::string(path.name) + ", " + std::to_string(threads) +
                                      " threads, order " + std::to_string(c.order) + ", count " +
                                      std::to_string(c.count) + ", block " +
                                      std::to_string(c.block) + ": ";
            const int32_t n = c.count;
            std::string diff;
            AllpassPlan plan;
            plan.path = path.path;
            plan.threads = threads;
            plan.block = c.block;
            if (schedule != nullptr)
                plan.schedule = plan.stretchSchedule = *schedule;

            std::vector<double> state = start;
            allpassRun(allpassStateCall(samples.data(), c.order, lambda, n, state.data()), plan);
            if (!(diff = ref::compare(state, wantState)).empty())
                return where + "state: " + diff;

            state = start;
            std::vector<double> matrix(wantMatrix.size(), GUARD);
            allpassRun(allpassTapsCall(samples.data(), c.order, lambda, n, state.data(),
                                       matrix.data(), stride),
                       plan);
            if (!(diff = ref::compare(state, wantState)).empty())
                return where + "taps call's state: " + diff;
            if (!(diff = ref::compare(matrix, wantMatrix)).empty())
                return where + "taps: " + diff;

            for (const bool inPlace : {false, true}) {
                state = start;
                std::vector<double> y(count + 1, GUARD);
                const double* from = samples.data();
                if (inPlace) {
                    std::copy(samples.begin(), samples.end(), y.begin());
                    from = y.data();
                }
                allpassRun(allpassFilterCall(from, c.order, lambda, n, state.data(), b.data(),
                                             y.data()),
                           plan);
                const std::string how = inPlace ? "filter in place " : "filter ";
                if (!(diff = ref::compare(state, filterState)).empty())
                    return where + how + "state: " + diff;
                if (!(diff = ref::compare(y, wantY)).empty())
                    return where + how + "y: " + diff;
            }

            state = start;
            std::vector<double> r = rStart;
            r.push_back(GUARD);
            allpassRun(allpassCorrelateCall(samples.data(), c.order, lambda, n, state.data(),
                                            r.data()),
                       plan);
            if (!(diff = ref::compare(state, rState)).empty())
                return where + "correlation state: " + diff;
            if (!(diff = ref::compare(r, wantR)).empty())
                return where + "correlation: " + diff;
        }
    }
    return "";
}

// Orders past one vector of every width (1, 2, 4, 8 lanes), past the 64- and 128-section
// groups, past a thread's share for 2, 3 and 8 threads, and a few groups long; counts of one
// sample, of less than a block, and of more blocks than the ring has slots, none a multiple of
// the block.
TEST(Pipeline, MatchesReferenceOnEveryPathAndThreadCount)
{
    std::mt19937_64 rng(20261223);
    const int orders[] = {1, 2, 3, 5, 9, 17, 33, 63, 64, 65, 127, 128, 129, 200, 257, 520};
    std::vector<Case> cases;
    for (const int order : orders)
        for (const int count : {1, 13, 16 * 9 + 5})
            cases.push_back({order, count, 16});
    // Blocks shorter than a vector's lanes and than the fill, and one sample a block.
    for (const int order : {8, 65, 200})
        for (const int32_t block : {1, 3, 7})
            cases.push_back({order, 37, block});
    // Blocks long enough for every wavefront's steady steps, where a stretch writes the next
    // one's slot past the cache.
    for (const int order : {65, 128, 200})
        cases.push_back({order, 256 * 5 + 3, 256});
    for (const Case& c : cases)
        ASSERT_EQ(check(c, rng), "");
}

// The sweep forced on stretches longer than a group: orders whose stretches on 2 or 3 threads
// are exactly a sweep's size for each lane width (so that a stretch feeding the next one
// sweeps too), and one section more, which gives the last stretch one vector more and so a
// larger sweep with lanes left idle. Blocks of 16 samples never reach a sweep's steady steps,
// where a stretch feeding the next one writes its slot from them; blocks of 256 reach them in
// stretches of 20 and 24 vectors, blocks of 512 in those of 64 with up to 4 lanes (whose last
// section, with 4 lanes, starts at step 258), blocks of 1024 with 8 (step 518).
TEST(Pipeline, SweptStretchesMatchReference)
{
    const AllpassSchedule sweep = AllpassSchedule::sweep;
    std::mt19937_64 rng(20261224);
    // The widths of the vector paths this machine runs: another width's sweep sizes are only
    // long cascades to the others.
    std::vector<int> widths;
    for (const AllpassPathInfo& path : allpassPaths())
        if (path.available && path.stretch != nullptr)
            widths.push_back(path.lanes);
    std::map<int, int> orders;  // the widest width each order is chosen for
    for (const int lanes : widths)
        for (const int threads : {2, 3})
            for (const int vectors : {20, 24, 64})
                for (const int extra : {0, 1}) {
                    int& widest = orders[lanes * vectors * threads + extra];
                    widest = std::max(widest, lanes);
                }
    for (const auto& [order, lanes] : orders) {
        std::vector<Case> cases = {{order, 13, 16}, {order, 16 * 9 + 5, 16},
                                   {order, 256 * 5 + 3, 256}, {order, 512 * 3 + 3, 512}};
        if (lanes == 8)
            cases.push_back({order, 1024 * 2 + 3, 1024});
        for (const Case& c : cases) {
            SCOPED_TRACE("sweep planned");
            ASSERT_EQ(check(c, rng, &sweep), "");
        }
    }
}

}  // namespace

// The dispatched calls, where the work is big enough for threads (as many as this machine
// gives), against the reference: the choice of threads changes no bit.
TEST(Pipeline, DispatchedBigCallsMatchReference)
{
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    const int order = 131;
    const int count = 65536 + 7;
    const double lambda = -0.61;
    const std::size_t columns = static_cast<std::size_t>(order) + 1;
    std::vector<double> samples(static_cast<std::size_t>(count)), start(columns), b(columns);
    for (std::vector<double>* v : {&samples, &start, &b})
        for (double& x : *v)
            x = normal(rng);

    std::vector<double> wantState = start;
    const std::vector<double> wantTaps = ref::cascadeTaps(samples, order, lambda, wantState);
    std::vector<double> state = start;
    allpassCascade(samples.data(), order, lambda, count, state.data());
    ASSERT_EQ(ref::compare(state, wantState), "") << "state";

    state = start;
    std::vector<double> taps(wantTaps.size());
    allpassCascadeTaps(samples.data(), order, lambda, count, state.data(), taps.data(),
                       static_cast<std::size_t>(count));
    ASSERT_EQ(ref::compare(state, wantState), "") << "taps call's state";
    ASSERT_EQ(ref::compare(taps, wantTaps), "") << "taps";

    std::vector<double> filterState = start;
    const std::vector<double> wantY = ref::filter(b, lambda, samples, filterState);
    state = start;
    std::vector<double> y = samples;
    allpassFilter(y.data(), order, lambda, count, state.data(), b.data(), y.data());
    ASSERT_EQ(ref::compare(state, filterState), "") << "filter in place state";
    ASSERT_EQ(ref::compare(y, wantY), "") << "filter in place y";

    std::vector<double> rState = start;
    std::vector<double> wantR(columns, -0.0);
    ref::correlate(samples, order, lambda, rState, wantR);
    state = start;
    std::vector<double> r(columns, -0.0);
    allpassCorrelate(samples.data(), order, lambda, count, state.data(), r.data());
    ASSERT_EQ(ref::compare(state, rState), "") << "correlation state";
    ASSERT_EQ(ref::compare(r, wantR), "") << "correlation";
}
