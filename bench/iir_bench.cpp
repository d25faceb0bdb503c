// The pole-zero filter's speed: iirFilterFrames as dispatched against its plain loop, the
// one-channel loop and each vector path forced, beside the floor of one channel's dependent
// chain and the floor of writing y once, on one channel and on four, all measured in the same
// run. Beside them a prototype that is not shipped: the matrix form of the same filter, which
// has no chain over the sections and gives other bits. Prints Google Benchmark's lines, then a
// table of ns per channel-sample and the ratios.
// Usage: iir_bench [--quick] [--reps N] [Google Benchmark flags]
#include "allpass_paths.h"
#include "bench_common.h"
#include "tolvane/iir.h"

#include <benchmark/benchmark.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define IIR_BENCH_AVX2 1
#else
#define IIR_BENCH_AVX2 0
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const double LAMBDA = 0.7;

// A stable filter of the given order, the same for every row: A(D) the product of order / 2
// conjugate pairs of roots (and one real one where the order is odd) of radius 0.3 to 0.9 in
// 1 / D, so A(D) has no zero with |D| <= 1, and D maps |z| >= 1 onto |D| <= 1; B random.
struct Coefficients {
    std::vector<double> b, a;
    IirFilter filter() const
    {
        IirFilter f{b.data(), static_cast<int32_t>(b.size()) - 1, a.data(),
                    static_cast<int32_t>(a.size()) - 1, LAMBDA, 0.0};
        f.gain = iirLoopGain(f.a, f.na, f.lambda);
        return f;
    }
};

Coefficients stableFilter(int order)
{
    std::mt19937_64 rng(static_cast<unsigned>(order) + 7);
    std::uniform_real_distribution<double> radius(0.3, 0.9), angle(0.1, 3.0);
    std::vector<double> a = {1.0};
    auto times = [&a](const std::vector<double>& factor) {
        std::vector<double> out(a.size() + factor.size() - 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < factor.size(); ++j)
                out[i + j] += a[i] * factor[j];
        a = out;
    };
    for (int k = 0; k + 1 < order; k += 2) {
        const double r = radius(rng), th = angle(rng);
        times({1.0, -2.0 * r * std::cos(th), r * r});
    }
    if (order % 2 == 1)
        times({1.0, -radius(rng)});
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> b(static_cast<std::size_t>(order) + 1);
    for (double& v : b)
        v = normal(rng);
    return {b, a};
}

// ---------------------------------------------------------------------------------------------
// PROTOTYPE, benchmark only, not shipped: the matrix form of the pole-zero filter.
//
// s(n), the taps the cascade would reach from the taps before sample n with w = 0, is M t(n-1),
// M the (N + 1) x (N + 1) lower-triangular matrix of the zero-input cascade step, and the step
// with w alone adds g w, g_k = (-lambda)^k. With c_k = a_k / gain (c_0 = 0):
//   w(n) = x(n) / gain - c . s(n),   t(n) = g w(n) + s(n),   y(n) = (b . g) w(n) + b . s(n),
//   s(n + 1) = M t(n) = (M g) w(n) + M s(n).
// M s(n), c . s(n) and b . s(n) need only s(n), so no chain runs over the sections: a sample's
// chain is a dot product, a subtraction for w and a multiply-add into s(n + 1), against which
// the work grows as (N + 1)(N + 2) / 2 multiply-adds a sample, where the cascade does 5
// multiplies and 5 additions a section. Its sums run in another order than the cascade's, so
// it gives other bits: main holds it to the plain loop to a relative 1e-9 before timing it.
//
// s_0 = 0 always (row 0 of M is zero), so M s(n) takes columns 1..N. The AVX2 version runs
// across rows, s as V vectors of 4 rows (the rows past N zero), one instantiation per V so that
// its loops unroll and its sums stay in registers: column j is one broadcast of s_j(n) times
// the column's vectors from row j down, over passes of at most 6 vectors, each with two sums
// (odd and even columns) so that none waits on more than half of the columns. s(n) and
// s(n + 1) take turns in two buffers, from which the broadcasts load. Multiplies and additions
// apart: no fused multiply-add.
#if defined(__clang__)
#define IIR_BENCH_UNROLL _Pragma("unroll")
#else
#define IIR_BENCH_UNROLL _Pragma("GCC unroll 64")
#endif

struct MatrixForm {
    static constexpr int maxVectors = 9;  // AVX2 up to order 35, plain loops beyond
    int order = 0;
    int vectors = 0;                 // V = ceil((N + 1) / 4)
    double gain = 1.0, bg = 0.0;     // bg = b . g
    std::vector<double> c, b, mg;    // 4 V each: c, b and M g by row
    std::vector<double> full;        // M by row, (N + 1)^2
    std::vector<double> packed;      // column j (0 .. 4V - 1), vector r: M's 4 rows 4r .. 4r + 3

