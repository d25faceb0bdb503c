// Wavefront schedule of the all-pass cascade over SIMD lanes, shared by every vector path: the
// cascade's blocks, groups and sweeps over the wavefront (recurrence.h), and the kernel an
// instruction set's files make of them. Included by one source file per instruction set, each
// compiled for that set only: everything here and in the files it includes has internal
// linkage, so no copy built for a wider set can stand in for another.
#ifndef TOLVANE_WAVEFRONT_CASCADE_H
#define TOLVANE_WAVEFRONT_CASCADE_H

#include "allpass_paths.h"
#include "wavefront/outputs.h"
#include "wavefront/recurrence.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Runs the cascade over samples[0..count) for any order >= 1, with the Isa's schedule for up
// to W * VMAX sections at a time; longer cascades go group by group, or where SWEEPS, in one
// sweep where that pays.
template <class Isa, int VMAX, bool SWEEPS>
struct Cascade {
    static constexpr int W = Isa::W;
    static constexpr int GROUP = W * VMAX;
    // Each block costs every group a fill and a drain, which 4096 samples (32 KiB on the
    // stack) amortize better than shorter blocks (docs/performance.md, "The pipeline's block").
    static constexpr int32_t BLOCK = 4096;
    static constexpr int32_t COPY = 256;
    static_assert(VMAX >= 1, "a group needs a vector");

    // A sweep runs every section of a cascade longer than a group in one wavefront, of the
    // first of these sizes (in vectors) that holds them, lanes past the order left idle. Its
    // lanes' values live in memory (L1), as the group's do past 4 vectors; it fills and drains
    // once a call, where the groups fill and drain each block, and it hands no block from
    // group to group. Each size is a wavefront compiled of its own, fully unrolled: a loop
    // over a run-time count of vectors, tried, was slower (docs/performance.md, "The
    // wavefront's choices"). The sizes are 1/8 to 1/4 apart, so that no order leaves more than
    // a fifth of the lanes idle.
    static constexpr int SWEEP_SIZES = 8;
    static constexpr int SWEEP_VECTORS[SWEEP_SIZES] = {20, 24, 28, 32, 40, 48, 56, 64};
    static constexpr int32_t SWEEP_MAX = W * SWEEP_VECTORS[SWEEP_SIZES - 1];
    static_assert(SWEEP_VECTORS[0] > VMAX, "a sweep is longer than a group");

    // allpassCascade for order >= 1, count >= 1. Past one group, a sweep where the schedule
    // says so and one holds the sections, else block by block over samples kept on the stack,
    // each group's last section feeding the next group.
    static void run(const double* samples, int32_t order, double lambda, int32_t count,
                    double* state, AllpassSchedule schedule)
    {
        assert(order >= 1 && count >= 1);
        if constexpr (SWEEPS) {
            if (sweeps(schedule, order)) {
                sweep<Output::stateOnly>(samples, count, order, lambda, state[0], state + 1,
                                         Sums{});
                state[0] = samples[count - 1];
                return;
            }
        }
        if (order <= GROUP) {
            group<Output::stateOnly>(samples, count, order, lambda, state[0], state + 1,
                                     nullptr, 0, Sums{});
            state[0] = samples[count - 1];
            return;
        }
        alignas(64) double block[BLOCK];
        Sums feeding;
        feeding.feeds = true;
        // 64-bit, so that first + BLOCK and g + GROUP cannot overflow near the int32_t limit;
        // so are all the step and row indices here.
        for (int64_t first = 0; first < count; first += BLOCK) {
            const int32_t n = static_cast<int32_t>(count - first < BLOCK ? count - first : BLOCK);
            const double* in = samples + first;
            double tap0 = state[0];
            for (int64_t g = 0; g < order; g += GROUP) {
                const int32_t size = static_cast<int32_t>(order - g < GROUP ? order - g : GROUP);
                // This group's last tap is the next group's input: keep its value before the
                // block, which the next group needs as its previous input.
                const double nextTap0 = state[g + size];
                if (g + size < order)
                    wave<VMAX, Output::lastSection>(in, n, size, lambda, tap0, state + g + 1,
                                                    block, 0, feeding);
                else
                    group<Output::stateOnly>(in, n, size, lambda, tap0, state + g + 1, nullptr,
                                             0, Sums{});
                in = block;
                tap0 = nextTap0;
            }
            state[0] = samples[first + n - 1];
        }
    }

