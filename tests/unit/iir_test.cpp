// The warped pole-zero filter on every path, on the one-channel loop and through the
// dispatcher, against a plain loop of its own written from iir.h: the same bits everywhere.
#include "allpass_paths.h"
#include "tolvane/iir.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ref::rounded;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// In every element no call may write: a finite value that no filter here produces by chance.
const uint64_t GUARD = 0x0123456789abcdefull;

// A filter with its coefficients: b empty for no numerator (nb = -1).
struct Filter {
    std::vector<double> b;
    std::vector<double> a;
    double lambda = 0.0;

    int32_t nb() const { return static_cast<int32_t>(b.size()) - 1; }
    int32_t na() const { return static_cast<int32_t>(a.size()) - 1; }
    int32_t order() const { return std::max(nb(), na()); }
    std::size_t stride() const { return static_cast<std::size_t>(order()) + 1; }
    double gain() const { return iirLoopGain(a.data(), na(), lambda); }
    IirFilter view() const { return {b.data(), nb(), a.data(), na(), lambda, gain()}; }
};

// Random coefficients, the feedback's shrinking with k so that 37 samples stay finite.
Filter makeFilter(std::mt19937_64& rng, int32_t nb, int32_t na, double lambda, double a0)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    Filter f;
    f.lambda = lambda;
    f.b.resize(static_cast<std::size_t>(nb + 1));
    for (double& x : f.b)
        x = normal(rng);
    f.a.resize(static_cast<std::size_t>(na + 1));
    f.a[0] = a0;
    for (std::size_t k = 1; k < f.a.size(); ++k)
        f.a[k] = 0.4 * normal(rng) * std::pow(0.6, static_cast<double>(k));
    return f;
}

// Channels of len samples back to back and their taps, stride doubles each.
struct Frames {
    std::size_t len = 0;
    std::size_t channels = 0;
    std::vector<double> samples;
    std::vector<double> states;
};

Frames makeFrames(std::mt19937_64& rng, std::size_t stride, std::size_t channels, std::size_t len)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    Frames fr{len, channels, std::vector<double>(channels * len),
              std::vector<double>(channels * stride)};
    for (double& x : fr.samples)
        x = normal(rng);
    for (double& s : fr.states)
        s = normal(rng);
    return fr;
}

// y and the final taps, each between two guard elements.
struct Result {
    std::vector<double> y;
    std::vector<double> states;
};

std::vector<double> guarded(const double* from, std::size_t count)
{
    std::vector<double> v(count + 2, ref::fromBits(GUARD));
    std::copy(from, from + count, v.begin() + 1);
    return v;
}

// One channel as iirFilterFrames's contract writes it, one rounding per operation: w from the
// feedback chain over the taps before the sample, the cascade advanced with w, and y from the
// new taps.
void referenceChannel(const Filter& f, const double* x, std::size_t len, std::vector<double>& t,
                      double* y)
{
    const double lambda = f.lambda;
    const double gain = f.gain();
    std::vector<double> c(f.a.size(), 0.0);
    for (std::size_t k = 1; k < f.a.size(); ++k)
        c[k] = rounded(f.a[k] / gain);
    for (std::size_t i = 0; i < len; ++i) {
        double w = rounded(x[i] / gain);
        double q = 0.0;
        for (std::size_t k = 1; k < f.a.size(); ++k) {
            const double past = rounded(rounded(lambda * t[k]) + t[k - 1]);
            q = k == 1 ? past : rounded(past - rounded(lambda * q));
            w = rounded(w - rounded(c[k] * q));
        }
        ref::cascade({w}, f.order(), lambda, t);
        double sum = 0.0;
        if (f.nb() >= 0) {
            sum = rounded(f.b[0] * t[0]);
            for (std::size_t k = 1; k < f.b.size(); ++k)
                sum = rounded(sum + rounded(f.b[k] * t[k]));
        }
        y[i] = sum;
    }
}

