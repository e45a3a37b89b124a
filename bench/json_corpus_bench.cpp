#include "json_corpus_bench.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "json_baselines.h"
#include "json_token_visit.h"

namespace {

// Medians over a few runs each, so that one disturbed run does not decide a ratio.
constexpr int kRepetitions = 5;
// A writer is timed the way a caller writes a document: one pass at a time, each with a fresh
// writer and output, and the median of the passes counts.
constexpr int kWritePasses = 11;

benchmark::internal::Benchmark* Register(const std::string& name, std::size_t bytes,
                                         std::function<void(benchmark::State&)> body) {
    return benchmark::RegisterBenchmark(
               name.c_str(),
               [bytes, body](benchmark::State& state) {
                   body(state);
                   state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                           static_cast<std::int64_t>(bytes));
               })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

void RegisterWrite(const std::string& name, std::size_t bytes,
                   std::function<void(benchmark::State&)> body) {
    Register(name, bytes, std::move(body))->Iterations(1)->Repetitions(kWritePasses);
}

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

void RegisterCorpusBenchmarks(const std::vector<CorpusDocument>& docs, RatioReporter& ratios) {
    for (const CorpusDocument& doc : docs) {
        const std::string& text = doc.text;
        const std::size_t bytes = text.size();
        auto simdjson = std::make_shared<SimdjsonReader>(text);
        auto tape = std::make_shared<WriteTape>(text);

        // Every reader must see the same names, texts and values.
        const std::size_t seen = RapidJsonSaxRead(text);
        Check(VisitWithXJSONReader(text) == seen, doc.name + ": XJSONReader sees another document");
        Check(simdjson->Read() == seen, doc.name + ": simdjson sees another document");
        Check(NlohmannSaxRead(text) == seen, doc.name + ": nlohmann sees another document");
        // Both writers must write the same document: read back, it holds what the original
        // holds (our numbers have 15 digits and non-ASCII goes out escaped, so the texts differ).
        std::string ours;
        WriteWithXJSONWriter(*tape, ours);
        std::string theirs;
        RapidJsonWrite(*tape, &theirs);
        Check(RapidJsonSaxRead(ours) == seen, doc.name + ": XJSONWriter wrote another document");
        Check(RapidJsonSaxRead(theirs) == seen, doc.name + ": RapidJSON wrote another document");

        const std::string read = "Read/" + doc.name + "/";
        Register(read + "XJSONReader", bytes, [&text](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(VisitWithXJSONReader(text));
        });
        Register(read + "RapidJSON_SAX", bytes, [&text](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(RapidJsonSaxRead(text));
        });
        Register(read + "simdjson_OnDemand", bytes, [simdjson](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(simdjson->Read());
        });
        Register(read + "nlohmann_SAX", bytes, [&text](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(NlohmannSaxRead(text));
        });
        const std::string write = "Write/" + doc.name + "/";
        RegisterWrite(write + "XJSONWriter", bytes, [tape](benchmark::State& state) {
            for (auto _ : state) {
                std::string out;
                WriteWithXJSONWriter(*tape, out);
                benchmark::DoNotOptimize(out.data());
            }
        });
        RegisterWrite(write + "RapidJSON_Writer", bytes, [tape](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(RapidJsonWrite(*tape));
        });

        ratios.AddRatio("read " + doc.name + ": XJSONReader / RapidJSON SAX", read + "XJSONReader",
                        read + "RapidJSON_SAX");
        ratios.AddRatio("read " + doc.name + ": XJSONReader / simdjson on demand",
                        read + "XJSONReader", read + "simdjson_OnDemand");
        ratios.AddRatio("read " + doc.name + ": XJSONReader / nlohmann SAX", read + "XJSONReader",
                        read + "nlohmann_SAX");
        ratios.AddRatio("write " + doc.name + ": XJSONWriter / RapidJSON Writer",
                        write + "XJSONWriter", write + "RapidJSON_Writer");
    }
}
