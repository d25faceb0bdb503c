/*
 * Puts the MEX gateways through a fixed list of calls and writes one numbered line for each,
 * holding the outputs' bits or the error identifier, so that two builds can be compared by their
 * text. Nothing is judged here: a wrong result shows only as a line that differs. runCases draws
 * its signals, states and coefficients from one Numbers generator, wraps them as mxArrays and
 * hands them to Printer::run, which calls, prints and then releases. The order of the cases is
 * part of the output, since each draw and each line number depends on those before it. The last
 * block also changes TOLVANE_THREADS for the whole process and puts it back.
 */
#include "cases.h"

#include "reference.h"

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace mxhost {
namespace {

// splitmix64: the same numbers on every platform and standard library.
struct Numbers {
    // The whole state: two generators with the same s give the same numbers from there on.
    uint64_t s;
    // The state moves by a fixed step and only the copy z is mixed, so the n-th number depends on
    // the seed and n alone. Unsigned arithmetic wraps by definition, which the multiplications
    // rely on.
    uint64_t next()
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform on [-1, 1). The shift keeps 53 bits, which a double holds exactly; times 2^-52 that
    // is a value in [0, 2), and taking 1 away is exact too. No step rounds, so every platform gets
    // the same bits: 0 gives -1.0 and 2^52 gives 0.0.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0; }
};

using ref::bits;
using ref::fromBits;

const double inf = std::numeric_limits<double>::infinity();

// Owns the numbering and the format of the lines. It is an aggregate, so Printer{out} starts at
// count 0 without a constructor; it borrows the stream and never closes it.
struct Printer {
    std::FILE* out;
    // Number of the next line. The unload lines at the end of runCases take theirs from here as
    // well, so it ends as the total.
    int count = 0;

    // tolvane's outputs hold copied samples: element 0 of the state and column 0 of the taps.
    // The companions' outputs are all arithmetic (copied: false).
    // digest: each output as its dimensions and one hash of its elements, for outputs too
    // large to print.
    void run(Gateway gateway, const char* what, const std::vector<const mxArray*>& inputs,
             int outputCount = 1, bool copied = true, bool digest = false)
    {
        // print takes no digest argument and reads this member, so it has to be set anew for each
        // call.
        hashed = digest;
        const Outcome r = call(gateway, outputCount, inputs);
        std::fprintf(out, "%d %s:", count++, what);
        if (!r.ok) {
            // Only the identifier is printed, without the message text, so a failed call also ends
            // in exactly one line.
            std::fprintf(out, " error %s\n", r.id.c_str());
        } else {
            // Printed whatever outputCount says, so a successful call must hand back at least one
            // output even when 0 were asked for. With copied set, only element 0 is held to its
            // exact bits.
            print(r.outputs[0], copied ? 1 : 0);
            if (outputCount > 1) {
                std::fprintf(out, " |");
                // The arrays are stored column by column, so the first dims[0] elements are column
                // 0: for a 64 x 8 output, elements 0 to 63 are compared bit for bit and the rest
                // as arithmetic.
                print(r.outputs[1], copied ? dims(r.outputs[1])[0] : 0);
            }
            std::fprintf(out, "\n");
        }
        // Comes after printing, because print still reads the outputs. The inputs were made for
        // this call alone; no case keeps an mxArray from one run to the next.
        destroyAll();
    }

    // Dimensions, then every element's bits. The first `exact` elements are samples copied as
    // they are, NaN payload and all; the others come out of arithmetic, where two NaNs meeting
    // may leave either payload, so any NaN there prints as "nan". Tap 0, the taps' first column,
    // is the samples.
    void print(const mxArray* a, std::size_t exact)
    {
        const std::vector<std::size_t> d = dims(a);
        // Just the first two dimensions are shown. They come before the elements so that an empty
        // output still tells its shape: 1 x 0 and 0 x 1 print differently.
        std::fprintf(out, " %zux%zu", d[0], d[1]);
        const std::vector<double> v = doubles(a);
        // FNV-1a over the bits as printed, a NaN from arithmetic as one fixed pattern.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (std::size_t k = 0; k < v.size(); ++k) {
            // A NaN is the one value unequal to itself. Comparing v[k] with itself finds one
            // without touching its payload.
            const bool anyNan = k >= exact && v[k] != v[k];
            if (hashed) {
                // The bytes are taken by shifting, lowest first, so the hash does not depend on
                // the machine's byte order. An element counts in full, signed zeros included; an
                // empty output prints the starting value.
                const uint64_t b = anyNan ? 0x7ff8000000000000ull : bits(v[k]);
                for (int byte = 0; byte < 8; ++byte)
                    hash = (hash ^ ((b >> (8 * byte)) & 0xff)) * 0x100000001b3ull;
            } else if (anyNan) {
                std::fprintf(out, " nan");
            } else {
                // Sixteen hex digits rather than a decimal number: -0.0 and 0.0 stay apart, and no
                // C library's rounding of decimals gets into the text.
                std::fprintf(out, " %016" PRIx64, bits(v[k]));
            }
        }
        if (hashed)
            std::fprintf(out, " hash %016" PRIx64, hash);
    }

    // Set by run before each call and read by print.
    bool hashed = false;
};

// The vector's elements become one row. An empty vector gives a 1 x 0 array, which the "empty
// order" and "empty a" cases use.
mxArray* row(const std::vector<double>& v) { return makeDouble(1, v.size(), v); }
mxArray* column(const std::vector<double>& v) { return makeDouble(v.size(), 1, v); }
mxArray* scalar(double v) { return makeDouble(1, 1, {v}); }

}  // namespace

