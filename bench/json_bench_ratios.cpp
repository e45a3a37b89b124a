/*
 * Collects bytes-per-second figures from each reported run, keyed by the benchmark's function
 * name, and after the run divides the figures of each registered pair. When a median aggregate is
 * reported, it wins over single runs; otherwise SpeedOf takes the median of the raw runs itself.
 */
#include "json_bench_ratios.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::AddRatio(std::string label, std::string ours, std::string theirs) {
    ratios_.push_back({std::move(label), std::move(ours), std::move(theirs)});
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // Runs that failed or set no byte count add nothing, so their benchmark later reads as not
        // run.
        if (run.error_occurred) continue;
        const auto bytes = run.counters.find("bytes_per_second");
        if (bytes == run.counters.end()) continue;
        Speeds& speeds = speeds_[run.run_name.function_name];
        if (run.run_type == Run::RT_Aggregate) {
            // Only the median aggregate is kept; mean, stddev and other aggregates are passed
            // over.
            if (run.aggregate_name == "median") speeds.median = bytes->second.value;
        } else {
            speeds.runs.push_back(bytes->second.value);
        }
    }
}

double RatioReporter::SpeedOf(const std::string& name) const {
    const auto it = speeds_.find(name);
    if (it == speeds_.end()) return -1;
    if (it->second.median >= 0) return it->second.median;
    std::vector<double> runs = it->second.runs;
    if (runs.empty()) return -1;
    std::sort(runs.begin(), runs.end());
    const std::size_t mid = runs.size() / 2;
    // An odd count takes the middle value; an even count averages the two middle ones, e.g. 10,
    // 20, 30, 40 gives 25.
    return runs.size() % 2 == 1 ? runs[mid] : (runs[mid - 1] + runs[mid]) / 2;
}

void RatioReporter::PrintRatios(std::ostream& out) const {
    if (ratios_.empty()) return;
    out << "\nRatios in this run (median MiB/s; above 1 means ours is faster):\n";
    char line[256];
    for (const Ratio& r : ratios_) {
        const double ours = SpeedOf(r.ours);
        const double theirs = SpeedOf(r.theirs);
        // -1 from SpeedOf marks a side with no figure; when both are missing, only the first is
        // named.
        if (ours <= 0 || theirs <= 0) {
            out << "  " << r.label << ": not measured (" << (ours <= 0 ? r.ours : r.theirs)
                << " did not run)\n";
            continue;
        }
        constexpr double kMiB = 1024.0 * 1024.0;
        std::snprintf(line, sizeof line, "  %-52s %8.1f / %8.1f MiB/s = %5.2fx\n", r.label.c_str(),
                      ours / kMiB, theirs / kMiB, ours / theirs);
        out << line;
    }
}
