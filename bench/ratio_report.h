// Benchmarks that hold one of our readers against a plain peer print the
// ratio of their times. On a shared machine the speed of a core changes from
// second to second (a fixed loop of string scans takes 21 ms in one spell and
// 30 ms in the next, with the same profile), and other programs take turns on
// a pinned core, which real time counts. Two benchmarks run one after the
// other can land in different spells and give a ratio that flips from run to
// run. Run as these programs do by default, each benchmark is repeated in
// short slices taken in random order, both see the same spells, and the ratio
// is that of the medians, in real and in CPU time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Notes the time of every repetition of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_real[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                m_cpu[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints ours / peer for each pair of which both ran.
    void PrintRatios(const std::vector<std::pair<const char*, const char*>>& pairs) const
    {
        for (const auto& pair : pairs) {
            double ourReal, peerReal, ourCpu, peerCpu;
            size_t rounds = 0;
            if (!Median(m_real, pair.first, &ourReal, &rounds)
                || !Median(m_real, pair.second, &peerReal, nullptr)
                || !Median(m_cpu, pair.first, &ourCpu, nullptr)
                || !Median(m_cpu, pair.second, &peerCpu, nullptr) || peerReal <= 0 || peerCpu <= 0)
                continue;
            std::printf("%s / %s = %.2f (real time), %.2f (CPU time), medians of %zu rounds\n", pair.first,
                pair.second, ourReal / peerReal, ourCpu / peerCpu, rounds);
        }
    }

private:
    using Times = std::map<std::string, std::vector<double>>;

    static bool Median(const Times& times, const char* name, double* out, size_t* rounds)
    {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return false;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        size_t n = sorted.size();
        *out = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        if (rounds)
            *rounds = n;
        return true;
    }

    Times m_real;
    Times m_cpu;
};

// Runs the benchmarks of the program, repeated in short interleaved slices
// unless the command line sets repetitions, order or time itself, and prints
// the ratios of the pairs.
inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<const char*, const char*>>& pairs)
{
    std::vector<char*> args(argv, argv + argc);
    bool own = false;
    for (int i = 1; i < argc; ++i)
        for (const char* flag :
            { "--benchmark_repetitions", "--benchmark_enable_random_interleaving", "--benchmark_min_time" })
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                own = true;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char slice[] = "--benchmark_min_time=0.1";
    if (!own) {
        args.push_back(repetitions);
        args.push_back(interleaving);
        args.push_back(slice);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
