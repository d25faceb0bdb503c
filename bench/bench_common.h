// What the benchmarks share: their signal, the reporter that keeps each benchmark's best time
// per item, and the ratios the tables print.
#ifndef TOLVANE_BENCH_COMMON_H
#define TOLVANE_BENCH_COMMON_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// n samples of white Gaussian noise, the same for the same seed.
inline std::vector<double> signal(std::size_t n, unsigned seed = 1)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = normal(rng);
    return x;
}

// name -> ns per item (a sample, or a channel-sample), the name ending in the items of one
// iteration: the best of the repetitions, since on a shared machine every disturbance only
// ever adds time.
struct Collector : benchmark::ConsoleReporter {
    std::map<std::string, double> nsPerSample;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const bool best = r.run_type == Run::RT_Aggregate && r.aggregate_name == "best";
            if (!best && r.run_type == Run::RT_Aggregate)
                continue;
            const std::string name = r.run_name.function_name;
            const double count = std::stod(name.substr(name.rfind('/') + 1));
            const double ns = r.GetAdjustedRealTime() / count;  // the time unit is ns
            auto [it, fresh] = nsPerSample.emplace(name, ns);
            if (best || (!fresh && ns < it->second))
                it->second = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// a / b for the tables' ratio columns; 0 where b has no time, a row this run left out.
inline double ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

}  // namespace

#endif