    explicit MatrixForm(const IirFilter& f)
    {
        order = iirOrder(f);
        const int rows = order + 1;
        vectors = (rows + 3) / 4;
        const std::size_t padded = static_cast<std::size_t>(vectors) * 4;
        gain = f.gain;
        auto at = [rows](int k, int i) {
            return static_cast<std::size_t>(k) * static_cast<std::size_t>(rows) +
                   static_cast<std::size_t>(i);
        };
        // M column by column: the zero-input step from the unit taps e_i, as the cascade runs.
        full.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rows), 0.0);
        for (int i = 0; i < rows; ++i) {
            std::vector<double> t(static_cast<std::size_t>(rows), 0.0);
            t[static_cast<std::size_t>(i)] = 1.0;
            double u = 0.0;
            for (int k = 1; k <= order; ++k) {
                u = ((LAMBDA * t[static_cast<std::size_t>(k)]) + t[static_cast<std::size_t>(k - 1)]) -
                    (LAMBDA * u);
                full[at(k, i)] = u;
            }
        }
        std::vector<double> g(static_cast<std::size_t>(rows), 1.0);
        for (std::size_t k = 1; k < g.size(); ++k)
            g[k] = g[k - 1] * -LAMBDA;
        c.assign(padded, 0.0);
        b.assign(padded, 0.0);
        mg.assign(padded, 0.0);
        for (int k = 1; k <= f.na; ++k)
            c[static_cast<std::size_t>(k)] = f.a[k] / f.gain;
        for (int k = 0; k <= f.nb; ++k) {
            b[static_cast<std::size_t>(k)] = f.b[k];
            bg += f.b[k] * g[static_cast<std::size_t>(k)];
        }
        for (int k = 0; k < rows; ++k)
            for (int i = 0; i < rows; ++i)
                mg[static_cast<std::size_t>(k)] += full[at(k, i)] * g[static_cast<std::size_t>(i)];
        packed.assign(padded * padded, 0.0);
        for (int j = 1; j <= order; ++j)
            for (int k = j; k <= order; ++k)
                packed[static_cast<std::size_t>(j) * padded + static_cast<std::size_t>(k)] =
                    full[at(k, j)];
    }

    // The taps after the last sample, t = g w + s.
    void finalTaps(double w, const double* s, double* taps) const
    {
        double g = 1.0;
        for (int k = 0; k <= order; ++k) {
            taps[k] = g * w + s[k];
            g = g * -LAMBDA;
        }
    }

    // Plain loops, for CPUs without AVX2 and orders past maxVectors.
    void runPlain(const double* x, std::size_t len, double* y, double* taps) const
    {
        const std::size_t rows = static_cast<std::size_t>(order) + 1;
        std::vector<double> s(rows, 0.0), next(rows);
        double w = 0.0;
        for (std::size_t n = 0; n < len; ++n) {
            double cs = 0.0, bs = 0.0;
            for (std::size_t k = 1; k < rows; ++k) {
                cs += c[k] * s[k];
                bs += b[k] * s[k];
            }
            w = x[n] / gain - cs;
            y[n] = bg * w + bs;
            for (std::size_t k = 0; k < rows; ++k) {
                double sum = mg[k] * w;
                for (std::size_t i = 1; i <= k; ++i)
                    sum += full[k * rows + i] * s[i];
                next[k] = sum;
            }
            if (n + 1 == len)
                finalTaps(w, s.data(), taps);
            s.swap(next);
        }
    }

