// tolvane_filter, tolvane_acorr, tolvane_iir and tolvane_lpc driven through the stand-in host,
// against the reference sums of the reference taps, the reference pole-zero loop and the
// reference recursion on those sums.
#include "messages.h"
#include "mxhost.h"
#include "reference.h"
#include "tolvane/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

extern "C" void tolvane_filter_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_acorr_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_iir_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_lpc_gateway(int, mxArray*[], int, const mxArray*[]);

namespace {

using Inputs = std::vector<const mxArray*>;

const std::string filterUsage = "usage: [y, state] = tolvane_filter(b, lambda, x[, state])";
const std::string acorrUsage = "usage: r = tolvane_acorr(x, order, lambda)";
const std::string iirUsage = "usage: [y, zf] = tolvane_iir(b, a, lambda, x[, zi])";
const std::string lpcUsage = "usage: [a, g] = tolvane_lpc(x, p, lambda)";

mxArray* matrix(std::size_t rows, std::size_t columns, const std::vector<double>& v)
{
    return mxhost::makeDouble(rows, columns, v);
}
mxArray* row(const std::vector<double>& v) { return matrix(1, v.size(), v); }
mxArray* column(const std::vector<double>& v) { return matrix(v.size(), 1, v); }
mxArray* scalar(double v) { return matrix(1, 1, {v}); }

std::vector<double> noise(std::size_t n, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = normal(rng);
    return v;
}

// Column c of a rows x columns matrix in storage order.
std::vector<double> columnOf(const std::vector<double>& m, std::size_t rows, std::size_t c)
{
    return std::vector<double>(m.begin() + static_cast<long>(c * rows),
                               m.begin() + static_cast<long>((c + 1) * rows));
}

struct CompanionTest : ::testing::Test {
    void TearDown() override
    {
        EXPECT_EQ(mxhost::liveBlocks(), 0u) << "mxCalloc blocks outlived the call";
        mxhost::destroyAll();
    }

    // Calls gateway, checking that no input changed; a failure is reported, not thrown.
    mxhost::Outcome call(mxhost::Gateway gateway, int outputCount, const Inputs& in)
    {
        std::vector<std::vector<unsigned char>> before;
        for (const mxArray* a : in)
            before.push_back(mxhost::bytes(a));
        mxhost::Outcome r = mxhost::call(gateway, outputCount, in);
        for (std::size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(mxhost::bytes(in[k]), before[k]) << "input " << k + 1 << " was written";
        return r;
    }

    // A call that must fail with id; says, if given, is a part its message must hold.
    struct BadCall {
        const char* name;
        std::function<Inputs()> inputs;
        const char* id;
        int outputCount;
        const char* says = "";
    };

    void expectErrors(mxhost::Gateway gateway, const std::string& usage, const std::vector<BadCall>& cases)
    {
        for (const auto& [name, inputs, id, outputCount, says] : cases) {
            const std::size_t arraysBefore = mxhost::liveArrays();
            const Inputs in = inputs();
            const std::size_t made = mxhost::liveArrays() - arraysBefore;
            const mxhost::Outcome r = call(gateway, outputCount, in);
            EXPECT_FALSE(r.ok) << name;
            EXPECT_EQ(r.id, id) << name << ": " << r.message;
            EXPECT_EQ(msg::endsWithUsage(r.message, usage), msg::takesUsage(id)) << name << ": " << r.message;
            EXPECT_NE(r.message.find(says), std::string::npos) << name << ": lacks \"" << says << "\": " << r.message;
            EXPECT_EQ(mxhost::liveArrays(), arraysBefore + made) << name << ": an array was left behind";
        }
    }
};

TEST_F(CompanionTest, FilterMatchesTheReferencePerChannel)
{
    struct Case {
        const char* name;
        std::size_t bLength;
        std::size_t rows, columns;  // x
        int stateForm;              // 0 none, 1 [], 2 a row, 3 a column, 4 (order + 1) x channels
    };
    const std::vector<Case> cases = {
        {"row x, order 4", 5, 1, 300, 0},
        {"column x, order 4, state []", 5, 300, 1, 1},
        {"one sample, order 1, state as a row", 2, 1, 1, 2},
        {"order 0 scales the signal", 1, 1, 50, 3},
        {"order 20, state as a column", 21, 700, 1, 3},
        {"past 64 sections", 71, 1, 2100, 2},
        {"three channels from rest", 9, 400, 3, 0},
        {"three channels from a state", 9, 400, 3, 4},
        {"five channels of 512 back to back, order 32", 33, 512, 5, 4},
        {"channels too short for the crossing, order 64", 65, 65, 3, 4},
        {"channels past 64 sections", 71, 300, 3, 4},
        {"empty b gives zeros", 0, 1, 30, 0},
        {"empty x", 4, 0, 0, 2},
        {"0 x 3 x is one empty channel", 4, 0, 3, 0},
    };
    for (const Case& c : cases) {
        const std::size_t L = c.bLength;
        const bool oneChannel = c.rows <= 1 || c.columns <= 1;
        const std::size_t channels = oneChannel ? 1 : c.columns;
        const std::size_t count = oneChannel ? c.rows * c.columns : c.rows;
        const std::vector<double> b = noise(L, 1 + L);
        const std::vector<double> x = noise(c.rows * c.columns, 7 + L);
        const std::vector<double> start = noise(L * channels, 11 + L);
        Inputs in = {row(b), scalar(-0.45), matrix(c.rows, c.columns, x)};
        if (c.stateForm == 1) in.push_back(matrix(0, 0, {}));
        if (c.stateForm == 2) in.push_back(row(start));
        if (c.stateForm == 3) in.push_back(column(start));
        if (c.stateForm == 4) in.push_back(matrix(L, channels, start));
        const mxhost::Outcome r = call(tolvane_filter_gateway, 2, in);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;

        std::vector<double> wantY, wantState;
        for (std::size_t ch = 0; ch < channels; ++ch) {
            std::vector<double> s = c.stateForm >= 2 ? columnOf(start, L, ch) : std::vector<double>(L, 0.0);
            const std::vector<double> y = ref::filter(b, -0.45, columnOf(x, count, ch), s);
            wantY.insert(wantY.end(), y.begin(), y.end());
            wantState.insert(wantState.end(), s.begin(), s.end());
        }
        EXPECT_EQ(mxhost::dims(r.outputs[0]), (std::vector<std::size_t>{c.rows, c.columns})) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), wantY), "") << c.name;
        const std::vector<std::size_t> stateDims = oneChannel ? std::vector<std::size_t>{1, L}
                                                              : std::vector<std::size_t>{L, channels};
        EXPECT_EQ(mxhost::dims(r.outputs[1]), stateDims) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[1]), wantState), "") << c.name;
        mxhost::destroyAll();
    }
}