    // allpassCascadeTaps for order >= 1, count >= 1. Past one group, group by group over the
    // whole signal: a group's input is the column the group before has written, so no scratch.
    static void runTaps(const double* samples, int32_t order, double lambda, int32_t count,
                        double* state, double* taps, std::size_t stride)
    {
        assert(order >= 1 && count >= 1 && stride >= static_cast<std::size_t>(count));
        // Tap 0 in pieces of 2 KiB: glibc copies larger blocks with rep movsb, which AMD CPUs
        // run many times slower where the copy lies 8 bytes past the samples modulo 4 KiB
        // (docs/performance.md, "The hand-off between threads").
        for (int64_t i = 0; i < count; i += COPY) {
            const int64_t n = count - i < COPY ? count - i : COPY;
            std::memcpy(taps + i, samples + i, static_cast<std::size_t>(n) * sizeof(double));
        }
        double tap0 = state[0];
        for (int64_t g = 0; g < order; g += GROUP) {
            const int32_t size = static_cast<int32_t>(order - g < GROUP ? order - g : GROUP);
            const double nextTap0 = state[g + size];
            const double* in = g == 0 ? samples : taps + static_cast<std::size_t>(g) * stride;
            group<Output::everyTap>(in, count, size, lambda, tap0, state + g + 1,
                                    taps + static_cast<std::size_t>(g + 1) * stride, stride,
                                    Sums{});
            tap0 = nextTap0;
        }
        state[0] = samples[count - 1];
    }

    // allpassFilter for order >= 1, count >= 1. Past one group, block by block as run, with
    // the block's partial sums carried from group to group in y itself: the first group writes
    // them (over the samples, where y is samples, each after the sample is read), the others
    // add to them in place, and the last one leaves the filter's output.
    static void runFilter(const double* samples, int32_t order, double lambda, int32_t count,
                          double* state, const double* b, double* y)
    {
        assert(order >= 1 && count >= 1);
        Sums sums;
        sums.first = b[0];
        if (order <= GROUP) {
            const double last = samples[count - 1];
            sums.coef = b + 1;
            sums.sumOut = y;
            group<Output::filterSum>(samples, count, order, lambda, state[0], state + 1, nullptr,
                                     0, sums);
            state[0] = last;
            return;
        }
        alignas(64) double block[BLOCK];
        for (int64_t first = 0; first < count; first += BLOCK) {
            const int32_t n = static_cast<int32_t>(count - first < BLOCK ? count - first : BLOCK);
            const double last = samples[first + n - 1];
            const double* in = samples + first;
            double tap0 = state[0];
            sums.sumIn = nullptr;
            sums.sumOut = y + first;
            for (int64_t g = 0; g < order; g += GROUP) {
                const int32_t size = static_cast<int32_t>(order - g < GROUP ? order - g : GROUP);
                const double nextTap0 = state[g + size];
                sums.coef = b + g + 1;
                if (g + size < order)
                    wave<VMAX, Output::lastSection | Output::filterSum>(
                        in, n, size, lambda, tap0, state + g + 1, block, 0, sums);
                else
                    group<Output::filterSum>(in, n, size, lambda, tap0, state + g + 1, nullptr,
                                             0, sums);
                in = block;
                tap0 = nextTap0;
                sums.sumIn = y + first;
            }
            state[0] = last;
        }
    }