Result reference(const Filter& f, const Frames& fr)
{
    const std::size_t stride = f.stride();
    std::vector<double> y(fr.channels * fr.len), states = fr.states;
    for (std::size_t c = 0; c < fr.channels; ++c) {
        std::vector<double> t(states.begin() + static_cast<std::ptrdiff_t>(c * stride),
                              states.begin() + static_cast<std::ptrdiff_t>((c + 1) * stride));
        referenceChannel(f, fr.samples.data() + c * fr.len, fr.len, t, y.data() + c * fr.len);
        std::copy(t.begin(), t.end(), states.begin() + static_cast<std::ptrdiff_t>(c * stride));
    }
    return {guarded(y.data(), y.size()), guarded(states.data(), states.size())};
}

// A way to run iirFilterFrames's contract: a path forced, the one-channel loop, or the
// dispatcher.
struct Runner {
    std::string name;
    std::function<void(const IirFilter&, const double*, std::size_t, std::size_t, double*,
                       double*, double*)>
        run;
};

std::vector<Runner> runners()
{
    std::vector<Runner> all;
    for (const AllpassPathInfo& p : allpassPaths()) {
        if (!p.available)
            continue;
        // A row's filter takes a sample and a channel at least, as the dispatcher hands it on.
        const IirFramesFn run = p.iirFrames;
        all.push_back({p.name, [run](const IirFilter& f, const double* x, std::size_t len,
                                     std::size_t channels, double* states, double* y,
                                     double* work) {
                           if (len > 0 && channels > 0)
                               run(f, x, len, channels, states, y, work);
                       }});
    }
    all.push_back({"scalar", iirScalarFrames});
    all.push_back({"dispatcher", iirFilterFrames});
    return all;
}

// Runs the frames with y and the taps between guards. Where inPlace, y starts as a copy of
// the samples and is passed as them. work, where null, is a vector of exactly iirWorkSize
// doubles.
Result run(const Runner& runner, const Filter& f, const Frames& fr, bool inPlace = false,
           double* work = nullptr)
{
    Result r{std::vector<double>(fr.channels * fr.len + 2, ref::fromBits(GUARD)),
             guarded(fr.states.data(), fr.states.size())};
    const double* from = fr.samples.data();
    if (inPlace) {
        std::copy(fr.samples.begin(), fr.samples.end(), r.y.begin() + 1);
        from = r.y.data() + 1;
    }
    std::vector<double> own;
    if (work == nullptr) {
        own.resize(iirWorkSize(f.order()));
        work = own.data();
    }
    runner.run(f.view(), from, fr.len, fr.channels, r.states.data() + 1, r.y.data() + 1, work);
    return r;
}

// Channel c of frames or of a result (its own guards around it).
Frames channelOf(const Frames& fr, std::size_t c, std::size_t stride)
{
    const auto x = fr.samples.begin() + static_cast<std::ptrdiff_t>(c * fr.len);
    const auto s = fr.states.begin() + static_cast<std::ptrdiff_t>(c * stride);
    return {fr.len, 1, std::vector<double>(x, x + static_cast<std::ptrdiff_t>(fr.len)),
            std::vector<double>(s, s + static_cast<std::ptrdiff_t>(stride))};
}

Result channelOf(const Result& r, std::size_t c, std::size_t len, std::size_t stride)
{
    return {guarded(r.y.data() + 1 + c * len, len),
            guarded(r.states.data() + 1 + c * stride, stride)};
}

// Empty when got and want hold the same bits, any NaN matching any NaN; else the first
// element that differs, by channel and index in the channel (row elements each).
std::string difference(const std::vector<double>& got, const std::vector<double>& want,
                       std::size_t row)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + ", want " + std::to_string(want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        const bool bothNaN = std::isnan(got[k]) && std::isnan(want[k]);
        if (ref::bits(got[k]) == ref::bits(want[k]) || bothNaN)
            continue;
        std::string where;
        if (k == 0)
            where = "guard before";
        else if (k + 1 == got.size())
            where = "guard after";
        else
            where = "channel " + std::to_string((k - 1) / row) + " index " +
                    std::to_string((k - 1) % row);
        char text[200];
        std::snprintf(text, sizeof text, "%s: got %.17g (0x%016llx), want %.17g (0x%016llx)",
                      where.c_str(), got[k], static_cast<unsigned long long>(ref::bits(got[k])),
                      want[k], static_cast<unsigned long long>(ref::bits(want[k])));
        return text;
    }
    return "";
}

