// libFuzzer target: arbitrary calls of tolvane_filter, tolvane_acorr, tolvane_iir and
// tolvane_lpc through the stand-in host, under AddressSanitizer and UndefinedBehaviorSanitizer.
// Every call must return what the documentation says (compared with the reference sums of the
// reference taps, the reference pole-zero loop and the reference recursion on those sums) or
// raise the tolvane:* error it names (or the host's own out-of-memory error); no input may
// change; no mxCalloc block may outlive the call.
#include "fuzz_inputs.h"

#include <cmath>

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" void tolvane_filter_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_acorr_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_iir_gateway(int, mxArray*[], int, const mxArray*[]);
extern "C" void tolvane_lpc_gateway(int, mxArray*[], int, const mxArray*[]);

namespace {

bool twoD(const mxArray* a) { return mxhost::dims(a).size() == 2; }
std::size_t rowsOf(const mxArray* a) { return mxhost::dims(a)[0]; }
std::size_t columnsOf(const mxArray* a) { return mxhost::dims(a)[1]; }
bool vectorShape(const mxArray* a) { return twoD(a) && (rowsOf(a) <= 1 || columnsOf(a) <= 1); }

// Column c of the channels or frames of x, as the gateways read them.
std::vector<double> column(const std::vector<double>& x, std::size_t count, std::size_t c)
{
    return std::vector<double>(x.begin() + static_cast<long>(c * count),
                               x.begin() + static_cast<long>((c + 1) * count));
}

void expectDims(const mxArray* a, std::size_t rows, std::size_t columns, const char* what)
{
    const std::vector<std::size_t> d = mxhost::dims(a);
    if (mxhost::classOf(a) != mxDOUBLE_CLASS || d.size() != 2 || d[0] != rows || d[1] != columns)
        fail(std::string(what) + " has the wrong class or size");
}

// The error a nonempty state s earns with x and taps taps, or "" where it fits: for one
// channel at least taps elements of any shape, the first of them read, as tolvane reads its
// state; for a matrix x exactly one column a channel.
const char* stateError(const mxArray* x, const mxArray* s, std::size_t taps)
{
    if (vectorShape(x))
        return numel(s) >= taps ? "" : "tolvane:stateTooShort";
    return twoD(s) && rowsOf(s) == taps && columnsOf(s) == columnsOf(x) ? ""
                                                                       : "tolvane:stateWrongSize";
}

// The results of a good call: y per channel from run(channel, state), which carries state, and
// the final states; zf is named what. Channels of x as the gateways read them.
template <typename Run>
void checkChannels(const mxhost::Outcome& r, int outputCount, const mxArray* x, const mxArray* start,
                   std::size_t taps, const char* function, const char* what, Run run)
{
    const bool one = vectorShape(x);
    const std::size_t channels = one ? 1 : columnsOf(x), count = one ? numel(x) : rowsOf(x);
    std::vector<double> states(taps * channels, 0.0);
    if (start != nullptr && numel(start) != 0)
        states = mxhost::doubles(start);
    const std::vector<double> samples = mxhost::doubles(x);
    std::vector<double> wantY, wantState;
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<double> s = column(states, taps, c);
        const std::vector<double> y = run(column(samples, count, c), s);
        wantY.insert(wantY.end(), y.begin(), y.end());
        wantState.insert(wantState.end(), s.begin(), s.end());
    }
    expectDims(r.outputs[0], rowsOf(x), columnsOf(x), "y");
    const std::string dy = ref::compare(mxhost::doubles(r.outputs[0]), wantY, false);
    if (!dy.empty())
        fail(std::string(function) + "'s y differs from the reference: " + dy);
    if (outputCount < 2)
        return;
    expectDims(r.outputs[1], one ? 1 : taps, one ? taps : channels, what);
    const std::string ds = ref::compare(mxhost::doubles(r.outputs[1]), wantState, false);
    if (!ds.empty())
        fail(std::string(function) + "'s " + what + " differs from the reference: " + ds);
}

// What tolvane_filter must do with these inputs: an error identifier, or "" and the results.
std::string filterOracle(const std::vector<Made>& m, int inputCount, int outputCount)
{
    if (inputCount < 3) return "tolvane:notEnoughInputs";
    if (inputCount > 4) return "tolvane:tooManyInputs";
    if (outputCount > 2) return "tolvane:tooManyOutputs";
    if (!realFullDouble(m[0])) return "tolvane:bNotRealDouble";
    if (!realNumeric(m[1])) return "tolvane:lambdaNotRealScalar";
    if (!realFullDouble(m[2])) return "tolvane:xNotRealDouble";
    if (inputCount == 4 && !realFullDouble(m[3])) return "tolvane:stateNotRealDouble";
    if (!vectorShape(m[0].array)) return "tolvane:bNotVector";
    if (numel(m[1].array) != 1) return "tolvane:lambdaNotRealScalar";
    if (!twoD(m[2].array)) return "tolvane:xNotMatrix";
    if (inputCount == 4 && numel(m[3].array) != 0)
        return stateError(m[2].array, m[3].array, numel(m[0].array));
    return "";
}