// The state is tolvane's own: a stream may go through either function block by block.
TEST_F(CompanionTest, FilterStateMixesWithTolvanes)
{
    const std::vector<double> x = noise(900, 3), b = noise(13, 4);
    std::vector<double> s(13, 0.0);
    const std::vector<double> whole = ref::filter(b, 0.6, x, s);
    const std::vector<double> first(x.begin(), x.begin() + 400), second(x.begin() + 400, x.end());
    const mxhost::Outcome a = call(mexFunction, 1, {row(first), scalar(12), scalar(0.6)});
    ASSERT_TRUE(a.ok) << a.message;
    const mxhost::Outcome f = call(tolvane_filter_gateway, 2, {row(b), scalar(0.6), row(second), a.outputs[0]});
    ASSERT_TRUE(f.ok) << f.message;
    EXPECT_EQ(ref::compare(mxhost::doubles(f.outputs[0]),
                           std::vector<double>(whole.begin() + 400, whole.end())), "");
    EXPECT_EQ(ref::compare(mxhost::doubles(f.outputs[1]), s), "");
}

TEST_F(CompanionTest, FilterWithOneOutputKeepsNoState)
{
    const std::vector<double> x = noise(100, 5), b = {0.5, -1, 2};
    std::vector<double> s(3, 0.0);
    const mxhost::Outcome r = call(tolvane_filter_gateway, 0, {row(b), scalar(0.3), row(x)});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), ref::filter(b, 0.3, x, s)), "");
}

TEST_F(CompanionTest, FilterRejectsBadCalls)
{
    auto ok = [] { return Inputs{row({1, 2}), scalar(0.5), row({1, 2, 3})}; };
    auto with = [ok](std::size_t slot, mxArray* a) { Inputs in = ok(); if (slot < in.size()) in[slot] = a; else in.push_back(a); return in; };
    expectErrors(tolvane_filter_gateway, filterUsage, {
        {"two inputs", [] { return Inputs{row({1}), scalar(0.5)}; }, "tolvane:notEnoughInputs", 1},
        {"five inputs", [&] { Inputs in = with(3, row({0, 0})); in.push_back(row({0})); return in; }, "tolvane:tooManyInputs", 1},
        {"three outputs", ok, "tolvane:tooManyOutputs", 3},
        {"single b", [&] { return with(0, mxhost::makeArray(mxSINGLE_CLASS, {1, 2})); }, "tolvane:bNotRealDouble", 1},
        {"complex b", [&] { return with(0, mxhost::makeDouble(1, 1, {1}, {1})); }, "tolvane:bNotRealDouble", 1},
        {"matrix b", [&] { return with(0, matrix(2, 2, {1, 2, 3, 4})); }, "tolvane:bNotVector", 1},
        {"char lambda", [&] { return with(1, mxhost::makeArray(mxCHAR_CLASS, {1, 1})); }, "tolvane:lambdaNotRealScalar", 1},
        {"vector lambda", [&] { return with(1, row({0.5, 0.5})); }, "tolvane:lambdaNotRealScalar", 1},
        {"int16 x", [&] { return with(2, mxhost::makeArray(mxINT16_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1},
        {"sparse x", [&] { return with(2, mxhost::makeSparse(1, 2, {1, 0})); }, "tolvane:xNotRealDouble", 1},
        {"3-D x", [&] { return with(2, mxhost::makeArray(mxDOUBLE_CLASS, {2, 2, 2})); }, "tolvane:xNotMatrix", 1},
        {"logical state", [&] { return with(3, mxhost::makeArray(mxLOGICAL_CLASS, {1, 2})); }, "tolvane:stateNotRealDouble", 1},
        {"state one short", [&] { return with(3, row({0})); }, "tolvane:stateTooShort", 1, "state (input 4) has 1 elements, but order 1 (numel(b) - 1) needs 2 (order + 1), as the state an earlier call returned has"},
        {"state a column, one short", [&] { Inputs in = with(3, column({0, 0})); in[0] = row({1, 2, 3}); return in; }, "tolvane:stateTooShort", 1, "has 2 elements, but order 2 (numel(b) - 1) needs 3 (order + 1)"},
        {"2 x 1 state for two channels", [&] { Inputs in = with(3, column({0, 0})); in[2] = matrix(3, 2, {1, 2, 3, 4, 5, 6}); return in; }, "tolvane:stateWrongSize", 1},
        {"row state for two channels", [&] { Inputs in = with(3, row({0, 0, 0, 0})); in[2] = matrix(3, 2, {1, 2, 3, 4, 5, 6}); return in; }, "tolvane:stateWrongSize", 1},
    });
}

// A size as a message prints it, with the article it is said with: "an 8 x 2", "a 110 x 2".
TEST_F(CompanionTest, FilterMessagesNameSizesWithTheirArticle)
{
    const struct {
        std::size_t rows;
        const char* size;
    } cases[] = {
        {2, "a 2 x 2"}, {8, "an 8 x 2"}, {11, "an 11 x 2"}, {18, "an 18 x 2"},
        {80, "an 80 x 2"}, {110, "a 110 x 2"}, {1800, "a 1800 x 2"}, {11000, "an 11000 x 2"},
    };
    const std::string wantB = "b (input 1) must be a vector of order + 1 coefficients, not ";
    const std::string wantChannels = "state (input 4) must be (order + 1) x channels = 3 x 2, one "
                                     "column a channel, or []; got ";
    const mxArray* b = row({1, 2, 3});
    const mxArray* channels = matrix(4, 2, std::vector<double>(8, 1.0));
    for (const auto& c : cases) {
        const mxArray* a = mxhost::makeArray(mxDOUBLE_CLASS, {c.rows, 2});
        EXPECT_EQ(call(tolvane_filter_gateway, 1, {a, scalar(0.5), row({1})}).message,
                  wantB + c.size + " array; " + filterUsage)
            << c.size;
        EXPECT_EQ(call(tolvane_filter_gateway, 1, {b, scalar(0.5), channels, a}).message,
                  wantChannels + c.size + " array")
            << c.size;
    }
}

TEST_F(CompanionTest, AcorrMatchesTheReferencePerFrame)
{
    struct Case {
        const char* name;
        int order;
        std::size_t rows, columns;
    };
    const std::vector<Case> cases = {
        {"row frame, order 8", 8, 1, 512},
        {"column frame, order 20", 20, 512, 1},
        {"one sample", 3, 1, 1},
        {"order 0 is the energy", 0, 1, 100},
        {"order -1 gives 0 x frames", -1, 64, 3},
        {"past 64 sections", 70, 1, 2100},
        {"200 frames of 64", 12, 64, 200},
        {"300 frames, more than one batch", 20, 100, 300},
        {"200 frames at order 400, batches the order bounds", 400, 16, 200},
        {"five frames of 512 back to back, order 32", 32, 512, 5},
        {"frames too short for the crossing, order 64", 64, 65, 3},
        {"frames past 64 sections", 70, 300, 3},
        {"empty x: one empty frame", 4, 0, 0},
        {"0 x 3 x: one empty frame", 4, 0, 3},
    };
    for (const Case& c : cases) {
        const bool oneFrame = c.rows <= 1 || c.columns <= 1;
        const std::size_t frames = oneFrame ? 1 : c.columns;
        const std::size_t count = oneFrame ? c.rows * c.columns : c.rows;
        std::vector<double> x = noise(c.rows * c.columns, 17 + c.rows);
        if (!x.empty())
            x[0] = -0.0;  // a first product of -0 must stay -0
        const mxhost::Outcome r = call(tolvane_acorr_gateway, 1, {matrix(c.rows, c.columns, x), scalar(c.order), scalar(0.57)});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        std::vector<double> want;
        for (std::size_t f = 0; f < frames; ++f) {
            const std::vector<double> rf = ref::acorr(columnOf(x, count, f), c.order, 0.57);
            want.insert(want.end(), rf.begin(), rf.end());
        }
        EXPECT_EQ(mxhost::dims(r.outputs[0]),
                  (std::vector<std::size_t>{static_cast<std::size_t>(c.order + 1), frames})) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), want), "") << c.name;
        mxhost::destroyAll();
    }
}