#if IIR_BENCH_AVX2
    template <int V>
    __attribute__((target("avx2"))) void runAvx2(const double* x, std::size_t len, double* y,
                                                 double* taps) const
    {
        constexpr int P = V <= 6 ? V : (V + 1) / 2;  // vectors a pass
        // Local copies, which no store to y can alias.
        alignas(32) double m[4 * V][V][4];
        alignas(32) double cl[V][4], bl[V][4], ml[V][4];
        std::memcpy(m, packed.data(), sizeof m);
        std::memcpy(cl, c.data(), sizeof cl);
        std::memcpy(bl, b.data(), sizeof bl);
        std::memcpy(ml, mg.data(), sizeof ml);
        alignas(64) double buf[2][4 * V] = {};
        double* cur = buf[0];
        double* nxt = buf[1];
        const int last = order;
        double w = 0.0;
        for (std::size_t n = 0; n < len; ++n) {
            __m256d cs[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
            __m256d bs[2] = {cs[0], cs[0]};
            IIR_BENCH_UNROLL
            for (int r = 0; r < V; ++r) {
                const __m256d sv = _mm256_load_pd(cur + 4 * r);
                cs[r % 2] = _mm256_add_pd(cs[r % 2], _mm256_mul_pd(_mm256_load_pd(cl[r]), sv));
                bs[r % 2] = _mm256_add_pd(bs[r % 2], _mm256_mul_pd(_mm256_load_pd(bl[r]), sv));
            }
            const __m256d c4 = _mm256_add_pd(cs[0], cs[1]);
            const __m256d b4 = _mm256_add_pd(bs[0], bs[1]);
            const __m128d c2 =
                _mm_add_pd(_mm256_castpd256_pd128(c4), _mm256_extractf128_pd(c4, 1));
            const __m128d b2 =
                _mm_add_pd(_mm256_castpd256_pd128(b4), _mm256_extractf128_pd(b4, 1));
            w = x[n] / gain - _mm_cvtsd_f64(_mm_add_sd(c2, _mm_unpackhi_pd(c2, c2)));
            y[n] = bg * w + _mm_cvtsd_f64(_mm_add_sd(b2, _mm_unpackhi_pd(b2, b2)));
            const __m256d wv = _mm256_set1_pd(w);
            IIR_BENCH_UNROLL
            for (int r0 = 0; r0 < V; r0 += P) {
                __m256d odd[P], even[P];
                IIR_BENCH_UNROLL
                for (int r = 0; r < P; ++r)
                    odd[r] = even[r] = _mm256_setzero_pd();
                IIR_BENCH_UNROLL
                for (int j = 1; j < 4 * V; ++j) {
                    if (j > last || j >= 4 * (r0 + P))
                        break;
                    const __m256d sj = _mm256_broadcast_sd(cur + j);
                    IIR_BENCH_UNROLL
                    for (int r = 0; r < P; ++r) {
                        if (r0 + r >= V || 4 * (r0 + r) + 3 < j)
                            continue;
                        const __m256d p = _mm256_mul_pd(_mm256_load_pd(m[j][r0 + r]), sj);
                        if (j % 2 == 1)
                            odd[r] = _mm256_add_pd(odd[r], p);
                        else
                            even[r] = _mm256_add_pd(even[r], p);
                    }
                }
                IIR_BENCH_UNROLL
                for (int r = 0; r < P; ++r)
                    if (r0 + r < V)
                        _mm256_store_pd(nxt + 4 * (r0 + r),
                                        _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(ml[r0 + r]), wv),
                                                      _mm256_add_pd(odd[r], even[r])));
            }
            if (n + 1 == len)
                finalTaps(w, cur, taps);
            std::swap(cur, nxt);
        }
    }
#endif

    static bool avx2()
    {
#if IIR_BENCH_AVX2
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }

    // One channel from rest: y, and the taps after the last sample.
    void run(const double* x, std::size_t len, double* y, double* taps) const
    {
#if IIR_BENCH_AVX2
        if (avx2()) {
            switch (vectors) {
            case 1: return runAvx2<1>(x, len, y, taps);
            case 2: return runAvx2<2>(x, len, y, taps);
            case 3: return runAvx2<3>(x, len, y, taps);
            case 4: return runAvx2<4>(x, len, y, taps);
            case 5: return runAvx2<5>(x, len, y, taps);
            case 6: return runAvx2<6>(x, len, y, taps);
            case 7: return runAvx2<7>(x, len, y, taps);
            case 8: return runAvx2<8>(x, len, y, taps);
            case 9: return runAvx2<9>(x, len, y, taps);
            default: break;
            }
        }
#endif
        runPlain(x, len, y, taps);
    }
};
// ---------------------------------------------------------------------------------------------

// Which function a row times.
enum class Row { plain, dispatch, scalar, path, matrix };

