// Token writer and reader beside nlohmann::json on the same ~1 MB text, and on the standard
// documents beside RapidJSON, simdjson and nlohmann's SAX reader (json_corpus_bench.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json_bench_document.h"
#include "json_bench_ratios.h"
#include "json_corpus.h"
#include "json_corpus_bench.h"
#include "json_token_visit.h"

namespace {

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(TheBenchText().size()));
}

void BM_XJSONWriter_Write(benchmark::State& state) {
    const BenchDocument& doc = TheBenchDocument();
    for (auto _ : state) {
        std::string out;
        WriteBenchDocument(doc, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_Nlohmann_Dump(benchmark::State& state) {
    const nlohmann::json dom = nlohmann::json::parse(TheBenchText());
    for (auto _ : state) {
        std::string out = dom.dump();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_XJSONReader_Read(benchmark::State& state) {
    const std::string& text = TheBenchText();
    for (auto _ : state) benchmark::DoNotOptimize(VisitWithXJSONReader(text));
    SetBytes(state);
}

void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& text = TheBenchText();
    for (auto _ : state) {
        nlohmann::json dom = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(&dom);
    }
    SetBytes(state);
}

// Both sides must work on the same text, or the comparison means nothing.
void CheckSameText() {
    if (nlohmann::json::parse(TheBenchText()).dump() != TheBenchText()) {
        throw std::runtime_error("nlohmann and XJSONWriter texts differ");
    }
}

}  // namespace

BENCHMARK(BM_XJSONWriter_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Dump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XJSONReader_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);
// Property road (XWriter/XReader over published properties): register its benchmarks in its
// own source, added to JSON_BENCH_SOURCES, on the same document so the figures compare.

int main(int argc, char** argv) {
    CheckSameText();
    const std::string folder = TakeCorpusFolder(argc, argv);
    // The runs of all benchmarks are interleaved unless asked otherwise: on a machine that other
    // work slows down now and then, both sides of a ratio are slowed alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        })) {
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    RatioReporter reporter;
    std::string error;
    const std::vector<CorpusDocument> corpus = LoadCorpus(folder, error);
    if (corpus.empty()) {
        std::cerr << "json_bench: the standard documents are left out: " << error
                  << "\n  (give their folder with --json-dir=DIR or KQ_BENCH_JSON_DIR)\n";
    }
    RegisterCorpusBenchmarks(corpus, reporter);
    reporter.AddRatio("property road read: XReader / nlohmann DOM parse", "BM_PropertyRoad_Read",
                      "BM_PropertyRoad_NlohmannParse");
    reporter.AddRatio("property road write: XWriter / nlohmann dump", "BM_PropertyRoad_Write",
                      "BM_PropertyRoad_NlohmannDump");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cout);
    benchmark::Shutdown();
    return 0;
}