TEST_F(CompanionTest, AcorrRejectsBadCalls)
{
    auto ok = [] { return Inputs{row({1, 2, 3}), scalar(2), scalar(0.5)}; };
    auto with = [ok](std::size_t slot, mxArray* a) { Inputs in = ok(); in[slot] = a; return in; };
    expectErrors(tolvane_acorr_gateway, acorrUsage, {
        {"two inputs", [] { return Inputs{row({1}), scalar(2)}; }, "tolvane:notEnoughInputs", 1},
        {"four inputs", [&] { Inputs in = ok(); in.push_back(row({0, 0, 0})); return in; }, "tolvane:tooManyInputs", 1},
        {"two outputs", ok, "tolvane:tooManyOutputs", 2},
        {"char x", [&] { return with(0, mxhost::makeArray(mxCHAR_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1},
        {"complex x", [&] { return with(0, mxhost::makeDouble(1, 1, {1}, {1})); }, "tolvane:xNotRealDouble", 1},
        {"3-D x", [&] { return with(0, mxhost::makeArray(mxDOUBLE_CLASS, {2, 2, 2})); }, "tolvane:xNotMatrix", 1},
        {"cell order", [&] { return with(1, mxhost::makeArray(mxCELL_CLASS, {1, 1})); }, "tolvane:orderNotRealScalar", 1},
        {"empty order", [&] { return with(1, row({})); }, "tolvane:orderNotRealScalar", 1},
        {"NaN order", [&] { return with(1, scalar(std::nan(""))); }, "tolvane:orderNotFinite", 1},
        {"order -2", [&] { return with(1, scalar(-2)); }, "tolvane:orderOutOfRange", 1},
        {"complex lambda", [&] { return with(2, mxhost::makeDouble(1, 1, {0.5}, {0.5})); }, "tolvane:lambdaNotRealScalar", 1},
    });
}

// A denominator of n coefficients from a0 whose others sum in magnitude to 0.9 |a0|: A(D) has
// no zero on or inside |D| = 1, so the filter is stable and the outputs stay finite.
std::vector<double> stableA(std::size_t n, double a0, uint64_t seed)
{
    std::vector<double> a = noise(n, seed);
    if (n == 0)
        return a;
    double sum = 0.0;
    for (std::size_t k = 1; k < n; ++k)
        sum += std::fabs(a[k]);
    a[0] = a0;
    for (std::size_t k = 1; k < n; ++k)
        a[k] *= 0.9 * std::fabs(a0) / sum;
    return a;
}

TEST_F(CompanionTest, IirMatchesTheReferencePerChannel)
{
    struct Case {
        const char* name;
        std::size_t bLength, aLength;
        double a0, lambda;
        std::size_t rows, columns;  // x
        int stateForm;              // 0 none, 1 [], 2 a row, 3 a column, 4 (order + 1) x channels
    };
    const std::vector<Case> cases = {
        {"row x, b and a of order 4", 5, 5, 1.0, 0.57, 1, 300, 0},
        {"column x, a longer than b, zi []", 2, 9, 1.0, -0.45, 300, 1, 1},
        {"b longer than a, zi as a row", 12, 3, 1.0, 0.6, 1, 200, 2},
        {"a(1) = 2.5 scales, zi as a column", 4, 4, 2.5, 0.3, 1, 100, 3},
        {"negative a(1)", 3, 6, -0.75, 0.4, 1, 100, 0},
        {"a(1) alone: a warped FIR filter over a(1)", 6, 1, 4.0, 0.57, 1, 80, 2},
        {"lambda 0: filter()", 4, 4, 1.0, 0.0, 1, 80, 2},
        {"order 0", 1, 1, 2.0, 0.5, 1, 50, 3},
        {"one sample", 3, 3, 1.0, 0.5, 1, 1, 2},
        {"past 64 sections", 40, 71, 1.0, 0.5, 1, 1000, 2},
        {"empty b: zeros, the taps still run", 0, 5, 1.0, 0.5, 1, 50, 2},
        {"two channels from rest", 6, 6, 1.0, 0.57, 200, 2, 0},
        {"three channels from a state", 5, 9, 1.0, -0.6, 150, 3, 4},
        {"four channels, b longer", 11, 4, 1.5, 0.7, 120, 4, 4},
        {"five channels, zi []", 7, 7, 1.0, 0.57, 100, 5, 1},
        {"eight channels from a state", 9, 9, 1.0, 0.45, 64, 8, 4},
        {"nine channels from a state", 9, 5, -2.0, -0.3, 65, 9, 4},
        {"channels past 64 sections", 33, 70, 1.0, 0.57, 300, 3, 4},
        {"empty x gives zi back", 4, 3, 1.0, 0.5, 0, 0, 2},
        {"0 x 3 x is one empty channel", 4, 4, 1.0, 0.5, 0, 3, 0},
    };
    for (const Case& c : cases) {
        const std::size_t L = std::max(c.bLength, c.aLength);  // order + 1 taps
        const bool oneChannel = c.rows <= 1 || c.columns <= 1;
        const std::size_t channels = oneChannel ? 1 : c.columns;
        const std::size_t count = oneChannel ? c.rows * c.columns : c.rows;
        const std::vector<double> b = noise(c.bLength, 1 + L);
        const std::vector<double> a = stableA(c.aLength, c.a0, 3 + L);
        const std::vector<double> x = noise(c.rows * c.columns, 7 + L);
        const std::vector<double> start = noise(L * channels, 11 + L);
        Inputs in = {row(b), row(a), scalar(c.lambda), matrix(c.rows, c.columns, x)};
        if (c.stateForm == 1) in.push_back(matrix(0, 0, {}));
        if (c.stateForm == 2) in.push_back(row(start));
        if (c.stateForm == 3) in.push_back(column(start));
        if (c.stateForm == 4) in.push_back(matrix(L, channels, start));
        const mxhost::Outcome r = call(tolvane_iir_gateway, 2, in);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;

        std::vector<double> wantY, wantState;
        for (std::size_t ch = 0; ch < channels; ++ch) {
            std::vector<double> s = c.stateForm >= 2 ? columnOf(start, L, ch) : std::vector<double>(L, 0.0);
            const std::vector<double> y = ref::iir(b, a, c.lambda, columnOf(x, count, ch), s);
            wantY.insert(wantY.end(), y.begin(), y.end());
            wantState.insert(wantState.end(), s.begin(), s.end());
        }
        EXPECT_EQ(mxhost::dims(r.outputs[0]), (std::vector<std::size_t>{c.rows, c.columns})) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), wantY), "") << c.name << ": y";
        const std::vector<std::size_t> stateDims = oneChannel ? std::vector<std::size_t>{1, L}
                                                              : std::vector<std::size_t>{L, channels};
        EXPECT_EQ(mxhost::dims(r.outputs[1]), stateDims) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[1]), wantState), "") << c.name << ": zf";
        mxhost::destroyAll();
    }
}

