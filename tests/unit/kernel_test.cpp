// The kernel against the reference cascade and against hand-worked cases.
#include "tolvane/allpass.h"
#include "plan.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

const double inf = std::numeric_limits<double>::infinity();

std::vector<double> run(std::vector<double> state, int order, double lambda,
                        const std::vector<double>& samples)
{
    allpassCascade(samples.data(), order, lambda, static_cast<int32_t>(samples.size()),
                   state.data());
    return state;
}

std::vector<double> reference(std::vector<double> state, int order, double lambda,
                              const std::vector<double>& samples)
{
    ref::cascade(samples, order, lambda, state);
    return state;
}

struct WorkedCase {
    const char* name;
    int order;
    double lambda;
    std::vector<double> start;
    std::vector<double> samples;
    std::vector<double> want;
};

TEST(Kernel, WorkedCases)
{
    const std::vector<WorkedCase> cases = {
        {"no samples leave the state", 3, 0.5, {1, -2, 3, -4}, {}, {1, -2, 3, -4}},
        {"order 0 keeps the last sample", 0, 0.5, {9}, {1, 2, 3}, {3}},
        {"impulse gives x(-lambda)^k", 3, 0.5, {0, 0, 0, 0}, {1}, {1, -0.5, 0.25, -0.125}},
        {"lambda 0 is a delay line", 3, 0.0, {10, 20, 30, 40}, {1, 2}, {2, 1, 10, 20}},
        {"lambda 0 longer than the line", 2, 0.0, {10, 20, 30}, {1, 2, 3, 4}, {4, 3, 2}},
        {"unstable lambda overflows to inf", 1, 1e300, {0, 1e300}, {0}, {0, inf}},
    };
    for (const WorkedCase& c : cases) {
        EXPECT_EQ(ref::compare(run(c.start, c.order, c.lambda, c.samples), c.want), "") << c.name;
        EXPECT_EQ(ref::compare(reference(c.start, c.order, c.lambda, c.samples), c.want), "")
            << "reference: " << c.name;
    }
}

TEST(Kernel, NonPositiveCountOrNegativeOrderWritesNothing)
{
    const std::vector<double> guard = {1.5, -2.5, 3.5, -4.5, 5.5};
    const double samples[] = {7, 8, 9};
    struct { int32_t order; int32_t count; } cases[] = {{3, 0}, {3, -1}, {3, -100}, {-1, 3},
                                                        {-7, 3}, {-1, 0}};
    for (auto c : cases) {
        std::vector<double> state = guard;
        allpassCascade(samples, c.order, 0.5, c.count, state.data());
        EXPECT_EQ(ref::compare(state, guard), "") << "order " << c.order << " count " << c.count;
        std::vector<double> tapsState = guard, taps = guard;
        allpassCascadeTaps(samples, c.order, 0.5, c.count, tapsState.data(), taps.data(), 1);
        EXPECT_EQ(ref::compare(tapsState, guard), "") << "taps: order " << c.order << " count "
                                                      << c.count;
        EXPECT_EQ(ref::compare(taps, guard), "") << "taps: order " << c.order << " count "
                                                 << c.count;
    }
}

TEST(Kernel, SamplesReachStateZeroBitForBit)
{
    const uint64_t payloads[] = {0x7ff8000000001234ull, 0xfff8000000abcdefull,
                                 0x7ff0000000000001ull /* signalling */, 0x8000000000000000ull,
                                 0x0000000000000001ull /* smallest subnormal */};
    for (uint64_t p : payloads) {
        for (int order : {0, 1, 5}) {
            std::vector<double> state(static_cast<std::size_t>(order) + 1, 0.0);
            const std::vector<double> samples = {1.0, ref::fromBits(p)};
            state = run(state, order, 0.25, samples);
            EXPECT_EQ(ref::bits(state[0]), p) << std::hex << p << " order " << order;
        }
    }
}

