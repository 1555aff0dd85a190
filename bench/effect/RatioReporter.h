// RatioReporter.h - the console report of a benchmark run that also keeps
// each benchmark's time per iteration, so that a program can print its
// ratios after the run. With --benchmark_repetitions the median is kept
// (under the benchmark's own name), since other builds on the machine make
// single runs noisy.
#ifndef ZOR_BENCH_RATIOREPORTER_H
#define ZOR_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // by name, in the benchmarks' unit
};

#endif