    // allpassCorrelate for order >= 1, count >= 1. Past one group, block by block as run, each
    // group's sections correlating with the block's own samples. Neither this nor runFilter
    // sweeps: what their sweeps gain a sample is not worth their 16 wavefronts, which nearly
    // double this file's time to compile, and calls that big take the pipeline's threads anyway
    // (docs/performance.md, "The wavefront's choices").
    static void runCorrelate(const double* samples, int32_t order, double lambda, int32_t count,
                             double* state, double* r)
    {
        assert(order >= 1 && count >= 1);
        Sums sums;
        sums.x = samples;
        sums.acc = r + 1;
        sums.energy = r;
        if (order <= GROUP) {
            group<Output::correlation>(samples, count, order, lambda, state[0], state + 1,
                                       nullptr, 0, sums);
            state[0] = samples[count - 1];
            return;
        }
        alignas(64) double block[BLOCK];
        for (int64_t first = 0; first < count; first += BLOCK) {
            const int32_t n = static_cast<int32_t>(count - first < BLOCK ? count - first : BLOCK);
            const double* in = samples + first;
            double tap0 = state[0];
            sums.x = samples + first;
            sums.energy = r;
            for (int64_t g = 0; g < order; g += GROUP) {
                const int32_t size = static_cast<int32_t>(order - g < GROUP ? order - g : GROUP);
                const double nextTap0 = state[g + size];
                sums.acc = r + g + 1;
                if (g + size < order)
                    wave<VMAX, Output::lastSection | Output::correlation>(
                        in, n, size, lambda, tap0, state + g + 1, block, 0, sums);
                else
                    group<Output::correlation>(in, n, size, lambda, tap0, state + g + 1, nullptr,
                                               0, sums);
                in = block;
                tap0 = nextTap0;
                sums.energy = nullptr;
            }
            state[0] = samples[first + n - 1];
        }
    }

    // One block of a pipeline thread's stretch (AllpassStretch) of form Kind, as run does it
    // past one group: whole groups first, each feeding the next through out, then the rest.
    // Each form is a function of its own, so that the filter's and the correlation's can be
    // compiled in files of their own. Pre: as AllpassStretch says, s.form is Kind, and the
    // order is a multiple of W where feeds.
    template <AllpassForm Kind>
    static void stretchOf(const AllpassStretch& s)
    {
        assert(s.form == Kind && s.count >= 1 && s.order >= 1);
        assert(!s.feeds || s.order % W == 0);
        constexpr bool taps = Kind == AllpassForm::taps;
        // Where the last section's outputs go, where the stretch feeds the next one.
        double* const handOut = s.handOff != nullptr ? s.handOff : s.out;
        // A state-only stretch of more than a group sweeps on its schedule, as the
        // single-thread call does; one that feeds the next stretch only where a sweep's size
        // holds it exactly, since only the last lane of the last vector hands a block on.
        // Sweeping there pays in the pipeline as it does on one thread (docs/performance.md,
        // "The hand-off between threads").
        if constexpr (SWEEPS && Kind == AllpassForm::state) {
            const bool swept =
                sweeps(s.schedule, s.order) && (!s.feeds || sweepHoldsExactly(s.order));
            if (swept) {
                Sums sums;
                sums.stream = s.handOff != nullptr;
                sums.feeds = s.feeds;
                if (s.feeds)
                    sweep<Output::lastSection>(s.in, s.count, s.order, s.lambda, s.tap0,
                                               s.state, sums, handOut);
                else
                    sweep<Output::stateOnly>(s.in, s.count, s.order, s.lambda, s.tap0,
                                             s.state, Sums{});
                return;
            }
        }
        const double* in = s.in;
        double tap0 = s.tap0;
        for (int32_t g = 0; g < s.order; g += GROUP) {
            const int32_t size = s.order - g < GROUP ? s.order - g : GROUP;
            const bool end = g + size == s.order && !s.feeds;
            const bool hands = g + size == s.order && s.feeds;
            double* const out = hands ? handOut : s.out;
            // This group's last tap before the block, the next group's previous input.
            const double nextTap0 = s.state[g + size - 1];
            double* state = s.state + g;
            Sums sums;
            sums.stream = hands && s.handOff != nullptr;
            if constexpr (Kind == AllpassForm::state) {
                sums.feeds = !end;
                if (end)
                    group<Output::stateOnly>(in, s.count, size, s.lambda, tap0, state, nullptr,
                                             0, sums);
                else
                    group<Output::lastSection>(in, s.count, size, s.lambda, tap0, state, out, 0,
                                               sums);
            } else if constexpr (taps) {
                group<Output::everyTap>(in, s.count, size, s.lambda, tap0, state,
                                        s.taps + static_cast<std::size_t>(g) * s.stride,
                                        s.stride, sums);
            } else if constexpr (Kind == AllpassForm::filter) {
                sums.first = s.first;
                sums.coef = s.coef + g;
                sums.sumIn = g == 0 ? s.sumIn : s.sumOut;
                sums.sumOut = s.sumOut;
                if (end)
                    group<Output::filterSum>(in, s.count, size, s.lambda, tap0, state, nullptr,
                                             0, sums);
                else
                    group<Output::lastSection | Output::filterSum>(in, s.count, size, s.lambda,
                                                                   tap0, state, out, 0, sums);
            } else {
                sums.x = s.x;
                sums.acc = s.acc + g;
                sums.energy = g == 0 ? s.energy : nullptr;
                if (end)
                    group<Output::correlation>(in, s.count, size, s.lambda, tap0, state,
                                               nullptr, 0, sums);
                else
                    group<Output::lastSection | Output::correlation>(in, s.count, size,
                                                                     s.lambda, tap0, state, out,
                                                                     0, sums);
            }
            in = taps ? s.taps + static_cast<std::size_t>(g + size - 1) * s.stride : s.out;
            tap0 = nextTap0;
        }
    }