std::string describe(const Filter& f, const Frames& fr)
{
    char text[160];
    std::snprintf(text, sizeof text, "nb %d na %d lambda %g a0 %g channels %zu len %zu", f.nb(),
                  f.na(), f.lambda, f.a[0], fr.channels, fr.len);
    return text;
}

bool allFinite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

struct Shape {
    int32_t nb, na;
};

// For each order: nb == na, no numerator, nb < na and nb > na by about half, by one, and
// with the shorter side at 0 (all-pole, and no feedback at all).
std::vector<Shape> shapes()
{
    std::vector<Shape> all;
    for (int32_t n : {0, 1, 2, 3, 7, 8, 9, 16, 33}) {
        const Shape wanted[] = {{n, n},     {-1, n},    {n / 2, n}, {n, n / 2},
                                {n - 1, n}, {n, n - 1}, {0, n},     {n, 0}};
        for (const Shape& s : wanted) {
            const bool valid = s.na >= 0 && s.nb >= -1 && std::max(s.nb, s.na) == n;
            const bool seen = std::any_of(all.begin(), all.end(), [&](const Shape& t) {
                return t.nb == s.nb && t.na == s.na;
            });
            if (valid && !seen)
                all.push_back(s);
        }
    }
    return all;
}

const double lambdas[] = {0.57, -0.83, 0.0};

// Every shape, lambda, 1 to 9 channels (idle lanes in every vector width) and 1, 2 and 37
// samples from random taps, with y in a buffer of its own and over the samples: y, the final
// taps and the guards around both as the plain loop has them.
TEST(Iir, EveryPathMatchesThePlainLoop)
{
    const std::vector<Runner> all = runners();
    std::string names;
    for (const AllpassPathInfo& p : allpassPaths())
        if (p.available)
            names += (names.empty() ? "" : " ") + std::string(p.name);
    std::printf("paths here: %s; and the one-channel loop (scalar), the dispatcher\n",
                names.c_str());
    RecordProperty("paths", names);

    std::mt19937_64 rng(20260311);
    int count = 0;
    for (const Shape& s : shapes())
        for (double lambda : lambdas)
            for (std::size_t channels = 1; channels <= 9; ++channels)
                for (std::size_t len : {1, 2, 37}) {
                    const double a0 = ++count % 2 == 0 ? 1.0 : -1.75;
                    const Filter f = makeFilter(rng, s.nb, s.na, lambda, a0);
                    const Frames fr = makeFrames(rng, f.stride(), channels, len);
                    const Result want = reference(f, fr);
                    const std::string what = describe(f, fr);
                    ASSERT_TRUE(allFinite(want.y) && allFinite(want.states))
                        << what << ": the case overflows and would test little";
                    for (const Runner& r : all)
                        for (bool inPlace : {false, true}) {
                            const Result got = run(r, f, fr, inPlace);
                            const std::string how =
                                r.name + ", " + what + (inPlace ? ", y over the samples" : "");
                            ASSERT_EQ(difference(got.y, want.y, len), "") << how << ": y";
                            ASSERT_EQ(difference(got.states, want.states, f.stride()), "")
                                << how << ": taps";
                        }
                }
}

// Shapes with a numerator and a feedback both: a non-finite value reaches every later output.
const Shape mixed[] = {{4, 9}, {16, 3}, {33, 33}, {1, 1}};

// Nine channels together, and each alone: the same bits.
TEST(Iir, EachChannelDependsOnItsOwnDataOnly)
{
    std::mt19937_64 rng(77);
    for (const Runner& r : runners())
        for (const Shape& s : mixed)
            for (double lambda : lambdas) {
                const Filter f = makeFilter(rng, s.nb, s.na, lambda, 1.25);
                const Frames fr = makeFrames(rng, f.stride(), 9, 37);
                const Result together = run(r, f, fr);
                for (std::size_t c = 0; c < fr.channels; ++c) {
                    const Result alone = run(r, f, channelOf(fr, c, f.stride()));
                    const Result part = channelOf(together, c, fr.len, f.stride());
                    const std::string how =
                        r.name + ", " + describe(f, fr) + ", channel " + std::to_string(c) +
                        " alone";
                    ASSERT_EQ(difference(alone.y, part.y, fr.len), "") << how << ": y";
                    ASSERT_EQ(difference(alone.states, part.states, f.stride()), "")
                        << how << ": taps";
                }
            }
}