// Returns the number of lines written, so a caller can tell a complete run from one cut short.
// Adding, removing or moving a case renumbers the lines after it and, if it draws numbers, changes
// their random inputs too; builds are comparable only when they run the same list.
int runCases(const Gateways& gateways, std::FILE* out)
{
    const Gateway gateway = gateways.tolvane;
    Printer p{out};
    // The single source of random input for all blocks. A fixed seed makes the inputs the same in
    // each run.
    Numbers n{2026};

    // Random cascades across the kernel's schedules: orders, lengths and coefficients.
    const double lambdas[] = {0.0, 0.57, -0.83, 0.999, 1.0, -1.0, 1.5, -inf, fromBits(0x7ff8000000000123ull)};
    // The orders sit on and just beside multiples of 8 and powers of two, such as 8 and 9, 64 and
    // 65, where blocked code changes path. With the 9 lengths below they make 171 calls.
    const int orders[] = {0, 1, 2, 3, 5, 8, 9, 16, 17, 24, 25, 32, 33, 48, 64, 65, 100, 129, 200};
    const int lengths[] = {0, 1, 5, 63, 64, 65, 300, 2049, 5000};
    for (int order : orders)
        for (int length : lengths) {
            std::vector<double> x(static_cast<std::size_t>(length));
            // A cascade of order n has n + 1 taps: order 0 takes a state of one value, order 200
            // one of 201.
            std::vector<double> s(static_cast<std::size_t>(order) + 1);
            for (double& v : x)
                v = n.uniform();
            for (double& v : s)
                v = n.uniform();
            // Drawn after x and s, from the same generator. Picking one of the nine keeps the grid
            // at one call per order and length instead of nine.
            const double lambda = lambdas[n.next() % (sizeof lambdas / sizeof lambdas[0])];
            const std::string what = "order " + std::to_string(order) + " length " +
                                     std::to_string(length);
            p.run(gateway, what.c_str(), {row(x), scalar(order), scalar(lambda), row(s)});
        }

    // Special values in the signal and the state: signed zeros, subnormals, infinities and
    // NaNs with payloads, signalling ones among them, which must reach the state untouched.
    const uint64_t specials[] = {0x8000000000000000ull, 0x0000000000000001ull,
                                 0x800fffffffffffffull, 0x7ff0000000000000ull,
                                 0xfff0000000000000ull, 0x7ff8000000001234ull,
                                 0x7ff0000000000001ull, 0xfff4000000abcdefull};
    for (uint64_t a : specials)
        for (uint64_t b : specials) {
            // Elements of a braced list are evaluated left to right, so the two draws land in the
            // same places with every compiler. As function arguments they could be swapped.
            std::vector<double> x = {n.uniform(), fromBits(a), n.uniform(), fromBits(b)};
            // a and b change places against the signal, so over all 64 pairs each special value
            // meets each other one in both roles.
            std::vector<double> s = {fromBits(b), n.uniform(), fromBits(a), n.uniform()};
            p.run(gateway, "specials", {row(x), scalar(3), scalar(0.5), row(s)});
            p.run(gateway, "special last sample", {row({1.0, fromBits(a)}), scalar(70), scalar(0.25)});
        }

    // How the arguments are read.
    p.run(gateway, "3 x 4 signal", {makeDouble(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), scalar(2), scalar(0.5)});
    // No samples, with a state of order 2 + 1 = 3 values: shows what becomes of a state when
    // nothing is filtered.
    p.run(gateway, "0 x 5 signal", {makeArray(mxDOUBLE_CLASS, {0, 5}), scalar(2), scalar(0.5), row({1, 2, 3})});
    p.run(gateway, "order 2.9", {row({1, 2, 3}), scalar(2.9), scalar(0.3)});
    p.run(gateway, "order -0.5", {row({1, 2, 3}), scalar(-0.5), scalar(0.3)});
    p.run(gateway, "order -1", {row({1, 2, 3}), scalar(-1), scalar(0.3)});
    // Asking for 0 outputs is what a bare call at the prompt does; run prints the first output all
    // the same.
    p.run(gateway, "no outputs asked", {row({1, 2, 3}), scalar(2), scalar(0.3)}, 0);

    // Every tap after every sample, across the schedules, from a state.
    for (int order : {-1, 0, 1, 7, 16, 33, 64, 65, 130})
        for (int length : {0, 1, 63, 64, 200, 2049}) {
            std::vector<double> x(static_cast<std::size_t>(length));
            // For order -1 the cast gives the largest size_t and adding 1 wraps to 0, so the state
            // is empty, as zero taps need.
            std::vector<double> s(static_cast<std::size_t>(order) + 1);
            for (double& v : x)
                v = n.uniform();
            for (double& v : s)
                v = n.uniform();
            // A signalling NaN among ordinary samples. Column 0 of the taps is printed exactly, so
            // its payload must show there unchanged, while the NaNs it causes in later columns
            // print as "nan". Lengths 0 and 1 have no element 10.
            if (length > 10)
                x[10] = fromBits(0x7ff4000000000abcull);
            const std::string what = "taps, order " + std::to_string(order) + " length " +
                                     std::to_string(length);
            p.run(gateway, what.c_str(), {row(x), scalar(order), scalar(-0.6), row(s)}, 2);
        }

    // Bad calls: the same identifiers on every build.
    p.run(gateway, "two inputs", {row({1}), scalar(1)});
    // The state has the right 2 values for order 1, so the number of inputs is the only thing
    // wrong.
    p.run(gateway, "five inputs", {row({1}), scalar(1), scalar(0.5), row({0, 0}), row({0})});
    p.run(gateway, "three outputs", {row({1}), scalar(1), scalar(0.5)}, 3);
    p.run(gateway, "sparse order and lambda", {row({1, 2, 3}), makeSparse(1, 1, {2}), makeSparse(1, 1, {0})});
    p.run(gateway, "single signal", {makeArray(mxSINGLE_CLASS, {1, 3}), scalar(1), scalar(0.5)});
    p.run(gateway, "complex signal", {makeDouble(1, 1, {1}, {1}), scalar(1), scalar(0.5)});
    p.run(gateway, "empty order", {row({1}), row({}), scalar(0.5)});
    p.run(gateway, "NaN order", {row({1}), scalar(std::numeric_limits<double>::quiet_NaN()), scalar(0.5)});
    // The order itself fits a 32-bit int, but order + 1, the number of taps, does not.
    p.run(gateway, "order 2^31 - 1", {row({1}), scalar(2147483647.0), scalar(0.5)});
    p.run(gateway, "vector lambda", {row({1}), scalar(1), row({1, 2})});
    // Order 3 needs 4 values; 3 are given.
    p.run(gateway, "short state", {row({1}), scalar(3), scalar(0.5), row({0, 0, 0})});

    // A long signal, read to its end.
    {
        std::vector<double> x((1u << 23) + 7);
        for (double& v : x)
            v = n.uniform();
        p.run(gateway, "2^23 + 7 samples", {row(x), scalar(12), scalar(0.7)});
        // 5.0 lies outside uniform's range, so it cannot be mistaken for a random sample. At order
        // 0 the state is a single copied sample, which shows whether the read got to the last of
        // the 8388615.
        x.back() = 5.0;
        p.run(gateway, "2^23 + 7 samples, last changed", {row(x), scalar(0), scalar(0.7)});
    }
    // The companions across the same schedules: channels, frames, states, bad calls.
    for (int order : {-1, 0, 1, 7, 16, 33, 64, 65, 130})
        for (int length : {0, 1, 63, 64, 200, 2049}) {
            // Order -1 gives 0 taps: b and the state are empty and only the handling of sizes is
            // left to compare.
            const std::size_t taps = static_cast<std::size_t>(order + 1);
            std::vector<double> b(taps), x(static_cast<std::size_t>(length) * 2), s(taps * 2);
            for (double& v : b)
                v = n.uniform();
            for (double& v : x)
                v = n.uniform();
            for (double& v : s)
                v = n.uniform();
            const std::string what = "order " + std::to_string(order) + " length " +
                                     std::to_string(length);
            // x and s hold two channels one after the other. The single-channel calls take the
            // first half, so they work on the same data as channel 0 of the two-channel calls.
            const std::vector<double> one(x.begin(), x.begin() + length);
            const std::vector<double> oneState(s.begin(), s.begin() + static_cast<long>(taps));
            p.run(gateways.filter, ("filter, " + what).c_str(),
                  {row(b), scalar(0.57), row(one), row(oneState)}, 2, false);
            p.run(gateways.filter, ("filter, two channels, " + what).c_str(),
                  {row(b), scalar(-0.8), makeDouble(static_cast<std::size_t>(length), 2, x),
                   makeDouble(taps, 2, s)}, 2, false);
            p.run(gateways.acorr, ("acorr, " + what).c_str(),
                  {row(one), scalar(order), scalar(0.57)}, 1, false);
            p.run(gateways.acorr, ("acorr, two frames, " + what).c_str(),
                  {makeDouble(static_cast<std::size_t>(length), 2, x), scalar(order), scalar(-0.3)},
                  1, false);
        }
    p.run(gateways.filter, "filter, three outputs", {row({1}), scalar(0.5), row({1})}, 3, false);
    p.run(gateways.filter, "filter, matrix b", {makeDouble(2, 2, {1, 2, 3, 4}), scalar(0.5), row({1})}, 1, false);
    p.run(gateways.filter, "filter, state wrong size", {row({1, 2}), scalar(0.5), row({1}), row({0})}, 1, false);
    p.run(gateways.acorr, "acorr, four inputs", {row({1}), scalar(1), scalar(0.5), row({1})}, 1, false);
    // One below the -1 that the loop above runs as zero taps.
    p.run(gateways.acorr, "acorr, order -2", {row({1}), scalar(-2), scalar(0.5)}, 1, false);

    // The pole-zero filter: feedback through a stable A(D) (its other coefficients sum in
    // magnitude below |a(1)|), a and b each the longer or both of the cascade's length, one to
    // nine channels for the lanes of every vector path, from a state. Long outputs as digests.
    {
        const double iirLambdas[] = {0.57, -0.8, 0.0, 0.95};
        // Counts only the calls made, not the skipped ones. Its remainder by 3 picks the lengths
        // of b and a, by 4 the lambda; 3 and 4 share no factor, so any twelve calls in a row cover
        // all twelve pairs.
        int variant = 0;
        for (int order : {0, 1, 7, 16, 33, 64, 65})
            for (int length : {0, 1, 63, 200, 2049})
                for (std::size_t channels : {1, 2, 3, 5, 8, 9}) {
                    // A signal of one row is one channel, whatever its length.
                    if (length <= 1 && channels > 1)
                        continue;
                    const std::size_t taps = static_cast<std::size_t>(order + 1);
                    // Shorter than the cascade from order 7 up: 8 taps give 5. For orders 0 and 1
                    // it equals taps, so b and a are then equally long.
                    const std::size_t half = taps / 2 + 1;
                    const std::size_t nb = variant % 3 == 1 ? half : taps;
                    const std::size_t na = variant % 3 == 2 ? half : taps;
                    std::vector<double> b(nb), a(na), x(static_cast<std::size_t>(length) * channels),
                        s(taps * channels);
                    for (double& v : b)
                        v = n.uniform();
                    double sum = 0.0;
                    for (double& v : a) {
                        v = n.uniform();
                        sum += v < 0 ? -v : v;
                    }
                    // Leaves the magnitudes of a[1] onwards, as a[0] is about to be replaced.
                    sum -= a[0] < 0 ? -a[0] : a[0];
                    // Between 0.5 and 1.5, so never near zero. The value first drawn for a[0] is
                    // dropped but has moved the generator on.
                    a[0] = 1.0 + 0.5 * n.uniform();
                    for (std::size_t k = 1; k < na; ++k)
                        a[k] *= 0.9 * a[0] / sum;
                    for (double& v : x)
                        v = n.uniform();
                    for (double& v : s)
                        v = n.uniform();
                    const double lambda = iirLambdas[variant % 4];
                    ++variant;
                    // One channel is passed as a row and several as columns, so both layouts are
                    // read.
                    const std::size_t rows = channels == 1 ? 1 : static_cast<std::size_t>(length);
                    const std::size_t columns = channels == 1 ? static_cast<std::size_t>(length) : channels;
                    const std::string what = "iir, order " + std::to_string(order) + ", b " +
                                             std::to_string(nb) + ", a " + std::to_string(na) +
                                             ", length " + std::to_string(length) + ", " +
                                             std::to_string(channels) + " channels";
                    // The digest starts above 4096 samples: 2049 samples in 2 channels make 4098
                    // and are hashed, in 1 channel they are printed in full.
                    p.run(gateways.iir, what.c_str(),
                          {row(b), row(a), scalar(lambda), makeDouble(rows, columns, x),
                           channels == 1 ? row(s) : makeDouble(taps, channels, s)},
                          2, false, x.size() > 4096);
                }
    }
    // Special values in the signal, then in the taps, through feedback of order 3.
    for (uint64_t a : specials) {
        std::vector<double> x = {n.uniform(), n.uniform(), fromBits(a), n.uniform()};
        std::vector<double> s = {n.uniform(), -0.0, n.uniform(), n.uniform()};
        p.run(gateways.iir, "iir, special sample", {row({0.5, -1, 0.25}), row({1, -0.5, 0.2, -0.1}),
                                                    scalar(0.6), row(x), row(s)}, 2, false);
        // The special sample gives way to an ordinary one, so that in the second call it can come
        // only from the state.
        x[2] = n.uniform();
        s[2] = fromBits(a);
        p.run(gateways.iir, "iir, special tap", {row({0.5, -1, 0.25}), row({1, -0.5, 0.2, -0.1}),
                                                 scalar(0.6), row(x), row(s)}, 2, false);
    }
    p.run(gateways.iir, "iir, 1 x 3 x is one channel",
          {row({1, 0.5}), row({1, -0.9}), scalar(0.5), row({1, 2, 3}), column({0.5, 0.25})}, 2, false);
    p.run(gateways.iir, "iir, 0 x 3 x is one empty channel",
          {row({1, 0.5}), row({1, -0.9}), scalar(0.5), makeArray(mxDOUBLE_CLASS, {0, 3}), row({0.5, 0.25})}, 2, false);
    p.run(gateways.iir, "iir, -0 in, b empty", {row({}), row({2, 0.5}), scalar(0.5), row({0.0, -0.0})}, 2, false);
    p.run(gateways.iir, "iir, no outputs asked, 3 channels",
          {row({1, 0.5}), row({1, -0.9}), scalar(0.5), makeDouble(2, 3, {1, 2, 3, 4, 5, 6})}, 0, false);
    p.run(gateways.iir, "iir, six inputs", {row({1}), row({1}), scalar(0.5), row({1}), row({0}), row({0})}, 1, false);
    p.run(gateways.iir, "iir, 3-D x", {row({1}), row({1}), scalar(0.5), makeArray(mxDOUBLE_CLASS, {2, 2, 2})}, 1, false);
    p.run(gateways.iir, "iir, empty a", {row({1}), row({}), scalar(0.5), row({1})}, 1, false);
    // The state has the right total, 2 taps times 2 channels, but as a 1 x 4 row instead of 2 x 2,
    // so counting its elements alone would not tell.
    p.run(gateways.iir, "iir, zi wrong size for 2 channels",
          {row({1, 2}), row({1}), scalar(0.5), makeDouble(2, 2, {1, 2, 3, 4}), row({0, 0, 0, 0})}, 1, false);
    p.run(gateways.iir, "iir, a(1) = 0", {row({1}), row({0, 1}), scalar(0.5), row({1})}, 1, false);
    // Unlike the case above, a(1) is not zero; the sum vanishes only together with lambda, as 0.5
    // - 0.5 * 1 = 0.
    p.run(gateways.iir, "iir, loop gain 0", {row({1}), row({0.5, 1}), scalar(0.5), row({1})}, 1, false);

    // Warped LPC: orders across the schedules and past the frame's length, one to nine frames
    // (the recursion takes four at a time), lambda 1 (the first step stops), more frames than
    // one batch; special values, silent and subnormal frames; bad calls. Long outputs as digests.
    {
        const double lpcLambdas[] = {0.57, -0.8, 0.0, 0.95, 1.0};
        int variant = 0;
        for (int order : {0, 1, 7, 16, 33, 64, 65, 300})
            for (int length : {0, 1, 63, 200, 2049})
                for (std::size_t frames : {1, 3, 4, 5, 9}) {
                    // A signal of one row is one frame, whatever its length.
                    if (length <= 1 && frames > 1)
                        continue;
                    std::vector<double> x(static_cast<std::size_t>(length) * frames);
                    for (double& v : x)
                        v = n.uniform();
                    // Each order makes 17 calls, and 17 leaves 2 by 5, so a given frame count and
                    // length moves on two lambdas with each order and meets all five within five
                    // orders.
                    const double lambda = lpcLambdas[variant++ % 5];
                    const std::size_t rows = frames == 1 ? 1 : static_cast<std::size_t>(length);
                    const std::size_t columns = frames == 1 ? static_cast<std::size_t>(length) : frames;
                    const std::string what = "lpc, order " + std::to_string(order) + ", length " +
                                             std::to_string(length) + ", " +
                                             std::to_string(frames) + " frames";
                    // The limit of 600 leaves 9 frames of order 65, 594 values, in full; order 300
                    // is hashed from 3 frames up.
                    p.run(gateways.lpc, what.c_str(),
                          {makeDouble(rows, columns, x), scalar(order), scalar(lambda)}, 2, false,
                          frames * static_cast<std::size_t>(order + 1) > 600);
                }
        std::vector<double> x(300 * 16);
        for (double& v : x)
            v = n.uniform();
        p.run(gateways.lpc, "lpc, 300 frames of 16, order 12",
              {makeDouble(16, 300, x), scalar(12), scalar(0.57)}, 2, false, true);
        // Reuses the first 560 = 8 * 70 samples. The order is far beyond the 8 samples of a frame,
        // and the 70 frames have 1001 coefficients each.
        p.run(gateways.lpc, "lpc, 70 frames of 8, order 1000",
              {makeDouble(8, 70, std::vector<double>(x.begin(), x.begin() + 560)), scalar(1000),
               scalar(-0.57)}, 2, false, true);
    }
    for (uint64_t a : specials) {
        std::vector<double> x(4 * 5);
        for (double& v : x)
            v = n.uniform();
        // Frames are columns of 5, so element 7 is the third sample of frame 1, counted from 0.
        // The other three frames hold ordinary numbers, and their printed values show whether the
        // special one leaked into them.
        x[7] = fromBits(a);
        p.run(gateways.lpc, "lpc, special sample in frame 1 of 4",
              {makeDouble(5, 4, x), scalar(3), scalar(0.6)}, 2, false);
    }
    {
        // Its square is 2^-1074, the smallest subnormal double. At lambda 0 the three samples sum
        // to 3 * 2^-1074 at lag 0 and 2 * 2^-1074 at lag 1, so a build that flushes subnormals to
        // zero prints another line.
        const double tiny = 0x1.0p-537;
        // By columns, the first frame is 0.0, -0.0, 0.0 and the second 1.0, -0.5, 0.25: a frame
        // without energy next to an ordinary one.
        p.run(gateways.lpc, "lpc, silent frame and signed zeros",
              {makeDouble(3, 2, {0.0, -0.0, 0.0, 1.0, -0.5, 0.25}), scalar(4), scalar(0.5)}, 2, false);
        p.run(gateways.lpc, "lpc, subnormal sums", {row({tiny, tiny, tiny}), scalar(4), scalar(0.0)}, 2, false);
        p.run(gateways.lpc, "lpc, 0 x 3 x is one frame of no samples",
              {makeArray(mxDOUBLE_CLASS, {0, 3}), scalar(3), scalar(0.5)}, 2, false);
        p.run(gateways.lpc, "lpc, p 2.9",
              {row({1, 2, 3}), scalar(2.9), scalar(0.3)}, 2, false);
        p.run(gateways.lpc, "lpc, p -0.5", {row({1, 2, 3}), scalar(-0.5), scalar(0.3)}, 2, false);
        p.run(gateways.lpc, "lpc, no outputs asked, 3 frames",
              {makeDouble(2, 3, {1, 2, 3, 4, 5, 6}), scalar(2), scalar(0.5)}, 0, false);
    }
    p.run(gateways.lpc, "lpc, four inputs", {row({1}), scalar(1), scalar(0.5), row({1})}, 1, false);
    p.run(gateways.lpc, "lpc, three outputs", {row({1}), scalar(1), scalar(0.5)}, 3, false);
    p.run(gateways.lpc, "lpc, complex x", {makeDouble(1, 1, {1}, {1}), scalar(1), scalar(0.5)}, 1, false);
    p.run(gateways.lpc, "lpc, 3-D x", {makeArray(mxDOUBLE_CLASS, {2, 2, 2}), scalar(1), scalar(0.5)}, 1, false);
    p.run(gateways.lpc, "lpc, vector lambda", {row({1}), scalar(1), row({0.5, 0.5})}, 1, false);
    p.run(gateways.lpc, "lpc, NaN p", {row({1}), scalar(std::numeric_limits<double>::quiet_NaN()), scalar(0.5)}, 1, false);
    p.run(gateways.lpc, "lpc, p -1", {row({1}), scalar(-1), scalar(0.5)}, 1, false);
    p.run(gateways.lpc, "lpc, p 2^31 - 1", {row({1}), scalar(2147483647.0), scalar(0.5)}, 1, false);

    // Calls big enough for the worker threads, with TOLVANE_THREADS at 1 and then unset (the
    // hardware's count), every module unloaded through its exit hook after each round, as
    // clear does, and called again. Each line must match the native build's, which itself
    // runs with the same settings.
    {
        const char* const given = std::getenv("TOLVANE_THREADS");
        // Copied at once, because changing the environment may invalidate the pointer from getenv.
        // After the loop, given is only compared with null, which tells an unset variable from an
        // empty one.
        const std::string saved = given != nullptr ? given : "";
        // b and s have 513 = 512 + 1 values, the taps of order 512.
        std::vector<double> x(1u << 16), b(513), s(513);
        for (double& v : x)
            v = n.uniform();
        for (double& v : b)
            v = n.uniform();
        for (double& v : s)
            v = n.uniform();
        const std::vector<double> shorter(x.begin(), x.begin() + (1 << 14));
        // The cast is needed because all elements of the list must have one type, and a bare
        // nullptr is not a const char*. The third round sets a cap of 3.
        for (const char* threads : {"1", static_cast<const char*>(nullptr), "3"}) {
            ref::setThreadsVariable(threads);
            const std::string what = std::string("TOLVANE_THREADS ") + (threads ? threads : "unset");
            p.run(gateway, (what + ", order 512, 2^16 samples").c_str(),
                  {row(x), scalar(512), scalar(0.57), row(s)});
            // The taps alone are 16384 x 301, close to five million values, hence the digest.
            p.run(gateway, (what + ", taps, order 300, 2^14 samples").c_str(),
                  {row(shorter), scalar(300), scalar(-0.6)}, 2, true, true);
            p.run(gateways.filter, (what + ", filter, order 512, 2^16 samples").c_str(),
                  {row(b), scalar(0.57), makeDouble(x.size(), 1, x), makeDouble(s.size(), 1, s)},
                  2, false, true);
            p.run(gateways.acorr, (what + ", acorr, order 512, 2^16 samples").c_str(),
                  {makeDouble(x.size(), 1, x), scalar(512), scalar(0.57)}, 1, false);
            // 41 values of b make order 40. The feedback keeps the rule from above: 0.5 + 0.3 is
            // less than a(1) = 1. No state is passed.
            p.run(gateways.iir, (what + ", iir, order 40, 4 channels of 2^14").c_str(),
                  {row(std::vector<double>(b.begin(), b.begin() + 41)), row({1, -0.5, 0.3}),
                   scalar(0.57), makeDouble(shorter.size() / 4, 4, shorter)},
                  2, false, true);
            p.run(gateways.lpc, (what + ", lpc, order 512, 2^16 samples").c_str(),
                  {makeDouble(x.size(), 1, x), scalar(512), scalar(0.57)}, 2, false, true);
            // All five are unloaded, so the next round starts from fresh modules under its own
            // setting. These lines are numbered like the calls, and a missing exit hook shows as a
            // difference in the text.
            for (Gateway g : {gateways.tolvane, gateways.filter, gateways.acorr, gateways.iir,
                              gateways.lpc})
                std::fprintf(out, "%d %s, unloaded: %s\n", p.count++, what.c_str(),
                             unload(g) ? "exit hook ran" : "no exit hook");
        }
        // Puts back what the caller had, unset included, so that code running later in the process
        // sees its own setting.
        ref::setThreadsVariable(given != nullptr ? saved.c_str() : nullptr);
    }
    return p.count;
}

}  // namespace mxhost