// The filter of `order` over `channels` channels of len samples each, from rest every
// iteration.
void filterRow(benchmark::State& st, Row row, AllpassPath path, int order, std::size_t channels,
               std::size_t len)
{
    const Coefficients co = stableFilter(order);
    const IirFilter f = co.filter();
    const std::size_t total = len * channels;
    const std::vector<double> x = signal(total, 1);
    std::vector<double> y(total, 1.0);
    std::vector<double> states((static_cast<std::size_t>(order) + 1) * channels, 0.0);
    std::vector<double> work(iirWorkSize(order));
    const MatrixForm matrix(f);
    for (auto _ : st) {
        std::fill(states.begin(), states.end(), 0.0);
        switch (row) {
        case Row::plain:
            iirPlainFrames(f, x.data(), len, channels, states.data(), y.data(), work.data());
            break;
        case Row::dispatch:
            iirFilterFrames(f, x.data(), len, channels, states.data(), y.data(), work.data());
            break;
        case Row::scalar:
            iirScalarFrames(f, x.data(), len, channels, states.data(), y.data(), work.data());
            break;
        case Row::path:
            allpassPathInfo(path).iirFrames(f, x.data(), len, channels, states.data(), y.data(),
                                            work.data());
            break;
        case Row::matrix:
            matrix.run(x.data(), len, y.data(), states.data());
            break;
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(states.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(total));
}

// The floor of one channel: the chain no order of work shortens. Each sample's w passes through
// every section, t = n_k - lambda * u, a multiply and a subtraction each waiting for the one
// before; then the feedback's tail to the next sample's w: the last section's part of the past
// (a multiply and an addition), its q (a subtraction), and w's last term (a multiply and a
// subtraction). The other operands are loaded, off the chain.
void floorChain(benchmark::State& st, int order, std::size_t len)
{
    const std::vector<double> x = signal(len, 1);
    std::vector<double> nk(static_cast<std::size_t>(order) + 1);
    for (std::size_t k = 0; k < nk.size(); ++k)
        nk[k] = 0.01 * static_cast<double>(k);
    const double off = 0.25;
    const double c = 0.125;
    double w = 0.0;
    for (auto _ : st) {
        for (std::size_t i = 0; i < len; ++i) {
            double u = w;
            for (int k = 1; k <= order; ++k)
                u = nk[static_cast<std::size_t>(k)] - LAMBDA * u;
            const double p = (LAMBDA * u) + nk[0];
            const double q = p - off;
            w = x[i] - c * q;
        }
        benchmark::DoNotOptimize(w);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(len));
}

// The floor of the output: each sample read and its y written once, x[i] - v with v = 0 a
// value the compiler cannot see, so the loop stays a loop of vector loads and stores.
void writeY(benchmark::State& st, std::size_t total)
{
    const std::vector<double> x = signal(total, 1);
    std::vector<double> y(total, 1.0);
    double v = 0.0;
    benchmark::DoNotOptimize(v);
    for (auto _ : st) {
        for (std::size_t i = 0; i < total; ++i)
            y[i] = x[i] - v;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(total));
}

std::string key(const std::string& what, int order, std::size_t channels, std::size_t len)
{
    return what + "/" + std::to_string(order) + "/" + std::to_string(channels) + "/" +
           std::to_string(len * channels);
}

// The prototype against the plain loop on the same samples: the largest difference relative to
// the largest |y|, for y and for the final taps.
double matrixError(int order, std::size_t len)
{
    const Coefficients co = stableFilter(order);
    const IirFilter f = co.filter();
    const std::vector<double> x = signal(len, 1);
    std::vector<double> y0(len), y1(len), t0(static_cast<std::size_t>(order) + 1, 0.0),
        t1(t0.size(), 0.0), work(iirWorkSize(order));
    iirPlainFrames(f, x.data(), len, 1, t0.data(), y0.data(), work.data());
    MatrixForm(f).run(x.data(), len, y1.data(), t1.data());
    double peak = 0.0, diff = 0.0, tpeak = 0.0, tdiff = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        peak = std::max(peak, std::fabs(y0[i]));
        diff = std::max(diff, std::fabs(y0[i] - y1[i]));
    }
    for (std::size_t k = 0; k < t0.size(); ++k) {
        tpeak = std::max(tpeak, std::fabs(t0[k]));
        tdiff = std::max(tdiff, std::fabs(t0[k] - t1[k]));
    }
    return std::max(diff / peak, tdiff / tpeak);
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int reps = 5;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[k], "--reps") == 0 && k + 1 < argc)
            reps = std::atoi(argv[++k]);
        else
            args.push_back(argv[k]);
    }
    const std::vector<int> orders = {8, 20, 32};
    const std::vector<std::size_t> channelCounts = {1, 4};
    const std::size_t len = quick ? std::size_t{1} << 14 : std::size_t{1} << 18;
    if (quick)
        reps = std::min(reps, 2);

    // The prototype is timed only where it computes the filter.
    bool matrixOk = true;
    for (int order : orders) {
        const double e = matrixError(order, len);
        std::printf("matrix form against the plain loop, order %d: max relative difference %.2e\n",
                    order, e);
        if (!(e <= 1e-9)) {
            matrixOk = false;
            std::printf("  beyond 1e-9: the prototype's rows are left out\n");
        }
    }

    static std::vector<AllpassPath> vectorPaths;
    for (const AllpassPathInfo& p : allpassPaths())
        if (p.available && p.path != AllpassPath::plain)
            vectorPaths.push_back(p.path);
    // The fewest groups of lanes four channels take on this CPU: one chain carries that many
    // channels, so the floor per channel is the one-channel floor times groups / 4.
    int widest = 1;
    for (AllpassPath p : vectorPaths)
        widest = std::max(widest, static_cast<int>(allpassPathInfo(p).lanes));

    auto repeat = [reps](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kNanosecond);
        if (reps > 1)
            b->Repetitions(reps)->ComputeStatistics("best", best)->ReportAggregatesOnly(true);
    };
    // Each order's rows next to one another, so that a ratio compares runs under the same load.
    for (int order : orders)
        for (std::size_t ch : channelCounts) {
            if (ch == 1)
                repeat(benchmark::RegisterBenchmark(key("floor", order, ch, len).c_str(),
                                                    floorChain, order, len));
            repeat(benchmark::RegisterBenchmark(key("write", order, ch, len).c_str(), writeY,
                                                len * ch));
            repeat(benchmark::RegisterBenchmark(key("plain", order, ch, len).c_str(), filterRow,
                                                Row::plain, AllpassPath::plain, order, ch, len));
            repeat(benchmark::RegisterBenchmark(key("dispatch", order, ch, len).c_str(),
                                                filterRow, Row::dispatch, AllpassPath::plain,
                                                order, ch, len));
            repeat(benchmark::RegisterBenchmark(key("scalar", order, ch, len).c_str(), filterRow,
                                                Row::scalar, AllpassPath::plain, order, ch, len));
            for (AllpassPath p : vectorPaths)
                repeat(benchmark::RegisterBenchmark(
                    key(allpassPathInfo(p).name, order, ch, len).c_str(), filterRow, Row::path,
                    p, order, ch, len));
            if (ch == 1 && matrixOk)
                repeat(benchmark::RegisterBenchmark(key("matrix", order, ch, len).c_str(),
                                                    filterRow, Row::matrix, AllpassPath::plain,
                                                    order, ch, len));
        }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto& ns = collector.nsPerSample;
    std::printf("\ntolvane_iir's kernel, ns per channel-sample (%zu samples a channel, lambda %.2f, "
                "na = nb = order, best of %d); the matrix form is a prototype (%s), not shipped, "
                "and gives other bits\n",
                len, LAMBDA, reps, MatrixForm::avx2() ? "AVX2" : "plain loops");
    std::printf("floor: one channel's chain (for four channels, times %d group(s) of %d lanes "
                "over 4); write: y written once\n",
                (4 + widest - 1) / widest, widest);
    std::printf("%5s %3s %8s %7s %8s %8s %8s", "order", "ch", "floor", "write", "plain",
                "dispatch", "scalar");
    for (AllpassPath p : vectorPaths)
        std::printf(" %8s", allpassPathInfo(p).name);
    std::printf(" %8s %11s %11s %13s\n", "matrix", "plain/disp", "floor/disp", "plain1/disp");
    for (int order : orders)
        for (std::size_t ch : channelCounts) {
            const double groups = static_cast<double>((ch + widest - 1) / widest);
            const double fl = ns[key("floor", order, 1, len)] * groups / static_cast<double>(ch);
            const double di = ns[key("dispatch", order, ch, len)];
            const double pl = ns[key("plain", order, ch, len)];
            const double pl1 = ns[key("plain", order, 1, len)];
            std::printf("%5d %3zu %8.3f %7.3f %8.3f %8.3f %8.3f", order, ch, fl,
                        ns[key("write", order, ch, len)], pl, di, ns[key("scalar", order, ch, len)]);
            for (AllpassPath p : vectorPaths)
                std::printf(" %8.3f", ns[key(allpassPathInfo(p).name, order, ch, len)]);
            if (ch == 1 && matrixOk)
                std::printf(" %8.3f", ns[key("matrix", order, ch, len)]);
            else
                std::printf(" %8s", "-");
            std::printf(" %10.2fx %10.2fx", ratio(pl, di), ratio(fl, di));
            if (ch > 1)
                std::printf(" %12.2fx\n", ratio(pl1, di));
            else
                std::printf(" %13s\n", "-");
        }
    if (matrixOk) {
        std::printf("\nmatrix form (prototype) against the dispatcher, one channel:");
        for (int order : orders)
            std::printf("  order %d %.2fx", order,
                        ratio(ns[key("dispatch", order, 1, len)], ns[key("matrix", order, 1, len)]));
        std::printf(" (dispatch/matrix)\n");
    }
    return 0;
}