// A NaN or an infinity in one channel's samples or starting taps: the other channels keep
// their bits, and in its own channel every output from the first it reaches on is non-finite,
// as is every tap it reaches; the plain loop agrees (any NaN matching any NaN).
TEST(Iir, NonFiniteValuesStayInTheirChannel)
{
    std::mt19937_64 rng(31337);
    const std::vector<Runner> all = runners();
    for (const Shape& s : mixed)
        for (double lambda : lambdas) {
            const Filter f = makeFilter(rng, s.nb, s.na, lambda, 0.75);
            const std::size_t stride = f.stride();
            const Frames clean = makeFrames(rng, stride, 9, 37);
            std::vector<Result> cleanRuns;
            for (const Runner& r : all)
                cleanRuns.push_back(run(r, f, clean));
            const std::size_t len = clean.len;
            const std::size_t order = stride - 1;
            // Samples 0, mid and last; taps 0, mid and last (sample 0 is their first output).
            struct Where {
                bool sample;
                std::size_t at;
            };
            const Where places[] = {{true, 0},  {true, len / 2},   {true, len - 1},
                                    {false, 0}, {false, order / 2}, {false, order}};
            for (std::size_t j = 0; j < clean.channels; ++j)
                for (double value : {nan, inf, -inf})
                    for (const Where& w : places) {
                        Frames bad = clean;
                        (w.sample ? bad.samples[j * len + w.at] : bad.states[j * stride + w.at]) =
                            value;
                        const std::size_t firstOutput = w.sample ? w.at : 0;
                        const std::size_t firstTap = w.sample ? 0 : w.at;
                        const Result want = reference(f, bad);
                        for (std::size_t n = 0; n < all.size(); ++n) {
                            const Runner& r = all[n];
                            const Result got = run(r, f, bad);
                            char text[120];
                            std::snprintf(text, sizeof text, ", %g in channel %zu %s %zu", value,
                                          j, w.sample ? "sample" : "tap", w.at);
                            const std::string how = r.name + ", " + describe(f, bad) + text;
                            ASSERT_EQ(difference(got.y, want.y, len), "") << how << ": y";
                            ASSERT_EQ(difference(got.states, want.states, stride), "")
                                << how << ": taps";
                            for (std::size_t c = 0; c < clean.channels; ++c) {
                                if (c == j)
                                    continue;
                                const Result mine = channelOf(got, c, len, stride);
                                const Result before = channelOf(cleanRuns[n], c, len, stride);
                                ASSERT_EQ(difference(mine.y, before.y, len), "")
                                    << how << ": y of channel " << c;
                                ASSERT_EQ(difference(mine.states, before.states, stride), "")
                                    << how << ": taps of channel " << c;
                            }
                            const double* y = got.y.data() + 1 + j * len;
                            const double* cleanY = cleanRuns[n].y.data() + 1 + j * len;
                            for (std::size_t i = 0; i < len; ++i) {
                                if (i < firstOutput)
                                    ASSERT_EQ(ref::bits(y[i]), ref::bits(cleanY[i]))
                                        << how << ": y before it, index " << i;
                                else
                                    ASSERT_FALSE(std::isfinite(y[i]))
                                        << how << ": y index " << i << " is " << y[i];
                            }
                            const double* t = got.states.data() + 1 + j * stride;
                            for (std::size_t k = firstTap; k <= order; ++k)
                                ASSERT_FALSE(std::isfinite(t[k]))
                                    << how << ": tap " << k << " is " << t[k];
                        }
                    }
        }
}

// The loop gain, a[0] + a[1] g1 + ... + a[na] g_na with g1 = -lambda and g_k = g_(k-1) * -lambda,
// k ascending, each operation rounded once.
double loopGain(const std::vector<double>& a, double lambda)
{
    double sum = a[0];
    double g = -lambda;
    for (std::size_t k = 1; k < a.size(); ++k) {
        sum = rounded(sum + rounded(a[k] * g));
        g = rounded(g * -lambda);
    }
    return sum;
}