// With a = 1 there is no feedback: the bits of tolvane_filter, output and taps.
TEST_F(CompanionTest, IirWithAOfOneIsTolvaneFilter)
{
    const std::vector<double> b = noise(10, 21), x = noise(3 * 200, 22), start = noise(3 * 10, 23);
    const Inputs in = {row(b), scalar(0.57), matrix(200, 3, x), matrix(10, 3, start)};
    const mxhost::Outcome f = call(tolvane_filter_gateway, 2, in);
    const mxhost::Outcome i = call(tolvane_iir_gateway, 2, {in[0], scalar(1), in[1], in[2], in[3]});
    ASSERT_TRUE(f.ok && i.ok) << f.message << i.message;
    EXPECT_EQ(ref::compare(mxhost::doubles(i.outputs[0]), mxhost::doubles(f.outputs[0])), "");
    EXPECT_EQ(ref::compare(mxhost::doubles(i.outputs[1]), mxhost::doubles(f.outputs[1])), "");
}

// With zf not asked for, the taps run in a block of the call's own (TearDown: none outlives it).
TEST_F(CompanionTest, IirWithOneOutputOrNoneKeepsNoTaps)
{
    const std::vector<double> b = {0.5, -1, 2}, a = {1, -0.5, 0.25, 0.125}, x = noise(3 * 100, 5);
    for (int outputCount : {0, 1})
        for (std::size_t columns : {1, 3}) {
            const mxhost::Outcome r = call(tolvane_iir_gateway, outputCount,
                                           {row(b), row(a), scalar(0.3), matrix(x.size() / columns, columns, x)});
            ASSERT_TRUE(r.ok) << outputCount << " outputs, " << columns << " channels: " << r.message;
            EXPECT_EQ(r.outputs.size(), 1u);
            std::vector<double> want;
            for (std::size_t ch = 0; ch < columns; ++ch) {
                std::vector<double> s(4, 0.0);
                const std::vector<double> y = ref::iir(b, a, 0.3, columnOf(x, x.size() / columns, ch), s);
                want.insert(want.end(), y.begin(), y.end());
            }
            EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), want), "")
                << outputCount << " outputs, " << columns << " channels";
            mxhost::destroyAll();
        }
}

// lambda may be any real numeric scalar, a sparse one too; a sparse zero stores no element.
TEST_F(CompanionTest, IirReadsLambdaOfAnyRealNumericClass)
{
    mxArray* single = mxhost::makeArray(mxSINGLE_CLASS, {1, 1});
    const float half = 0.5f;
    std::memcpy(mxhost::data(single), &half, sizeof half);
    mxArray* int8 = mxhost::makeArray(mxINT8_CLASS, {1, 1});
    const int8_t minusOne = -1;
    std::memcpy(mxhost::data(int8), &minusOne, sizeof minusOne);
    const struct {
        const char* name;
        const mxArray* lambda;
        double value;
    } cases[] = {
        {"single 0.5", single, 0.5},
        {"int8 -1", int8, -1.0},
        {"sparse 0.5", mxhost::makeSparse(1, 1, {0.5}), 0.5},
        {"sparse 0", mxhost::makeSparse(1, 1, {0}), 0.0},
    };
    const std::vector<double> b = {1, 0.5}, a = {2, 0.25}, x = noise(40, 9);
    for (const auto& c : cases) {
        const mxhost::Outcome r = call(tolvane_iir_gateway, 1, {row(b), row(a), c.lambda, row(x)});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        std::vector<double> s(2, 0.0);
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), ref::iir(b, a, c.value, x, s)), "") << c.name;
    }
}

