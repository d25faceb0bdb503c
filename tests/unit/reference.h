// The straightforward cascade, written apart from the kernel as the tests' yardstick.
// Every product and sum goes through a volatile so that no compiler can fuse or widen it,
// whatever flags the rest of the build uses.
#ifndef TOLVANE_TEST_REFERENCE_H
#define TOLVANE_TEST_REFERENCE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ref {

inline double rounded(double x)
{
    volatile double r = x;
    return r;
}

// state[k] <- value at tap k after the samples, section by section, one rounding per operation.
inline void cascade(const std::vector<double>& samples, int order, double lambda,
                    std::vector<double>& state)
{
    for (double x : samples) {
        double a = x;
        for (int j = 0; j < order; ++j) {
            const double p1 = rounded(lambda * state[j + 1]);
            const double s = rounded(p1 + state[j]);
            const double p2 = rounded(lambda * a);
            const double t = rounded(s - p2);
            state[j] = a;
            a = t;
        }
        if (order >= 0)
            state[order] = a;
    }
}

// Every tap after every sample, column-major: taps[k * samples.size() + i] is the value at
// tap k after samples[i]; state is carried as in cascade.
inline std::vector<double> cascadeTaps(const std::vector<double>& samples, int order,
                                       double lambda, std::vector<double>& state)
{
    const std::size_t n = samples.size();
    std::vector<double> taps(order >= 0 ? n * static_cast<std::size_t>(order + 1) : 0);
    for (std::size_t i = 0; i < n; ++i) {
        cascade({samples[i]}, order, lambda, state);
        for (int k = 0; k <= order; ++k)
            taps[static_cast<std::size_t>(k) * n + i] = state[static_cast<std::size_t>(k)];
    }
    return taps;
}

// The warped FIR filter over one channel: y[i] = b[0]*tap0(i) + ... + b[order]*tap_order(i),
// k ascending from the first product; state carried as in cascade. Zeros for an empty b.
inline std::vector<double> filter(const std::vector<double>& b, double lambda,
                                  const std::vector<double>& samples, std::vector<double>& state)
{
    const int order = static_cast<int>(b.size()) - 1;
    const std::size_t n = samples.size();
    const std::vector<double> taps = cascadeTaps(samples, order, lambda, state);
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i < n && order >= 0; ++i) {
        double sum = rounded(b[0] * taps[i]);
        for (int k = 1; k <= order; ++k)
            sum = rounded(sum + rounded(b[static_cast<std::size_t>(k)] * taps[static_cast<std::size_t>(k) * n + i]));
        y[i] = sum;
    }
    return y;
}

// What w(n) weighs in A(D): G = a[0] + a[1]*g1 + a[2]*g2 + ..., k ascending, with g1 = -lambda
// and g_k = g_(k-1) * -lambda. Pre: a is not empty.
inline double iirGain(const std::vector<double>& a, double lambda)
{
    double gain = a[0], g = 1.0;
    for (std::size_t k = 1; k < a.size(); ++k) {
        g = rounded(g * -lambda);
        gain = rounded(gain + rounded(a[k] * g));
    }
    return gain;
}

// The warped pole-zero filter B(D) / A(D) over one channel. Per sample, t the taps before it:
// q_k, the taps the cascade would reach from w = 0 (q1 = lambda*t1 + t0, q_k = (lambda*t_k +
// t_(k-1)) - lambda*q_(k-1)); w = x / G - c1*q1 - c2*q2 - ..., c_k = a[k] / G, left to right;
// the cascade advanced with w; y = b[0]*w + b[1]*t1 + ... over the new taps, k ascending, or 0
// for an empty b. state holds max(b.size(), a.size()) taps, tap 0 w, carried as in cascade.
// Pre: a is not empty and G is not 0.
inline std::vector<double> iir(const std::vector<double>& b, const std::vector<double>& a,
                               double lambda, const std::vector<double>& samples,
                               std::vector<double>& state)
{
    const int order = static_cast<int>(b.size() > a.size() ? b.size() : a.size()) - 1;
    const double gain = iirGain(a, lambda);
    std::vector<double> c(a.size()), q(a.size());
    for (std::size_t k = 1; k < a.size(); ++k)
        c[k] = rounded(a[k] / gain);
    std::vector<double> y;
    for (double x : samples) {
        double w = rounded(x / gain);
        for (std::size_t k = 1; k < a.size(); ++k) {
            const double reached = rounded(rounded(lambda * state[k]) + state[k - 1]);
            q[k] = k == 1 ? reached : rounded(reached - rounded(lambda * q[k - 1]));
            w = rounded(w - rounded(c[k] * q[k]));
        }
        cascade({w}, order, lambda, state);
        double sum = 0.0;
        for (std::size_t k = 0; k < b.size(); ++k)
            sum = k == 0 ? rounded(b[0] * state[0]) : rounded(sum + rounded(b[k] * state[k]));
        y.push_back(sum);
    }
    return y;
}