void checkFilter(const std::vector<Made>& m, int inputCount, int outputCount, const mxhost::Outcome& r)
{
    const std::vector<double> b = mxhost::doubles(m[0].array);
    const double lambda = firstAsDouble(m[1].array);
    checkChannels(r, outputCount, m[2].array, inputCount == 4 ? m[3].array : nullptr, b.size(),
                  "tolvane_filter", "the state",
                  [&](const std::vector<double>& x, std::vector<double>& s) {
                      return ref::filter(b, lambda, x, s);
                  });
}

// The taps tolvane_iir runs: max(numel(b), numel(a)).
std::size_t iirTaps(const std::vector<Made>& m)
{
    return numel(m[0].array) > numel(m[1].array) ? numel(m[0].array) : numel(m[1].array);
}

std::string iirOracle(const std::vector<Made>& m, int inputCount, int outputCount)
{
    if (inputCount < 4) return "tolvane:notEnoughInputs";
    if (inputCount > 5) return "tolvane:tooManyInputs";
    if (outputCount > 2) return "tolvane:tooManyOutputs";
    if (!realFullDouble(m[0])) return "tolvane:bNotRealDouble";
    if (!realFullDouble(m[1])) return "tolvane:aNotRealDouble";
    if (!realNumeric(m[2])) return "tolvane:lambdaNotRealScalar";
    if (!realFullDouble(m[3])) return "tolvane:xNotRealDouble";
    if (inputCount == 5 && !realFullDouble(m[4])) return "tolvane:stateNotRealDouble";
    if (!vectorShape(m[0].array)) return "tolvane:bNotVector";
    if (!vectorShape(m[1].array)) return "tolvane:aNotVector";
    if (numel(m[1].array) == 0) return "tolvane:aEmpty";
    if (numel(m[2].array) != 1) return "tolvane:lambdaNotRealScalar";
    if (!twoD(m[3].array)) return "tolvane:xNotMatrix";
    if (inputCount == 5 && numel(m[4].array) != 0) {
        const char* error = stateError(m[3].array, m[4].array, iirTaps(m));
        if (*error != '\0')
            return error;
    }
    const std::vector<double> a = mxhost::doubles(m[1].array);
    if (a[0] == 0.0) return "tolvane:aFirstZero";
    if (ref::iirGain(a, firstAsDouble(m[2].array)) == 0.0) return "tolvane:aNotCausal";
    return "";
}

void checkIir(const std::vector<Made>& m, int inputCount, int outputCount, const mxhost::Outcome& r)
{
    const std::vector<double> b = mxhost::doubles(m[0].array), a = mxhost::doubles(m[1].array);
    const double lambda = firstAsDouble(m[2].array);
    checkChannels(r, outputCount, m[3].array, inputCount == 5 ? m[4].array : nullptr, iirTaps(m),
                  "tolvane_iir", "zf", [&](const std::vector<double>& x, std::vector<double>& s) {
                      return ref::iir(b, a, lambda, x, s);
                  });
}

// The checks tolvane_acorr and tolvane_lpc share, in their gateways' order: count, class,
// shape, then the order's value, from `least` on (-1 for the correlation, 0 for a predictor).
std::string framesOracle(const std::vector<Made>& m, int inputCount, int outputCount,
                         int mostOutputs, double least, double& order)
{
    if (inputCount < 3) return "tolvane:notEnoughInputs";
    if (inputCount > 3) return "tolvane:tooManyInputs";
    if (outputCount > mostOutputs) return "tolvane:tooManyOutputs";
    if (!realFullDouble(m[0])) return "tolvane:xNotRealDouble";
    if (!realNumeric(m[1])) return "tolvane:orderNotRealScalar";
    if (!realNumeric(m[2])) return "tolvane:lambdaNotRealScalar";
    if (!twoD(m[0].array)) return "tolvane:xNotMatrix";
    if (numel(m[1].array) != 1) return "tolvane:orderNotRealScalar";
    if (numel(m[2].array) != 1) return "tolvane:lambdaNotRealScalar";
    order = std::trunc(firstAsDouble(m[1].array));
    if (!std::isfinite(order)) return "tolvane:orderNotFinite";
    if (order < least || order > 2147483646.0) return "tolvane:orderOutOfRange";
    return "";
}