    // One block of a pipeline thread's stretch of any form: the state-only and the every-tap
    // forms here, the filter's and the correlation's through their parts.
    template <const AllpassFilterPart& F, const AllpassCorrelatePart& R>
    static void stretch(const AllpassStretch& s)
    {
        switch (s.form) {
        case AllpassForm::state:
            return stretchOf<AllpassForm::state>(s);
        case AllpassForm::taps:
            return stretchOf<AllpassForm::taps>(s);
        case AllpassForm::filter:
            return F.stretch(s);
        case AllpassForm::correlate:
            return R.stretch(s);
        }
    }

    // allpassFilterFrames for order >= 1, len >= 1, frames >= 1, len * frames fitting int32_t:
    // the channels back to back through one wavefront where they fit it, else one by one.
    static void runFilterFrames(const double* samples, int32_t order, double lambda,
                                int32_t len, int32_t frames, double* states, const double* b,
                                double* y)
    {
        assert(order >= 1 && len >= 1 && frames >= 1);
        Sums sums;
        sums.first = b[0];
        sums.coef = b + 1;
        sums.sumOut = y;
        if (order <= GROUP &&
            framesGroup<Output::filterSum>(samples, len, frames, order, lambda, states, sums))
            return;
        const std::size_t lags = static_cast<std::size_t>(order) + 1;
        for (int32_t f = 0; f < frames; ++f) {
            const std::size_t at = static_cast<std::size_t>(f) * static_cast<std::size_t>(len);
            runFilter(samples + at, order, lambda, len, states + f * lags, b, y + at);
        }
    }

    // allpassCorrelateFrames for order >= 1, len >= 1, frames >= 1, len * frames fitting
    // int32_t: the frames back to back through one wavefront where they fit it, else one by one.
    static void runCorrelateFrames(const double* samples, int32_t order, double lambda,
                                   int32_t len, int32_t frames, double* states, double* r)
    {
        assert(order >= 1 && len >= 1 && frames >= 1);
        Sums sums;
        sums.x = samples;
        sums.acc = r;
        if (order <= GROUP &&
            framesGroup<Output::correlation>(samples, len, frames, order, lambda, states, sums))
            return;
        const std::size_t lags = static_cast<std::size_t>(order) + 1;
        for (int32_t f = 0; f < frames; ++f)
            runCorrelate(samples + static_cast<std::size_t>(f) * static_cast<std::size_t>(len),
                         order, lambda, len, states + f * lags, r + f * lags);
    }

private:
    // Whether a cascade runs as a sweep: where its schedule says so, it is longer than a group
    // and a sweep holds every section.
    static bool sweeps(AllpassSchedule schedule, int32_t order)
    {
        return schedule == AllpassSchedule::sweep && order > GROUP && order <= SWEEP_MAX;
    }

    // Whether a sweep's size holds exactly `order` sections.
    static constexpr bool sweepHoldsExactly(int32_t order)
    {
        for (int v : SWEEP_VECTORS)
            if (order == W * v)
                return true;
        return false;
    }