TEST_F(CompanionTest, IirRejectsBadCalls)
{
    // b of order 1 and a of order 2: the taps are 3.
    auto ok = [] { return Inputs{row({1, 0.5}), row({1, -0.3, 0.2}), scalar(0.5), row({1, 2, 3})}; };
    auto with = [ok](std::size_t slot, mxArray* a) { Inputs in = ok(); if (slot < in.size()) in[slot] = a; else in.push_back(a); return in; };
    // Two channels of three samples, with zi.
    auto channels = [with](mxArray* zi) { Inputs in = with(4, zi); in[3] = matrix(3, 2, {1, 2, 3, 4, 5, 6}); return in; };
    const std::string notCausal = "makes A(D) weigh the present sample by a(1) - a(2)*lambda + a(3)*lambda^2 - ... = 0";
    expectErrors(tolvane_iir_gateway, iirUsage, {
        {"three inputs", [] { return Inputs{row({1}), row({1}), scalar(0.5)}; }, "tolvane:notEnoughInputs", 1, "needs at least 4 inputs (b, a, lambda, x), got 3"},
        {"six inputs", [&] { Inputs in = with(4, row({0, 0, 0})); in.push_back(row({0})); return in; }, "tolvane:tooManyInputs", 1, "takes at most 5 inputs (b, a, lambda, x, zi), got 6"},
        {"three outputs", ok, "tolvane:tooManyOutputs", 3, "returns at most two outputs, y and the final taps zf, but 3 were asked for"},
        {"complex b", [&] { return with(0, mxhost::makeDouble(1, 1, {1}, {1})); }, "tolvane:bNotRealDouble", 1, "b (input 1) must be a real, full double vector of numerator coefficients, not a complex double array; usage"},
        {"sparse b", [&] { return with(0, mxhost::makeSparse(1, 2, {1, 0})); }, "tolvane:bNotRealDouble", 1, "b (input 1) must be a real, full double vector of numerator coefficients, not a sparse double array; convert with full(); usage"},
        {"single a", [&] { return with(1, mxhost::makeArray(mxSINGLE_CLASS, {1, 2})); }, "tolvane:aNotRealDouble", 1, "a (input 2) must be a real, full double vector of denominator coefficients, not a single array; convert with double(); usage"},
        {"cell a", [&] { return with(1, mxhost::makeArray(mxCELL_CLASS, {1, 1})); }, "tolvane:aNotRealDouble", 1, "a (input 2) must be a real, full double vector of denominator coefficients, not a cell array; convert with cell2mat() or pass the array itself; usage"},
        {"complex a", [&] { return with(1, mxhost::makeDouble(1, 2, {1, 0.5}, {0, 1})); }, "tolvane:aNotRealDouble", 1, "a (input 2) must be a real, full double vector of denominator coefficients, not a complex double array; usage"},
        {"char lambda", [&] { return with(2, mxhost::makeArray(mxCHAR_CLASS, {1, 1})); }, "tolvane:lambdaNotRealScalar", 1, "lambda (input 3) must be a real numeric scalar, such as 0.57, not a char array; usage"},
        {"complex lambda", [&] { return with(2, mxhost::makeDouble(1, 1, {0.5}, {0.5})); }, "tolvane:lambdaNotRealScalar", 1, "lambda (input 3) must be a real numeric scalar, such as 0.57, not a complex double array; usage"},
        {"vector lambda", [&] { return with(2, row({0.5, 0.5})); }, "tolvane:lambdaNotRealScalar", 1, "lambda (input 3) must be a real numeric scalar, such as 0.57, not a double array of 2 elements; usage"},
        {"empty lambda", [&] { return with(2, row({})); }, "tolvane:lambdaNotRealScalar", 1, "not a double array of 0 elements; usage"},
        {"int16 x", [&] { return with(3, mxhost::makeArray(mxINT16_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1, "x (input 4) must be a real, full double vector or matrix, not an int16 array; convert with double(); usage"},
        {"complex x", [&] { return with(3, mxhost::makeDouble(1, 2, {1, 2}, {0, 1})); }, "tolvane:xNotRealDouble", 1, "x (input 4) must be a real, full double vector or matrix, not a complex double array; usage"},
        {"sparse x", [&] { return with(3, mxhost::makeSparse(3, 1, {1, 0, 2})); }, "tolvane:xNotRealDouble", 1, "not a sparse double array; convert with full(); usage"},
        {"cell x", [&] { return with(3, mxhost::makeArray(mxCELL_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1, "x (input 4) must be a real, full double vector or matrix, not a cell array"},
        {"logical zi", [&] { return with(4, mxhost::makeArray(mxLOGICAL_CLASS, {1, 3})); }, "tolvane:stateNotRealDouble", 1, "zi (input 5) must be a real, full double array, such as the zf an earlier call returned, not a logical array; convert with double(); usage"},
        {"complex zi", [&] { return with(4, mxhost::makeDouble(1, 3, {0, 0, 0}, {0, 1, 0})); }, "tolvane:stateNotRealDouble", 1, "zi (input 5) must be a real, full double array, such as the zf an earlier call returned, not a complex double array; usage"},
        {"sparse zi", [&] { return with(4, mxhost::makeSparse(1, 3, {0, 1, 0})); }, "tolvane:stateNotRealDouble", 1, "not a sparse double array; convert with full(); usage"},
        {"matrix b", [&] { return with(0, matrix(2, 2, {1, 2, 3, 4})); }, "tolvane:bNotVector", 1, "b (input 1) must be a vector of numerator coefficients, not a 2 x 2 array; usage"},
        {"3-D b", [&] { return with(0, mxhost::makeArray(mxDOUBLE_CLASS, {2, 1, 2})); }, "tolvane:bNotVector", 1, "b (input 1) must be a vector of numerator coefficients"},
        {"matrix a", [&] { return with(1, matrix(3, 2, {1, 2, 3, 4, 5, 6})); }, "tolvane:aNotVector", 1, "a (input 2) must be a vector of denominator coefficients, not a 3 x 2 array; usage"},
        {"empty a", [&] { return with(1, row({})); }, "tolvane:aEmpty", 1, "a (input 2) must hold at least a(1), which scales the filter as in filter(); use 1 for a warped FIR filter"},
        {"0 x 0 a", [&] { return with(1, matrix(0, 0, {})); }, "tolvane:aEmpty", 1, "a (input 2) must hold at least a(1)"},
        {"3-D x", [&] { return with(3, mxhost::makeArray(mxDOUBLE_CLASS, {2, 2, 2})); }, "tolvane:xNotMatrix", 1, "x (input 4) must be a vector or a matrix with one channel a column, not an array of 3 dimensions; usage"},
        {"zi one short", [&] { return with(4, row({0, 0})); }, "tolvane:stateTooShort", 1, "zi (input 5) has 2 elements, but order 2 (max(numel(b), numel(a)) - 1) needs 3 (order + 1), as the zf an earlier call returned has"},
        {"zi a 1 x 1 x 2 array, one short", [&] { return with(4, mxhost::makeArray(mxDOUBLE_CLASS, {1, 1, 2})); }, "tolvane:stateTooShort", 1, "zi (input 5) has 2 elements, but order 2"},
        {"zi sized by a, b the longer", [&] { Inputs in = with(4, row({0, 0, 0})); in[0] = row({1, 2, 3, 4, 5}); return in; }, "tolvane:stateTooShort", 1, "has 3 elements, but order 4 (max(numel(b), numel(a)) - 1) needs 5 (order + 1)"},
        {"3 x 1 zi for two channels", [&] { return channels(column({0, 0, 0})); }, "tolvane:stateWrongSize", 1, "zi (input 5) must be (order + 1) x channels = 3 x 2, one column a channel, or []; got a 3 x 1 array"},
        {"zi transposed for two channels", [&] { return channels(matrix(2, 3, {0, 0, 0, 0, 0, 0})); }, "tolvane:stateWrongSize", 1, "= 3 x 2, one column a channel, or []; got a 2 x 3 array"},
        {"a row of 6 for two channels", [&] { return channels(row({0, 0, 0, 0, 0, 0})); }, "tolvane:stateWrongSize", 1, "got a 1 x 6 array"},
        {"a(1) = 0", [&] { return with(1, row({0, 1})); }, "tolvane:aFirstZero", 1, "a(1) (input 2) must be nonzero, as in filter(): it scales the filter"},
        {"a(1) = -0", [&] { return with(1, row({-0.0, 1})); }, "tolvane:aFirstZero", 1, "a(1) (input 2) must be nonzero"},
        {"a = [0.5 1], lambda 0.5: loop gain 0", [&] { Inputs in = with(1, row({0.5, 1})); in[2] = scalar(0.5); return in; }, "tolvane:aNotCausal", 1, "a (input 2) with lambda 0.5 makes A(D)"},
        {"a = [1 2 1], lambda 1: loop gain 0", [&] { Inputs in = with(1, row({1, 2, 1})); in[2] = scalar(1); return in; }, "tolvane:aNotCausal", 1, notCausal.c_str()},
        {"a = [0.25 -1], lambda -0.25: loop gain 0", [&] { Inputs in = with(1, row({0.25, -1})); in[2] = scalar(-0.25); return in; }, "tolvane:aNotCausal", 1, "a (input 2) with lambda -0.25 makes"},
    });
}

// One channel's state is read as tolvane reads its own: the first order + 1 elements of an
// array of any shape holding at least that many, so that each of these starts where the row of
// those elements does, for tolvane_filter and tolvane_iir alike.
TEST_F(CompanionTest, OneChannelStateIsReadAsTolvaneReadsIts)
{
    const std::vector<double> b = {0.5, -1, 2}, a = {1, -0.3, 0.2, 0.1}, x = noise(60, 31);
    const std::vector<double> s = noise(4, 32), more = {7, -7, 7, -7};
    std::vector<double> longer = s, twice = s;
    longer.insert(longer.end(), more.begin(), more.begin() + 2);
    twice.insert(twice.end(), more.begin(), more.end());
    auto threeD = [&] {
        mxArray* z = mxhost::makeArray(mxDOUBLE_CLASS, {1, 1, s.size()});
        std::memcpy(mxhost::data(z), s.data(), s.size() * sizeof(double));
        return z;
    };
    const struct {
        const char* name;
        std::function<mxArray*()> state;
    } forms[] = {
        {"a column", [&] { return column(s); }},
        {"a row two longer", [&] { return row(longer); }},
        {"a 4 x 2 matrix, its first column", [&] { return matrix(4, 2, twice); }},
        {"a 2 x 4 matrix", [&] { return matrix(2, 4, twice); }},
        {"a 1 x 1 x 4 array", threeD},
    };
    const struct {
        const char* name;
        mxhost::Gateway gateway;
        Inputs leading;  // the inputs before x
    } functions[] = {
        {"tolvane_filter", tolvane_filter_gateway, {row({0.5, -1, 2, 0.25}), scalar(0.57)}},
        {"tolvane_iir", tolvane_iir_gateway, {row(b), row(a), scalar(0.57)}},
    };
    for (const auto& f : functions) {
        Inputs base = f.leading;
        base.push_back(row(x));
        Inputs plain = base;
        plain.push_back(row(s));
        const mxhost::Outcome want = call(f.gateway, 2, plain);
        ASSERT_TRUE(want.ok) << f.name << ": " << want.message;
        for (const auto& form : forms) {
            Inputs in = base;
            in.push_back(form.state());
            const mxhost::Outcome got = call(f.gateway, 2, in);
            ASSERT_TRUE(got.ok) << f.name << ", " << form.name << ": " << got.message;
            EXPECT_EQ(ref::compare(mxhost::doubles(got.outputs[0]), mxhost::doubles(want.outputs[0])), "")
                << f.name << ", " << form.name << ": y";
            EXPECT_EQ(mxhost::dims(got.outputs[1]), (std::vector<std::size_t>{1, 4}))
                << f.name << ", " << form.name << ": the final state is a row of order + 1";
            EXPECT_EQ(ref::compare(mxhost::doubles(got.outputs[1]), mxhost::doubles(want.outputs[1])), "")
                << f.name << ", " << form.name << ": the final state";
        }
    }
}

// The predictors of x's frames as tolvane_lpc lays them out: a, frames x (p + 1) with one frame
// a row, and g, frames x 1, in storage order, each frame from ref::lpc.
struct Predictors {
    std::vector<double> a, g;
};

Predictors lpcOfFrames(const std::vector<double>& x, std::size_t rows, std::size_t columns,
                       int order, double lambda)
{
    const bool oneFrame = rows <= 1 || columns <= 1;
    const std::size_t frames = oneFrame ? 1 : columns;
    const std::size_t count = oneFrame ? rows * columns : rows;
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    Predictors want{std::vector<double>(frames * lags), std::vector<double>(frames)};
    for (std::size_t f = 0; f < frames; ++f) {
        const ref::Predictor p = ref::lpc(columnOf(x, count, f), order, lambda);
        for (std::size_t k = 0; k < lags; ++k)
            want.a[k * frames + f] = p.a[k];
        want.g[f] = p.g;
    }
    return want;
}

// 2^-537: its square is the least subnormal, so sums of a few such samples, divided by the
// frame's length, round to a handful of the least subnormals.
const double tiny = std::ldexp(1.0, -537);

TEST_F(CompanionTest, LpcMatchesTheReferencePerFrame)
{
    enum Edit { NONE, SILENT_FRAME, NAN_IN_FRAME, INF_IN_FRAME, ALL_TINY };
    struct Case {
        const char* name;
        double p, lambda;
        std::size_t rows, columns;  // x
        Edit edit;                  // to frame 1, or to every sample for ALL_TINY
    };
    const std::vector<Case> cases = {
        {"row frame, p 12", 12, 0.57, 1, 320, NONE},
        {"column frame, p 20", 20, -0.45, 320, 1, NONE},
        {"one sample", 3, 0.5, 1, 1, NONE},
        {"p 0: a = 1, g the power", 0, 0.57, 1, 100, NONE},
        {"p 2.9 truncates to 2", 2.9, 0.57, 1, 50, NONE},
        {"p -0.5 truncates to 0", -0.5, 0.57, 50, 1, NONE},
        {"lambda 0: plain lpc", 10, 0.0, 200, 3, NONE},
        {"p beyond the frame's length", 40, 0.57, 16, 2, NONE},
        {"past 64 sections", 70, 0.57, 1, 1000, NONE},
        {"three frames, fewer than four together", 8, 0.57, 64, 3, NONE},
        {"four frames together", 8, 0.6, 64, 4, NONE},
        {"nine frames: two fours and one alone", 16, -0.3, 100, 9, NONE},
        {"300 frames, more than one batch", 12, 0.57, 64, 300, NONE},
        {"p 1000: batches of 65 frames", 1000, 0.57, 8, 70, NONE},
        {"a silent frame among four", 6, 0.57, 50, 5, SILENT_FRAME},
        {"NaN stays in its frame", 6, 0.57, 50, 5, NAN_IN_FRAME},
        {"Inf in a frame", 6, -0.57, 50, 6, INF_IN_FRAME},
        {"lambda 1: the first step stops", 5, 1.0, 40, 2, NONE},
        {"lambda -1, a row", 5, -1.0, 1, 40, NONE},
        {"subnormal sums: |kappa| = 1 at the first step", 4, 0.0, 1, 3, ALL_TINY},
        {"empty x: one frame of no samples", 4, 0.57, 0, 0, NONE},
        {"0 x 3 x: one frame of no samples", 4, 0.57, 0, 3, NONE},
    };
    for (const Case& c : cases) {
        const int order = static_cast<int>(std::trunc(c.p));
        const std::size_t frames = c.rows <= 1 || c.columns <= 1 ? 1 : c.columns;
        std::vector<double> x = noise(c.rows * c.columns, 31 + c.rows * c.columns);
        const std::size_t second = c.rows;  // frame 1's first sample, in a matrix x
        if (c.edit == SILENT_FRAME) std::fill(x.begin() + second, x.begin() + 2 * second, 0.0);
        if (c.edit == NAN_IN_FRAME) x[second + 3] = std::nan("");
        if (c.edit == INF_IN_FRAME) x[second + 3] = -INFINITY;
        if (c.edit == ALL_TINY) std::fill(x.begin(), x.end(), tiny);
        const mxhost::Outcome r = call(tolvane_lpc_gateway, 2, {matrix(c.rows, c.columns, x), scalar(c.p), scalar(c.lambda)});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        const Predictors want = lpcOfFrames(x, c.rows, c.columns, order, c.lambda);
        EXPECT_EQ(mxhost::dims(r.outputs[0]), (std::vector<std::size_t>{frames, static_cast<std::size_t>(order + 1)})) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), want.a, false), "") << c.name << ": a";
        EXPECT_EQ(mxhost::dims(r.outputs[1]), (std::vector<std::size_t>{frames, 1})) << c.name;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[1]), want.g, false), "") << c.name << ": g";
        mxhost::destroyAll();
    }
}