// The warped autocorrelation of one frame from rest: r[k] = x[0]*tap_k(0) + x[1]*tap_k(1) + ...,
// in sample order from the first product; zeros for an empty frame.
inline std::vector<double> acorr(const std::vector<double>& x, int order, double lambda)
{
    std::vector<double> state(static_cast<std::size_t>(order + 1), 0.0);
    const std::vector<double> taps = cascadeTaps(x, order, lambda, state);
    const std::size_t n = x.size();
    std::vector<double> r(static_cast<std::size_t>(order + 1), 0.0);
    for (int k = 0; k <= order && n > 0; ++k) {
        const double* tap = taps.data() + static_cast<std::size_t>(k) * n;
        double sum = rounded(x[0] * tap[0]);
        for (std::size_t i = 1; i < n; ++i)
            sum = rounded(sum + rounded(x[i] * tap[i]));
        r[static_cast<std::size_t>(k)] = sum;
    }
    return r;
}

// Warped linear prediction of one frame: a[0..order] and the final error g.
struct Predictor {
    std::vector<double> a;
    double g;
};

// From the frame's sums r = acorr(x) / N, each quotient rounded once (a frame of no samples has
// r = 0), the Levinson-Durbin recursion as tolvane_lpc's help writes it: e = r[0], a = [1, 0,
// ..., 0]; step i takes acc = r[i] + a[1]*r[i-1] + ... + a[i-1]*r[1] left to right, kappa =
// -(acc / e) and next = e * (1 - kappa*kappa); unless next <= 0, which ends the recursion with
// the step not taken, a[j] <- a[j] + kappa*a[i-j] from a copy of the old a, a[i] = kappa and
// e = next. r[0] <= 0 (silent) takes no step; g is the last e.
inline Predictor lpc(const std::vector<double>& x, int order, double lambda)
{
    std::vector<double> r = acorr(x, order, lambda);
    if (!x.empty())
        for (double& v : r)
            v = rounded(v / static_cast<double>(x.size()));
    Predictor p{std::vector<double>(static_cast<std::size_t>(order + 1), 0.0), r[0]};
    std::vector<double>& a = p.a;
    a[0] = 1.0;
    if (r[0] <= 0.0)
        return p;
    for (std::size_t i = 1; i < a.size(); ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j)
            acc = rounded(acc + rounded(a[j] * r[i - j]));
        const double kappa = -rounded(acc / p.g);
        const double next = rounded(p.g * rounded(1.0 - rounded(kappa * kappa)));
        if (next <= 0.0)
            break;
        const std::vector<double> old = a;
        for (std::size_t j = 1; j < i; ++j)
            a[j] = rounded(old[j] + rounded(kappa * old[i - j]));
        a[i] = kappa;
        p.g = next;
    }
    return p;
}

// The correlation carried on from any state and any sums: r[k] <- r[k] + samples[i] * tap_k(i)
// for i ascending, state carried as in cascade. From rest with r at -0.0 it is acorr.
inline void correlate(const std::vector<double>& samples, int order, double lambda,
                      std::vector<double>& state, std::vector<double>& r)
{
    const std::vector<double> taps = cascadeTaps(samples, order, lambda, state);
    const std::size_t n = samples.size();
    for (int k = 0; k <= order; ++k)
        for (std::size_t i = 0; i < n; ++i)
            r[static_cast<std::size_t>(k)] =
                rounded(r[static_cast<std::size_t>(k)] +
                        rounded(samples[i] * taps[static_cast<std::size_t>(k) * n + i]));
}

inline uint64_t bits(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double fromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Empty when equal; otherwise where and how they differ. Bit for bit, except that any NaN
// matches any NaN when nanPayloads is false (two NaNs meeting in arithmetic may leave either).
inline std::string compare(const std::vector<double>& got, const std::vector<double>& want,
                           bool nanPayloads = true)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        const bool bothNaN = got[k] != got[k] && want[k] != want[k];
        if (bits(got[k]) == bits(want[k]) || (bothNaN && !nanPayloads))
            continue;
        char text[160];
        std::snprintf(text, sizeof text, "element %zu: got %.17g (0x%016llx), want %.17g (0x%016llx)",
                      k, got[k], static_cast<unsigned long long>(bits(got[k])), want[k],
                      static_cast<unsigned long long>(bits(want[k])));
        return text;
    }
    return "";
}

// Sets TOLVANE_THREADS, which the gateways read at each call; null removes it. On Windows the
// host and the modules share msvcrt.dll, and with it one environment, where "NAME=" removes
// the variable, so an empty value reads as no value at all.
inline void setThreadsVariable(const char* value)
{
#if defined(_WIN32)
    const std::string assignment = std::string("TOLVANE_THREADS=") + (value ? value : "");
    _putenv(assignment.c_str());
#else
    if (value != nullptr)
        setenv("TOLVANE_THREADS", value, 1);
    else
        unsetenv("TOLVANE_THREADS");
#endif
}

}  // namespace ref

#endif