// Random cases with state carried across random block splits, against one reference run.
TEST(Kernel, MatchesReferenceOnRandomCasesAndSplits)
{
    std::mt19937_64 rng(20261222);
    const double lambdas[] = {0.0, 0.5, -0.5, 0.7, -0.93, 0.999, 1.0, -1.0, 1.25, -3.0, 1e-3};
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int order = 0; order <= 100; ++order) {
        for (int rep = 0; rep < 4; ++rep) {
            const double lambda = rep == 3 ? std::uniform_real_distribution<double>(-1, 1)(rng)
                                           : lambdas[rng() % std::size(lambdas)];
            const std::size_t length = rng() % 300;
            std::vector<double> samples(length), start(static_cast<std::size_t>(order) + 1);
            for (double& x : samples)
                x = normal(rng);
            for (double& s : start)
                s = normal(rng) * 10.0;
            if (rep == 2 && !start.empty())
                start[rng() % start.size()] = (rng() & 1) ? inf : -inf;

            const std::vector<double> want = reference(start, order, lambda, samples);
            std::vector<double> state = start;
            for (std::size_t at = 0; at < length;) {
                const std::size_t n = std::min<std::size_t>(length - at, 1 + rng() % 64);
                allpassCascade(samples.data() + at, order, lambda, static_cast<int32_t>(n),
                               state.data());
                at += n;
            }
            ASSERT_EQ(ref::compare(state, want, false), "")
                << "order " << order << " lambda " << lambda << " length " << length;
        }
    }
}

// A build that fuses a product into the following sum or difference changes the last bit of
// many results: these cases are chosen so that it would, and the kernel must not.
TEST(Kernel, NoFusedMultiplyAdd)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int sensitive = 0;
    for (int k = 0; k < 2000; ++k) {
        const double lambda = u(rng), s0 = u(rng), s1 = u(rng), a = u(rng);
        const double plain = ref::rounded(ref::rounded(ref::rounded(lambda * s1) + s0) -
                                          ref::rounded(lambda * a));
        const double fusedFirst = ref::rounded(std::fma(lambda, s1, s0) - ref::rounded(lambda * a));
        const double fusedSecond =
            std::fma(-lambda, a, ref::rounded(ref::rounded(lambda * s1) + s0));
        if (fusedFirst == plain && fusedSecond == plain)
            continue;
        ++sensitive;
        const std::vector<double> got = run({s0, s1}, 1, lambda, {a});
        ASSERT_EQ(ref::bits(got[1]), ref::bits(plain))
            << "lambda " << lambda << " state " << s0 << ", " << s1 << " sample " << a;
    }
    EXPECT_GT(sensitive, 100) << "too few cases where fusion would show";
}

// Pieces short enough for the plain loop and long enough for the wavefront, and one group or
// several; the taps of the pieces land one after another in the one matrix.
TEST(Kernel, SplitIntoPiecesEqualsOneRun)
{
    std::mt19937_64 rng(99);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> samples(1000);
    for (double& x : samples)
        x = normal(rng);
    const int32_t count = static_cast<int32_t>(samples.size());
    for (int order : {0, 1, 9, 70}) {
        const std::size_t columns = static_cast<std::size_t>(order) + 1;
        const std::vector<double> start(columns, 0.125);
        const std::vector<double> want = run(start, order, 0.6, samples);
        std::vector<double> wantTapsState = start, wantTaps(columns * samples.size());
        allpassCascadeTaps(samples.data(), order, 0.6, count, wantTapsState.data(),
                           wantTaps.data(), samples.size());
        EXPECT_EQ(ref::compare(wantTapsState, want), "") << "order " << order;
        for (int32_t piece : {1, 2, 7, 63, 64, 999, 1000, 1001}) {
            std::vector<double> state = start;
            allpassRunPieces(allpassStateCall(samples.data(), order, 0.6, 0, state.data()),
                             static_cast<int64_t>(samples.size()), KernelOptions{}, piece);
            EXPECT_EQ(ref::compare(state, want), "") << "order " << order << " piece " << piece;
            std::vector<double> tapsState = start, taps(wantTaps.size());
            allpassRunPieces(allpassTapsCall(samples.data(), order, 0.6, 0, tapsState.data(),
                                             taps.data(), samples.size()),
                             static_cast<int64_t>(samples.size()), KernelOptions{}, piece);
            EXPECT_EQ(ref::compare(tapsState, want), "")
                << "taps: order " << order << " piece " << piece;
            EXPECT_EQ(ref::compare(taps, wantTaps), "")
                << "taps: order " << order << " piece " << piece;
        }
    }
}

}  // namespace