    // The sweep for GROUP < order <= SWEEP_MAX: Wavefront::run for Out, in the smallest size
    // from SWEEP_VECTORS[I] on that holds the sections (exactly, for Output::lastSection).
    template <Output Out, int I = 0>
    static void sweep(const double* in, int32_t count, int32_t order, double lambda, double tap0,
                      double* state, const Sums& sums, double* out = nullptr)
    {
        constexpr int V = SWEEP_VECTORS[I];
        if constexpr (I + 1 < SWEEP_SIZES) {
            if (order > W * V)
                return sweep<Out, I + 1>(in, count, order, lambda, tap0, state, sums, out);
        }
        wave<V, Out>(in, count, order, lambda, tap0, state, out, 0, sums);
    }

    // The narrowest wavefront that holds `order` sections.
    template <Output Out, int V = 1>
    static void group(const double* in, int32_t count, int32_t order, double lambda, double tap0,
                      double* state, double* out, std::size_t stride, const Sums& sums)
    {
        if constexpr (V < VMAX) {
            if (order > W * V)
                return group<Out, V + 1>(in, count, order, lambda, tap0, state, out, stride,
                                         sums);
        }
        wave<V, Out>(in, count, order, lambda, tap0, state, out, stride, sums);
    }

    // Wavefront::run for Out on V vectors, where Output::lastSection alone is the state-only
    // wavefront with Sums::feeds, which the caller sets. The sums are not copied here: on
    // 32-bit Windows a copy goes through 32-byte registers kept on a stack that GCC then does
    // not realign, which win32's stack check cannot tell from a spill.
    template <int V, Output Out>
    static void wave(const double* in, int32_t count, int32_t order, double lambda, double tap0,
                     double* state, double* out, std::size_t stride, const Sums& sums)
    {
        constexpr bool feeding = Out == Output::lastSection;
        assert(sums.feeds == feeding);
        Wavefront<Isa, V, feeding ? Output::stateOnly : Out>::run(in, count, order, lambda, tap0,
                                                                  state, out, stride, sums);
    }

    // Wavefront::runFrames on the narrowest wavefront that holds `order` sections, where the
    // frames are long enough for it; false, having done nothing, where they are not.
    template <Output Out, int V = 1>
    static bool framesGroup(const double* in, int32_t len, int32_t frames, int32_t order,
                            double lambda, double* states, const Sums& sums)
    {
        if constexpr (V < VMAX) {
            if (order > W * V)
                return framesGroup<Out, V + 1>(in, len, frames, order, lambda, states, sums);
        }
        using F = Wavefront<Isa, V, Out>;
        if (len < F::framesMinLength(order))
            return false;
        F::runFrames(in, len, frames, order, lambda, states, sums);
        return true;
    }
};

// An instruction set's filter: its wavefront, in groups of up to VMAX vectors (as
// wavefrontKernel's, which takes it).
template <class Isa, int VMAX = 16, bool SWEEPS = true>
constexpr AllpassFilterPart wavefrontFilterPart()
{
    using C = Cascade<Isa, VMAX, SWEEPS>;
    return {C::runFilter, C::runFilterFrames,
            C::template stretchOf<AllpassForm::filter>};
}

// An instruction set's correlation, as wavefrontFilterPart.
template <class Isa, int VMAX = 16, bool SWEEPS = true>
constexpr AllpassCorrelatePart wavefrontCorrelatePart()
{
    using C = Cascade<Isa, VMAX, SWEEPS>;
    return {C::runCorrelate, C::runCorrelateFrames,
            C::template stretchOf<AllpassForm::correlate>};
}

// The kernel of an instruction set: its wavefront, in groups of up to VMAX vectors, with
// sweeps past them where SWEEPS; the filter and the correlation those of F and R, made by
// wavefrontFilterPart and wavefrontCorrelatePart with the same Isa, VMAX and SWEEPS.
template <class Isa, const AllpassFilterPart& F, const AllpassCorrelatePart& R, int VMAX = 16,
          bool SWEEPS = true>
AllpassKernel wavefrontKernel()
{
    using C = Cascade<Isa, VMAX, SWEEPS>;
    AllpassKernel kernel{};
    kernel.cascade = C::run;
    kernel.cascadeTaps = C::runTaps;
    kernel.filter = F.filter;
    kernel.correlate = R.correlate;
    kernel.filterFrames = F.frames;
    kernel.correlateFrames = R.frames;
    kernel.stretch = C::template stretch<F, R>;
    kernel.lanes = Isa::W;
    kernel.group = C::GROUP;
    return kernel;
}

}  // namespace

#endif