// What the help promises where lpc would give NaN or an unstable filter, written out rather
// than taken from the reference: a = [1 0 ... 0] with g = 0 for a silent frame or one of no
// samples, and with g = R(1) / N where the first step's error would be 0 (lambda 1 or -1,
// subnormal sums); a frame with a NaN has NaN in a(2:end) and g.
TEST_F(CompanionTest, LpcSilentAndDegenerateFramesGiveWhatTheHelpSays)
{
    const std::vector<double> x = noise(40, 41), three = {tiny, tiny, tiny};
    std::vector<double> withNan = x;
    withNan[7] = std::nan("");
    const double power = ref::acorr(x, 0, 0.0)[0] / 40.0;
    const struct {
        const char* name;
        const mxArray* x;
        double lambda;
        std::vector<double> a;  // NaN: any NaN
        double g;
    } cases[] = {
        {"silent frame", row(std::vector<double>(40, 0.0)), 0.57, {1, 0, 0, 0, 0}, 0.0},
        {"signed zeros", row({-0.0, 0.0, -0.0}), 0.57, {1, 0, 0, 0, 0}, 0.0},
        {"no samples", matrix(0, 0, {}), 0.57, {1, 0, 0, 0, 0}, 0.0},
        {"lambda 1", row(x), 1.0, {1, 0, 0, 0, 0}, power},
        {"lambda -1", column(x), -1.0, {1, 0, 0, 0, 0}, power},
        {"subnormal sums", row(three), 0.0, {1, 0, 0, 0, 0}, std::ldexp(1.0, -1074)},
        {"NaN", row(withNan), 0.57, {1, NAN, NAN, NAN, NAN}, NAN},
    };
    for (const auto& c : cases) {
        const mxhost::Outcome r = call(tolvane_lpc_gateway, 2, {c.x, scalar(4), scalar(c.lambda)});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), c.a, false), "") << c.name << ": a";
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[1]), {c.g}, false), "") << c.name << ": g";
    }
}

