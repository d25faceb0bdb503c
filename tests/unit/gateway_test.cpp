// The gateway driven through the stand-in host, as a MEX host would call it.
#include "mxhost.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

mxArray* row(const std::vector<double>& v) { return mxhost::makeDouble(1, v.size(), v); }
mxArray* column(const std::vector<double>& v) { return mxhost::makeDouble(v.size(), 1, v); }
mxArray* scalar(double v) { return mxhost::makeDouble(1, 1, {v}); }

mxArray* int32Scalar(int32_t v)
{
    mxArray* a = mxhost::makeArray(mxINT32_CLASS, {1, 1});
    std::memcpy(mxhost::data(a), &v, sizeof v);
    return a;
}

struct GatewayTest : ::testing::Test {
    void TearDown() override
    {
        EXPECT_EQ(mxhost::liveBlocks(), 0u) << "mxCalloc blocks outlived the call";
        mxhost::destroyAll();
    }

    // Calls tolvane, checks that no input changed and that the result is one 1 x n double row.
    std::vector<double> ok(const std::vector<const mxArray*>& in, int outputCount = 1)
    {
        std::vector<std::vector<unsigned char>> before;
        for (const mxArray* a : in)
            before.push_back(mxhost::bytes(a));
        const mxhost::Outcome r = mxhost::call(mexFunction, outputCount, in);
        for (std::size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(mxhost::bytes(in[k]), before[k]) << "input " << k + 1 << " was written";
        if (!r.ok) {
            ADD_FAILURE() << "unexpected error " << r.id << ": " << r.message;
            return {};
        }
        EXPECT_NE(r.outputs[0], nullptr);
        if (r.outputs[0] == nullptr)
            return {};
        const std::vector<double> state = mxhost::doubles(r.outputs[0]);
        EXPECT_EQ(mxhost::dims(r.outputs[0]), (std::vector<std::size_t>{1, state.size()}));
        return state;
    }

    std::vector<double> want(std::vector<double> state, int order, double lambda,
                             const std::vector<double>& samples)
    {
        ref::cascade(samples, order, lambda, state);
        return state;
    }
};

const std::vector<double> signal = {0.5, -1.25, 2.0, 0.75, -0.125, 3.5, -2.0};

TEST_F(GatewayTest, ThreeInputsStartFromZeros)
{
    EXPECT_EQ(ref::compare(ok({row(signal), scalar(4), scalar(0.6)}),
                           want({0, 0, 0, 0, 0}, 4, 0.6, signal)), "");
    EXPECT_EQ(ref::compare(ok({row(signal), scalar(4), scalar(0.6), row({0, 0, 0, 0, 0})}),
                           want({0, 0, 0, 0, 0}, 4, 0.6, signal)), "");
}

TEST_F(GatewayTest, ReadsInputsAsDocumented)
{
    const std::vector<double> start = {0.25, -0.5, 1.0, 2.0};
    const std::vector<double> expected = want(start, 3, -0.4, signal);
    struct Case {
        const char* name;
        std::function<std::vector<const mxArray*>()> inputs;
        std::vector<double> want;
    };
    std::vector<double> twelve = {1, 2, 3, 4, nan, nan, nan, nan, nan, nan, nan, nan};
    std::vector<double> nd(24, nan);
    for (int k = 0; k < 12; ++k)
        nd[static_cast<std::size_t>(k)] = signal[static_cast<std::size_t>(k) % signal.size()];
    std::vector<double> ndSamples(nd.begin(), nd.begin() + 12);
    mxArray* ndSignal = mxhost::makeArray(mxDOUBLE_CLASS, {2, 3, 4});
    std::memcpy(mxGetPr(ndSignal), nd.data(), nd.size() * sizeof(double));

    const std::vector<Case> cases = {
        {"row signal", [&] { return std::vector<const mxArray*>{row(signal), scalar(3), scalar(-0.4), row(start)}; }, expected},
        {"column signal", [&] { return std::vector<const mxArray*>{column(signal), scalar(3), scalar(-0.4), row(start)}; }, expected},
        {"column state with extra elements", [&] { auto s = start; s.push_back(nan); s.push_back(99); return std::vector<const mxArray*>{row(signal), scalar(3), scalar(-0.4), column(s)}; }, expected},
        {"3 x 4 signal reads its first 4 elements", [&] { return std::vector<const mxArray*>{mxhost::makeDouble(3, 4, twelve), scalar(2), scalar(0.5)}; }, want({0, 0, 0}, 2, 0.5, {1, 2, 3, 4})},
        {"2 x 3 x 4 signal reads max(2, 12) elements", [&] { return std::vector<const mxArray*>{ndSignal, scalar(2), scalar(0.5)}; }, want({0, 0, 0}, 2, 0.5, ndSamples)},
        {"order 2.9 acts as 2", [&] { return std::vector<const mxArray*>{row(signal), scalar(2.9), scalar(0.3)}; }, want({0, 0, 0}, 2, 0.3, signal)},
        {"order -0.5 acts as 0", [&] { return std::vector<const mxArray*>{row(signal), scalar(-0.5), scalar(0.3)}; }, {-2.0}},
        {"order -0.5, empty signal keeps the start", [&] { return std::vector<const mxArray*>{row({}), scalar(-0.5), scalar(0.3), row({7})}; }, {7}},
        {"order -1 gives a 1 x 0 row", [&] { return std::vector<const mxArray*>{row(signal), scalar(-1), scalar(0.3)}; }, {}},
        {"order -1 with an empty state", [&] { return std::vector<const mxArray*>{row(signal), scalar(-1), scalar(0.3), row({})}; }, {}},
        {"int32 order", [&] { return std::vector<const mxArray*>{row(signal), int32Scalar(3), scalar(-0.4), row(start)}; }, expected},
        {"0 x 0 signal, three inputs", [&] { return std::vector<const mxArray*>{mxhost::makeDouble(0, 0, {}), scalar(3), scalar(0.5)}; }, {0, 0, 0, 0}},
        {"0 x 0 signal keeps the start", [&] { return std::vector<const mxArray*>{mxhost::makeDouble(0, 0, {}), scalar(3), scalar(0.5), row(start)}; }, start},
        {"0 x 5 signal holds no samples", [&] { return std::vector<const mxArray*>{mxhost::makeArray(mxDOUBLE_CLASS, {0, 5}), scalar(3), scalar(0.5), row(start)}; }, start},
        {"NaN lambda is accepted", [&] { return std::vector<const mxArray*>{row({1, 2}), scalar(1), scalar(nan)}; }, want({0, 0}, 1, nan, {1, 2})},
        {"infinite lambda is accepted", [&] { return std::vector<const mxArray*>{row({1, 2}), scalar(2), scalar(-inf)}; }, want({0, 0, 0}, 2, -inf, {1, 2})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ref::compare(ok(c.inputs()), c.want, false), "") << c.name;
}

TEST_F(GatewayTest, ResultIsStoredWhenNoOutputIsAsked)
{
    EXPECT_EQ(ref::compare(ok({row(signal), scalar(2), scalar(0.5)}, 0),
                           want({0, 0, 0}, 2, 0.5, signal)), "");
}

TEST_F(GatewayTest, BlocksCarriedThroughTheResultEqualOneCall)
{
    const std::vector<double> first(signal.begin(), signal.begin() + 3);
    const std::vector<double> second(signal.begin() + 3, signal.end());
    const mxhost::Outcome a = mxhost::call(mexFunction, 1, {row(first), scalar(5), scalar(0.7)});
    ASSERT_TRUE(a.ok) << a.message;
    const std::vector<double> carried = ok({row(second), scalar(5), scalar(0.7), a.outputs[0]});
    EXPECT_EQ(ref::compare(carried, ok({row(signal), scalar(5), scalar(0.7)})), "");
}

TEST_F(GatewayTest, RejectsBadCallsWithAnIdentifier)
{
    auto complexRow = [] { return mxhost::makeDouble(1, 2, {1, 2}, {0, 1}); };
    auto of = [](mxClassID c, std::vector<std::size_t> d = {1, 1}) { return mxhost::makeArray(c, d); };
    auto sparse = [] { return mxhost::makeArray(mxDOUBLE_CLASS, {1, 1}, false, true); };
    struct Case {
        const char* name;
        std::function<std::vector<const mxArray*>()> inputs;
        const char* id;
        int outputCount;
    };
    const std::vector<Case> cases = {
        {"no inputs", [] { return std::vector<const mxArray*>{}; }, "tolvane:notEnoughInputs", 1},
        {"two inputs", [] { return std::vector<const mxArray*>{row({1}), scalar(1)}; }, "tolvane:notEnoughInputs", 1},
        {"five inputs", [] { return std::vector<const mxArray*>{row({1}), scalar(1), scalar(0.5), row({0, 0}), row({0})}; }, "tolvane:tooManyInputs", 1},
        {"two outputs", [] { return std::vector<const mxArray*>{row({1}), scalar(1), scalar(0.5)}; }, "tolvane:tooManyOutputs", 2},
        {"single signal", [&] { return std::vector<const mxArray*>{of(mxSINGLE_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"int16 signal", [&] { return std::vector<const mxArray*>{of(mxINT16_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"logical signal", [&] { return std::vector<const mxArray*>{of(mxLOGICAL_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"char signal", [&] { return std::vector<const mxArray*>{of(mxCHAR_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"cell signal", [&] { return std::vector<const mxArray*>{of(mxCELL_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"struct signal", [&] { return std::vector<const mxArray*>{of(mxSTRUCT_CLASS), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"complex signal", [&] { return std::vector<const mxArray*>{complexRow(), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"sparse signal", [&] { return std::vector<const mxArray*>{sparse(), scalar(1), scalar(0.5)}; }, "tolvane:signalNotRealDouble", 1},
        {"char order", [&] { return std::vector<const mxArray*>{row({1}), of(mxCHAR_CLASS), scalar(0.5)}; }, "tolvane:orderNotRealScalar", 1},
        {"logical order", [&] { return std::vector<const mxArray*>{row({1}), of(mxLOGICAL_CLASS), scalar(0.5)}; }, "tolvane:orderNotRealScalar", 1},
        {"complex order", [&] { return std::vector<const mxArray*>{row({1}), mxhost::makeDouble(1, 1, {2}, {1}), scalar(0.5)}; }, "tolvane:orderNotRealScalar", 1},
        {"empty order", [&] { return std::vector<const mxArray*>{row({1}), row({}), scalar(0.5)}; }, "tolvane:orderNotRealScalar", 1},
        {"vector order", [&] { return std::vector<const mxArray*>{row({1}), row({1, 2}), scalar(0.5)}; }, "tolvane:orderNotRealScalar", 1},
        {"cell lambda", [&] { return std::vector<const mxArray*>{row({1}), scalar(1), of(mxCELL_CLASS)}; }, "tolvane:lambdaNotRealScalar", 1},
        {"empty lambda", [&] { return std::vector<const mxArray*>{row({1}), scalar(1), row({})}; }, "tolvane:lambdaNotRealScalar", 1},
        {"complex lambda", [&] { return std::vector<const mxArray*>{row({1}), scalar(1), mxhost::makeDouble(1, 1, {0.5}, {0.1})}; }, "tolvane:lambdaNotRealScalar", 1},
        {"NaN order", [&] { return std::vector<const mxArray*>{row({1}), scalar(nan), scalar(0.5)}; }, "tolvane:orderNotFinite", 1},
        {"infinite order", [&] { return std::vector<const mxArray*>{row({1}), scalar(inf), scalar(0.5)}; }, "tolvane:orderNotFinite", 1},
        {"order -2", [&] { return std::vector<const mxArray*>{row({1}), scalar(-2), scalar(0.5)}; }, "tolvane:orderOutOfRange", 1},
        {"order -1.5 truncates to -1 and is fine, -2.5 is not", [&] { return std::vector<const mxArray*>{row({1}), scalar(-2.5), scalar(0.5)}; }, "tolvane:orderOutOfRange", 1},
        {"order 2^31 - 1 leaves no room for order + 1", [&] { return std::vector<const mxArray*>{row({1}), scalar(2147483647.0), scalar(0.5)}; }, "tolvane:orderOutOfRange", 1},
        {"order 1e300", [&] { return std::vector<const mxArray*>{row({1}), scalar(1e300), scalar(0.5)}; }, "tolvane:orderOutOfRange", 1},
        {"single state", [&] { return std::vector<const mxArray*>{row({1}), scalar(1), scalar(0.5), of(mxSINGLE_CLASS, {1, 2})}; }, "tolvane:stateNotRealDouble", 1},
        {"complex state", [&] { return std::vector<const mxArray*>{row({1}), scalar(1), scalar(0.5), complexRow()}; }, "tolvane:stateNotRealDouble", 1},
        {"state one short", [&] { return std::vector<const mxArray*>{row({1}), scalar(3), scalar(0.5), row({0, 0, 0})}; }, "tolvane:stateTooShort", 1},
        {"empty state", [&] { return std::vector<const mxArray*>{row({1}), scalar(0), scalar(0.5), row({})}; }, "tolvane:stateTooShort", 1},
    };
    for (const Case& c : cases) {
        const std::vector<const mxArray*> in = c.inputs();
        std::vector<std::vector<unsigned char>> before;
        for (const mxArray* a : in)
            before.push_back(mxhost::bytes(a));
        const std::size_t arraysBefore = mxhost::liveArrays();
        const mxhost::Outcome r = mxhost::call(mexFunction, c.outputCount, in);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.id, c.id) << c.name << ": " << r.message;
        EXPECT_FALSE(r.message.empty()) << c.name;
        EXPECT_EQ(mxhost::liveArrays(), arraysBefore) << c.name << ": an array was left behind";
        for (std::size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(mxhost::bytes(in[k]), before[k]) << c.name << ": input " << k + 1 << " written";
        EXPECT_EQ(ref::compare(ok({row({1}), scalar(1), scalar(0.5)}), {1, -0.5}), "")
            << "valid call after: " << c.name;
    }
}

}  // namespace