TEST(Iir, LoopGainIsItsSumInOrder)
{
    struct Worked {
        std::vector<double> a;
        double lambda;
        double want;
    };
    const Worked worked[] = {
        {{-0.6}, 0.3, -0.6},
        {{1.0, 0.5}, 0.5, 0.75},
        {{2.0, -1.0, 0.25}, -0.5, 1.5625},
        {{1.0, 1.0, 1.0, 1.0}, 0.5, 0.625},
        {{1.0, 3.0, -2.0}, 0.0, 1.0},
        // g1 = -0: -0 + 1 * -0 stays -0.
        {{-0.0, 1.0}, 0.0, -0.0},
    };
    for (const Worked& w : worked) {
        const int32_t na = static_cast<int32_t>(w.a.size()) - 1;
        EXPECT_EQ(ref::bits(iirLoopGain(w.a.data(), na, w.lambda)), ref::bits(w.want))
            << "na " << na << " lambda " << w.lambda;
        EXPECT_EQ(ref::bits(loopGain(w.a, w.lambda)), ref::bits(w.want))
            << "the test's sum: na " << na << " lambda " << w.lambda;
    }

    // Rounded cases, and how many of them a sum from the top down or powers of -lambda would
    // have changed: the comparison must see the order.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int sensitive = 0;
    for (int rep = 0; rep < 300; ++rep) {
        std::vector<double> a(2 + rng() % 8);
        for (double& x : a)
            x = u(rng);
        const double lambda = rep % 3 == 0 ? 0.57 : u(rng);
        const double want = loopGain(a, lambda);
        const int32_t na = static_cast<int32_t>(a.size()) - 1;
        ASSERT_EQ(ref::bits(iirLoopGain(a.data(), na, lambda)), ref::bits(want))
            << "na " << na << " lambda " << lambda << " a0 " << a[0];
        double down = 0.0;
        for (std::size_t k = a.size() - 1; k >= 1; --k)
            down = rounded(down + rounded(a[k] * std::pow(-lambda, static_cast<double>(k))));
        down = rounded(down + a[0]);
        double powers = a[0];
        for (std::size_t k = 1; k < a.size(); ++k)
            powers = rounded(powers + rounded(a[k] * std::pow(-lambda, static_cast<double>(k))));
        if (ref::bits(down) != ref::bits(want) || ref::bits(powers) != ref::bits(want))
            ++sensitive;
    }
    EXPECT_GT(sensitive, 30) << "too few cases where the order of the sum shows";
}

// work of exactly iirWorkSize doubles, ending where its vector does (so that the asan build
// catches any access past it), starting where the vector does and one double in; na runs over
// eight values at each order, putting the end of the coefficients, and with it the padding up
// to the next cache line, at every double of a line. A guarded block catches stray writes in
// builds without ASan too.
TEST(Iir, WorkOfExactlyItsSizeIsEnough)
{
    std::mt19937_64 rng(8);
    const std::vector<Runner> all = runners();
    for (int32_t order : {1, 8, 16, 33}) {
        const std::size_t size = iirWorkSize(order);
        for (int32_t na = std::max(0, order - 7); na <= order; ++na)
            for (int32_t nb : {order, -1}) {
                if (std::max(nb, na) != order)
                    continue;
                const Filter f = makeFilter(rng, nb, na, -0.83, 1.0);
                const Frames fr = makeFrames(rng, f.stride(), 9, 37);
                const Result want = reference(f, fr);
                for (const Runner& r : all) {
                    const std::string how = r.name + ", " + describe(f, fr);
                    for (std::size_t offset : {0, 1}) {
                        std::vector<double> block(offset + size);
                        const Result got = run(r, f, fr, false, block.data() + offset);
                        ASSERT_EQ(difference(got.y, want.y, fr.len), "")
                            << how << ", work at +" << offset << ": y";
                        ASSERT_EQ(difference(got.states, want.states, f.stride()), "")
                            << how << ", work at +" << offset << ": taps";
                    }
                    std::vector<double> block(size + 16, ref::fromBits(GUARD));
                    run(r, f, fr, false, block.data());
                    for (std::size_t k = size; k < block.size(); ++k)
                        ASSERT_EQ(ref::bits(block[k]), GUARD)
                            << how << ": written " << k - size << " past the work block";
                }
            }
    }
}

}  // namespace
