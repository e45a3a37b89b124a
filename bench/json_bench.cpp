// Token writer and reader beside nlohmann::json on the same ~1 MB text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "json_bench_document.h"
#include "xlib/json/json_reader.h"

namespace {

// Visits every token and reads every value, the way a consumer of the whole document would.
std::size_t ReadAll(const std::string& text) {
    XJSONReader r(text);
    std::size_t seen = 0;
    for (;;) {
        switch (r.Peek()) {
            case jstoBeginObject:
                r.ReadBeginObject();
                break;
            case jstoEndObject:
                r.ReadEndObject();
                break;
            case jstoBeginArray:
                r.ReadBeginArray();
                break;
            case jstoEndArray:
                r.ReadEndArray();
                break;
            case jstoName:
                seen += r.ReadName().size();
                break;
            case jstoBoolean:
                seen += r.ReadBoolean();
                break;
            case jstoNull:
                r.ReadNull();
                break;
            case jstoText:
                seen += r.ReadString().size();
                break;
            case jstoNumber:
                seen += static_cast<std::size_t>(r.ReadDouble() != 0);
                break;
            case jstoEOF:
                return seen;
        }
    }
}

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
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(text));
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
