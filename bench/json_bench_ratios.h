#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Console output as usual, and the speed of each benchmark kept by name so that the ratios
// between them can be printed at the end of the same run. A benchmark run with repetitions
// counts by its median; without, by the median of its runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // After the run, prints `ours` / `theirs` in bytes per second under `label`.
    void AddRatio(std::string label, std::string ours, std::string theirs);

    void ReportRuns(const std::vector<Run>& reports) override;
    // Prints every ratio whose two sides ran; sides that did not run are named.
    void PrintRatios(std::ostream& out) const;

private:
    struct Ratio {
        std::string label;
        std::string ours;
        std::string theirs;
    };
    struct Speeds {
        std::vector<double> runs;
        double median = -1;  // < 0: no median reported
    };
    double SpeedOf(const std::string& name) const;

    std::vector<Ratio> ratios_;
    std::map<std::string, Speeds> speeds_;
};