std::string acorrOracle(const std::vector<Made>& m, int inputCount, int outputCount, double& order)
{
    return framesOracle(m, inputCount, outputCount, 1, -1, order);
}

void checkAcorr(const std::vector<Made>& m, int order, const mxhost::Outcome& r)
{
    const mxArray* x = m[0].array;
    const bool one = vectorShape(x);
    const std::size_t frames = one ? 1 : columnsOf(x), count = one ? numel(x) : rowsOf(x);
    const std::vector<double> samples = mxhost::doubles(x);
    std::vector<double> want;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::vector<double> rf = ref::acorr(column(samples, count, f), order, firstAsDouble(m[2].array));
        want.insert(want.end(), rf.begin(), rf.end());
    }
    expectDims(r.outputs[0], static_cast<std::size_t>(order + 1), frames, "r");
    const std::string d = ref::compare(mxhost::doubles(r.outputs[0]), want, false);
    if (!d.empty())
        fail("tolvane_acorr's r differs from the reference: " + d);
}

// tolvane_lpc's checks: the frames' checks with p >= 0 after truncation, then a result that
// size_t cannot count, which is ours to refuse.
std::string lpcOracle(const std::vector<Made>& m, int inputCount, int outputCount, double& order)
{
    const std::string id = framesOracle(m, inputCount, outputCount, 2, 0, order);
    if (!id.empty())
        return id;
    const std::size_t frames = vectorShape(m[0].array) ? 1 : columnsOf(m[0].array);
    if (static_cast<double>(frames) * (order + 1) * sizeof(double) >
        static_cast<double>(std::numeric_limits<std::size_t>::max()))
        return "tolvane:resultTooLarge";
    return "";
}

// a, frames x (p + 1) with one frame a row, and g, frames x 1, against ref::lpc per frame.
void checkLpc(const std::vector<Made>& m, int order, int outputCount, const mxhost::Outcome& r)
{
    const mxArray* x = m[0].array;
    const bool one = vectorShape(x);
    const std::size_t frames = one ? 1 : columnsOf(x), count = one ? numel(x) : rowsOf(x);
    const std::size_t lags = static_cast<std::size_t>(order) + 1;
    const std::vector<double> samples = mxhost::doubles(x);
    std::vector<double> wantA(frames * lags), wantG(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const ref::Predictor p = ref::lpc(column(samples, count, f), order, firstAsDouble(m[2].array));
        for (std::size_t k = 0; k < lags; ++k)
            wantA[k * frames + f] = p.a[k];
        wantG[f] = p.g;
    }
    expectDims(r.outputs[0], frames, lags, "a");
    const std::string da = ref::compare(mxhost::doubles(r.outputs[0]), wantA, false);
    if (!da.empty())
        fail("tolvane_lpc's a differs from the reference: " + da);
    if (outputCount < 2)
        return;
    expectDims(r.outputs[1], frames, 1, "g");
    const std::string dg = ref::compare(mxhost::doubles(r.outputs[1]), wantG, false);
    if (!dg.empty())
        fail("tolvane_lpc's g differs from the reference: " + dg);
}

