#pragma once
// A console reporter that keeps each benchmark's real time per iteration, so that a driver can
// print the ratios of its runs after them ("this load against a plain read of the same bytes").

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }

    // The time of the benchmark of that name, with or without the suffixes of its options
    // ("/real_time", "/iterations:3"); 0 when it did not run.
    double time(const std::string& name) const {
        for (const auto& [run, t] : times_)
            if (run == name || run.rfind(name + "/", 0) == 0)
                return t;
        return 0;
    }

    // Prints "what  a/b" when both ran.
    void printRatio(const char* what, const char* a, const char* b, int width = 58) const {
        const double ta = time(a), tb = time(b);
        if (ta > 0 && tb > 0)
            std::printf("%-*s %8.2f\n", width, what, ta / tb);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace benchratio