// With g not asked for, it goes to a block of the call's own (TearDown: none outlives it).
TEST_F(CompanionTest, LpcWithOneOutputOrNoneGivesA)
{
    const std::vector<double> x = noise(5 * 60, 43);
    for (int outputCount : {0, 1})
        for (std::size_t columns : {1, 5}) {
            const std::size_t rows = x.size() / columns;
            const mxhost::Outcome r = call(tolvane_lpc_gateway, outputCount, {matrix(rows, columns, x), scalar(7), scalar(0.57)});
            ASSERT_TRUE(r.ok) << outputCount << " outputs, " << columns << " frames: " << r.message;
            EXPECT_EQ(r.outputs.size(), 1u);
            EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), lpcOfFrames(x, rows, columns, 7, 0.57).a), "")
                << outputCount << " outputs, " << columns << " frames";
            mxhost::destroyAll();
        }
}

// p and lambda may be of any real numeric class, sparse too; a sparse zero stores no element.
TEST_F(CompanionTest, LpcReadsPAndLambdaOfAnyRealNumericClass)
{
    mxArray* single = mxhost::makeArray(mxSINGLE_CLASS, {1, 1});
    const float twoAndAHalf = 2.5f;
    std::memcpy(mxhost::data(single), &twoAndAHalf, sizeof twoAndAHalf);
    mxArray* int8 = mxhost::makeArray(mxINT8_CLASS, {1, 1});
    const int8_t minusOne = -1;
    std::memcpy(mxhost::data(int8), &minusOne, sizeof minusOne);
    const struct {
        const char* name;
        const mxArray* p;
        const mxArray* lambda;
        int order;
        double value;
    } cases[] = {
        {"single p 2.5", single, scalar(0.5), 2, 0.5},
        {"int8 lambda -1", scalar(3), int8, 3, -1.0},
        {"sparse p and lambda", mxhost::makeSparse(1, 1, {4}), mxhost::makeSparse(1, 1, {0.25}), 4, 0.25},
        {"sparse 0 p", mxhost::makeSparse(1, 1, {0}), scalar(0.5), 0, 0.5},
    };
    const std::vector<double> x = noise(40, 9);
    for (const auto& c : cases) {
        const mxhost::Outcome r = call(tolvane_lpc_gateway, 2, {row(x), c.p, c.lambda});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        const Predictors want = lpcOfFrames(x, 1, x.size(), c.order, c.value);
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[0]), want.a), "") << c.name << ": a";
        EXPECT_EQ(ref::compare(mxhost::doubles(r.outputs[1]), want.g), "") << c.name << ": g";
    }
}