// Where each function takes what: the arguments that set the order (b's and a's lengths, or
// order's value), lambda, the signal and the state; -1 where it takes none.
struct Layout {
    mxhost::Gateway gateway;
    int lengths[2];
    int order, lambda, signal, state;
};
const Layout layouts[] = {
    {tolvane_filter_gateway, {0, -1}, -1, 1, 2, 3},
    {tolvane_acorr_gateway, {-1, -1}, 1, 2, 0, -1},
    {tolvane_iir_gateway, {0, 1}, -1, 2, 3, 4},
    {tolvane_lpc_gateway, {-1, -1}, 1, 2, 0, -1},
};
enum Function { FILTER, ACORR, IIR, LPC };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mxhost::setAllocationLimit(std::size_t(64) << 20);
    FuzzedDataProvider in(data, size);
    const Function function = static_cast<Function>(in.ConsumeIntegralInRange(0, 3));
    const Layout& layout = layouts[function];
    const int inputCount = in.ConsumeIntegralInRange(0, 6);
    const int outputCount = in.ConsumeIntegralInRange(0, 3);

    // The arguments that set the order first, so that the signal can be sized to keep a call
    // quick: b and a by their lengths, order by its value.
    std::vector<Made> made(static_cast<std::size_t>(inputCount));
    std::vector<bool> done(made.size(), false);
    double orderGuess = 0.0;
    for (int slot : layout.lengths)
        if (slot >= 0 && slot < inputCount) {
            made[static_cast<std::size_t>(slot)] = makeInput(in, 300, false);
            done[static_cast<std::size_t>(slot)] = true;
            const double length = static_cast<double>(numel(made[static_cast<std::size_t>(slot)].array));
            orderGuess = length > orderGuess ? length : orderGuess;
        }
    if (layout.order >= 0 && layout.order < inputCount) {
        Made& m = made[static_cast<std::size_t>(layout.order)];
        m = makeInput(in, 8, true);
        done[static_cast<std::size_t>(layout.order)] = true;
        if (numeric(m.classId) && numel(m.array) > 0)
            orderGuess = std::fabs(firstAsDouble(m.array));
    }
    if (!(orderGuess < 1e6))
        orderGuess = 1e6;
    // tolvane_lpc's recursion takes about p^2 / 2 steps a frame, and a frame is at least a sample.
    const double work = function == LPC ? (1.0 + orderGuess) * (1.0 + orderGuess) / 10.0 : 1.0 + orderGuess;
    const std::size_t budget = static_cast<std::size_t>(200000.0 / work);
    for (int k = 0; k < inputCount; ++k) {
        const std::size_t slot = static_cast<std::size_t>(k);
        if (done[slot])
            continue;
        const std::size_t most = k == layout.signal ? (budget < 4096 ? budget : 4096) : 4096;
        made[slot] = makeInput(in, most, k == layout.lambda);
    }
    const std::size_t stateSlot = static_cast<std::size_t>(layout.state);
    const std::size_t signalSlot = static_cast<std::size_t>(layout.signal);
    // A state given comes last: the arguments that set its length are there.
    std::size_t taps = 0;
    bool doubles = layout.state >= 0 && inputCount == layout.state + 1 &&
                   made[signalSlot].classId == mxDOUBLE_CLASS && twoD(made[signalSlot].array);
    for (int slot : layout.lengths)
        if (doubles && slot >= 0) {
            const Made& m = made[static_cast<std::size_t>(slot)];
            doubles = m.classId == mxDOUBLE_CLASS;
            taps = numel(m.array) > taps ? numel(m.array) : taps;
        }
    if (doubles && in.ConsumeBool()) {
        // Often a state of the right size, or one element long, as a caller would pass:
        // for one channel a row or a column, for a matrix one column a channel.
        taps += in.ConsumeIntegralInRange<std::size_t>(0, 1);
        const mxArray* x = made[signalSlot].array;
        const std::size_t channels = vectorShape(x) ? 1 : columnsOf(x);
        std::vector<double> s(taps * channels);
        for (double& v : s)
            v = value(in);
        const bool asRow = channels == 1 && in.ConsumeBool();
        mxhost::destroy(made[stateSlot].array);
        made[stateSlot] = {mxhost::makeDouble(asRow ? 1 : taps, asRow ? taps : channels, s),
                           mxDOUBLE_CLASS, false, false};
    }

    std::vector<const mxArray*> inputs;
    std::vector<std::vector<unsigned char>> before;
    for (const Made& m : made) {
        inputs.push_back(m.array);
        before.push_back(mxhost::bytes(m.array));
    }
    const mxhost::Outcome r = mxhost::call(layout.gateway, outputCount, inputs);
    for (std::size_t k = 0; k < inputs.size(); ++k)
        if (mxhost::bytes(inputs[k]) != before[k])
            fail("input " + std::to_string(k + 1) + " was changed");
    if (mxhost::liveBlocks() != 0)
        fail("mxCalloc blocks outlived the call");

    double order = 0.0;
    const std::string wantError = function == FILTER ? filterOracle(made, inputCount, outputCount)
                                : function == ACORR  ? acorrOracle(made, inputCount, outputCount, order)
                                : function == IIR    ? iirOracle(made, inputCount, outputCount)
                                                     : lpcOracle(made, inputCount, outputCount, order);
    if (!r.ok) {
        if (!(refusedForMemory(r) && wantError.empty()) && r.id != wantError)
            fail("error " + r.id + " (" + r.message + "), expected " +
                 (wantError.empty() ? "success" : wantError));
    } else if (!wantError.empty()) {
        fail("call succeeded, expected " + wantError);
    } else if (function == FILTER) {
        checkFilter(made, inputCount, outputCount, r);
    } else if (function == ACORR) {
        checkAcorr(made, static_cast<int>(order), r);
    } else if (function == IIR) {
        checkIir(made, inputCount, outputCount, r);
    } else {
        checkLpc(made, static_cast<int>(order), outputCount, r);
    }
    mxhost::destroyAll();
    return 0;
}
