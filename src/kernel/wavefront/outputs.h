// What a run of the wavefront writes besides its sections' state, as its callers ask for it:
// the kinds of output (Output) and the sums' operands and results (Sums).
#ifndef TOLVANE_WAVEFRONT_OUTPUTS_H
#define TOLVANE_WAVEFRONT_OUTPUTS_H

// Internal linkage, as everything of the wavefront's (see cascade.h).
namespace {

// What a run of the wavefront writes besides the sections' state: nothing, or one of these, or
// lastSection together with one of the two sums (a group feeding the next one).
enum class Output : unsigned {
    stateOnly = 0,
    lastSection = 1,  // the last section's output for every sample
    everyTap = 2,     // every section's output for every sample, a column each
    filterSum = 4,    // the warped FIR filter's sum through the last section, for every sample
    correlation = 8,  // for every section, its outputs times the samples, summed over them
};

constexpr Output operator|(Output a, Output b)
{
    return static_cast<Output>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Whether the set of outputs `set` includes `one`.
constexpr bool has(Output set, Output one)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// The sums' operands and results for one run over sections 0..order) of a group, where tap k
// of the group is section k's output (k < order) and in[i] its input.
struct Sums {
    // filterSum: the sum entering section 0 for in[i] is sumIn[i], or first * in[i] where sumIn
    // is null; section k adds coef[k] * its output; sumOut[i] receives the sum after the last
    // section. sumOut may be in or sumIn; nothing else overlaps.
    double first = 0.0;
    const double* coef = nullptr;
    const double* sumIn = nullptr;
    double* sumOut = nullptr;
    // correlation: acc[k] <- acc[k] + x[i] * (section k's output for in[i]) for i ascending, and
    // where energy is not null, *energy <- *energy + x[i] * x[i] in the same order.
    const double* x = nullptr;
    double* acc = nullptr;
    double* energy = nullptr;
    // Output::lastSection alone, which a state-only Wavefront takes as this flag rather than
    // in its Out: a group that feeds the next one runs the code of one that does not, with a
    // test a round that costs it nothing measurable, and each size and sweep has one wavefront
    // fewer to compile. The filter's and the correlation's keep it in their Out, where the
    // flag's test costs a sample measurably (docs/performance.md, "The wavefront's choices").
    bool feeds = false;
    // feeds: out is a block another thread reads next, 16-byte aligned, and the steady steps,
    // where they go two at a time (past REGISTER_PREVIOUS's 4 vectors), write it with
    // non-temporal stores where the Isa has them (streamPair), so that its lines do not sit in
    // this core's cache; the caller fences before handing it on.
    bool stream = false;
};


}  // namespace

#endif