TEST_F(CompanionTest, LpcRejectsBadCalls)
{
    auto ok = [] { return Inputs{row({1, 2, 3, 4}), scalar(2), scalar(0.5)}; };
    auto with = [ok](std::size_t slot, mxArray* a) { Inputs in = ok(); in[slot] = a; return in; };
    const std::string scalarOf = " must be a real numeric scalar, such as ";
    const std::string range = "p (input 2) must lie between 0 and 2147483646 after truncation toward zero, not ";
    expectErrors(tolvane_lpc_gateway, lpcUsage, {
        {"no inputs", [] { return Inputs{}; }, "tolvane:notEnoughInputs", 1, "needs 3 inputs (x, p, lambda), got 0"},
        {"two inputs", [] { return Inputs{row({1}), scalar(2)}; }, "tolvane:notEnoughInputs", 1, "needs 3 inputs (x, p, lambda), got 2"},
        {"four inputs", [&] { Inputs in = ok(); in.push_back(scalar(0)); return in; }, "tolvane:tooManyInputs", 1, "takes 3 inputs (x, p, lambda), got 4"},
        {"three outputs", ok, "tolvane:tooManyOutputs", 3, "returns two outputs, the predictor and its error, but 3 were asked for"},
        {"single x", [&] { return with(0, mxhost::makeArray(mxSINGLE_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1, "x (input 1) must be a real, full double vector or matrix, not a single array; convert with double(); usage"},
        {"complex x", [&] { return with(0, mxhost::makeDouble(1, 2, {1, 2}, {0, 1})); }, "tolvane:xNotRealDouble", 1, "x (input 1) must be a real, full double vector or matrix, not a complex double array; usage"},
        {"sparse x", [&] { return with(0, mxhost::makeSparse(3, 1, {1, 0, 2})); }, "tolvane:xNotRealDouble", 1, "not a sparse double array; convert with full(); usage"},
        {"cell x", [&] { return with(0, mxhost::makeArray(mxCELL_CLASS, {1, 3})); }, "tolvane:xNotRealDouble", 1, "not a cell array; convert with cell2mat() or pass the array itself; usage"},
        {"char p", [&] { return with(1, mxhost::makeArray(mxCHAR_CLASS, {1, 1})); }, "tolvane:orderNotRealScalar", 1, ("p (input 2)" + scalarOf + "12, not a char array; usage").c_str()},
        {"complex p", [&] { return with(1, mxhost::makeDouble(1, 1, {2}, {1})); }, "tolvane:orderNotRealScalar", 1, "p (input 2) must be a real numeric scalar, such as 12, not a complex double array"},
        {"logical lambda", [&] { return with(2, mxhost::makeArray(mxLOGICAL_CLASS, {1, 1})); }, "tolvane:lambdaNotRealScalar", 1, ("lambda (input 3)" + scalarOf + "0.57, not a logical array; usage").c_str()},
        {"struct lambda", [&] { return with(2, mxhost::makeArray(mxSTRUCT_CLASS, {1, 1})); }, "tolvane:lambdaNotRealScalar", 1, "lambda (input 3) must be a real numeric scalar, such as 0.57, not a struct array"},
        {"3-D x", [&] { return with(0, mxhost::makeArray(mxDOUBLE_CLASS, {2, 2, 2})); }, "tolvane:xNotMatrix", 1, "x (input 1) must be a vector or a matrix with one frame a column, not an array of 3 dimensions; usage"},
        {"vector p", [&] { return with(1, row({2, 3})); }, "tolvane:orderNotRealScalar", 1, ("p (input 2)" + scalarOf + "12, not a double array of 2 elements; usage").c_str()},
        {"empty p", [&] { return with(1, row({})); }, "tolvane:orderNotRealScalar", 1, "not a double array of 0 elements; usage"},
        {"vector lambda", [&] { return with(2, row({0.5, 0.5, 0.5})); }, "tolvane:lambdaNotRealScalar", 1, ("lambda (input 3)" + scalarOf + "0.57, not a double array of 3 elements; usage").c_str()},
        {"NaN p", [&] { return with(1, scalar(std::nan(""))); }, "tolvane:orderNotFinite", 1, "p (input 2) must be finite, not "},
        {"-Inf p", [&] { return with(1, scalar(-INFINITY)); }, "tolvane:orderNotFinite", 1, "p (input 2) must be finite, not "},
        {"p -1", [&] { return with(1, scalar(-1)); }, "tolvane:orderOutOfRange", 1, (range + "-1").c_str()},
        {"p -1.5", [&] { return with(1, scalar(-1.5)); }, "tolvane:orderOutOfRange", 1, (range + "-1.5").c_str()},
        {"sparse p of -2", [&] { return with(1, mxhost::makeSparse(1, 1, {-2})); }, "tolvane:orderOutOfRange", 1, (range + "-2").c_str()},
        {"p 2^31 - 1", [&] { return with(1, scalar(2147483647.0)); }, "tolvane:orderOutOfRange", 1, (range + "2147483647").c_str()},
        // Which check comes first where two fail: count, class, shape, value.
        {"four inputs, three outputs", [&] { Inputs in = ok(); in.push_back(scalar(0)); return in; }, "tolvane:tooManyInputs", 3},
        {"3-D x, char lambda", [&] { Inputs in = with(0, mxhost::makeArray(mxDOUBLE_CLASS, {1, 1, 2})); in[2] = mxhost::makeArray(mxCHAR_CLASS, {1, 1}); return in; }, "tolvane:lambdaNotRealScalar", 1},
        {"3-D x, vector p", [&] { Inputs in = with(0, mxhost::makeArray(mxDOUBLE_CLASS, {1, 1, 2})); in[1] = row({1, 2}); return in; }, "tolvane:xNotMatrix", 1},
        {"p -1, vector lambda", [&] { Inputs in = with(1, scalar(-1)); in[2] = row({0.5, 0.5}); return in; }, "tolvane:lambdaNotRealScalar", 1},
        {"NaN p, no x", [&] { Inputs in = with(1, scalar(std::nan(""))); in[0] = matrix(0, 0, {}); return in; }, "tolvane:orderNotFinite", 1},
    });
}

// An a that size_t cannot count the bytes of is ours to refuse (a 32-bit build); one the host
// cannot give is the host's; either way nothing of the call survives.
TEST_F(CompanionTest, LpcResultTooLargeLeavesNothingBehind)
{
    const Inputs in = {matrix(2, 2, {1, 2, 3, 4}), scalar(268435456.0), scalar(0.5)};
    const std::size_t arraysBefore = mxhost::liveArrays();
    mxhost::setAllocationLimit(std::size_t(256) << 20);
    const mxhost::Outcome r = call(tolvane_lpc_gateway, 2, in);
    mxhost::setAllocationLimit(static_cast<std::size_t>(-1));
    EXPECT_FALSE(r.ok);
    if (sizeof(std::size_t) < 8) {
        EXPECT_EQ(r.id, "tolvane:resultTooLarge") << r.message;
        EXPECT_EQ(r.message, "a (output 1) would be 2 x 268435457 doubles, more than this platform can address");
    } else {
        EXPECT_EQ(r.id, "MATLAB:nomem") << r.message;
    }
    EXPECT_EQ(mxhost::liveArrays(), arraysBefore) << "an output outlived the failed call";
}

// A call whose results and work this machine cannot hold fails with our error before it
// allocates anything: Linux would hand out the memory and then kill the host. The host here
// refuses anything over 64 MiB, so a call that got past the check would fail with its error
// instead. A 32-bit build refuses the same calls for its address space, with the same ids.
TEST_F(CompanionTest, CallsTooLargeForThisMachineFailBeforeAllocating)
{
    const uint64_t physical = physicalMemoryBytes();
    if (physical == 0)
        GTEST_SKIP() << "this platform does not say how much memory it has";
    const double gib = 1024.0 * 1024.0 * 1024.0;
    struct Case {
        const char* name;
        mxhost::Gateway gateway;
        int outputCount;
        std::function<Inputs()> inputs;
        const char* id;
        double needsGib;  // at least; the case runs where the machine has less
    };
    const std::vector<double> zeros(2000000, 0.0);
    const std::vector<double> ones(1000000, 1.0);
    const std::vector<Case> cases = {
        {"tolvane, the taps of 1e6 samples at 1e6 sections", mexFunction, 2,
         [&] { return Inputs{row(ones), scalar(1e6), scalar(0.5)}; }, "tolvane:tapsTooLarge", 7450},
        {"tolvane, the state of 2^31 - 2 sections", mexFunction, 1,
         [&] { return Inputs{scalar(1), scalar(2147483646.0), scalar(0.5)}; },
         "tolvane:resultTooLarge", 32},
        {"tolvane_filter, 1e6 coefficients on 1e6 channels", tolvane_filter_gateway, 2,
         [&] { return Inputs{row(ones), scalar(0.5), matrix(2, 1000000, zeros)}; },
         "tolvane:stateTooLarge", 7450},
        {"tolvane_iir, 1e6 coefficients on 1e6 channels", tolvane_iir_gateway, 1,
         [&] { return Inputs{row(ones), scalar(1), scalar(0.5), matrix(2, 1000000, zeros)}; },
         "tolvane:stateTooLarge", 7450},
        {"tolvane_acorr, 1e6 lags of 1e6 frames", tolvane_acorr_gateway, 1,
         [&] { return Inputs{matrix(2, 1000000, zeros), scalar(1e6), scalar(0.5)}; },
         "tolvane:resultTooLarge", 7450},
        {"tolvane_lpc, order 1e6 on 1e6 frames", tolvane_lpc_gateway, 2,
         [&] { return Inputs{matrix(2, 1000000, zeros), scalar(1e6), scalar(0.5)}; },
         "tolvane:resultTooLarge", 7450},
        {"tolvane_lpc, order 2^31 - 2 on 10 samples", tolvane_lpc_gateway, 2,
         [&] { return Inputs{column(std::vector<double>(10, 0.5)), scalar(2147483646.0), scalar(0.5)}; },
         "tolvane:resultTooLarge", 64},
    };
    for (const Case& c : cases) {
        if (static_cast<double>(physical) / gib >= c.needsGib) {
            std::printf("skipped (this machine has %.1f GiB): %s\n", static_cast<double>(physical) / gib, c.name);
            continue;
        }
        const std::size_t arraysBefore = mxhost::liveArrays();
        const Inputs in = c.inputs();
        const std::size_t made = mxhost::liveArrays() - arraysBefore;
        mxhost::setAllocationLimit(std::size_t(64) << 20);
        const mxhost::Outcome r = call(c.gateway, c.outputCount, in);
        mxhost::setAllocationLimit(static_cast<std::size_t>(-1));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.id, c.id) << c.name << ": " << r.message;
        if (sizeof(std::size_t) >= 8) {
            EXPECT_NE(r.message.find("GiB of memory this machine has"), std::string::npos) << c.name << ": " << r.message;
        }
        EXPECT_EQ(mxhost::liveArrays(), arraysBefore + made) << c.name << ": an output outlived the failed call";
        EXPECT_EQ(mxhost::liveBlocks(), 0u) << c.name << ": a block outlived the failed call";
        mxhost::destroyAll();
    }
}

}  // namespace
