// Property road (XWriter/XReader over published properties) beside nlohmann::json on the same
// text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "json_property_bench_classes.h"
#include "platform/reflection/class_registry.h"
#include "xlib/json/properties/x_persistence.h"

namespace {

// Mirrors MakeDocument's 5500 items, but the child's list goes in as number texts (e.g. i = 2
// gives "10" to "14"), and the items carry no values.
void FillDocument(tBenchDoc& doc) {
    const char* const kTags[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (int i = 0; i < 5500; ++i) {
        tBenchItem* item = doc.m_items.add();
        item->m_child.m_depth = i % 7;
        for (int k = 0; k < 5; ++k) item->m_child.m_list.append(QString::number(i * 5 + k));
        item->m_child.m_name = "child-" + std::to_string(i);
        item->m_flag = i % 2 == 0;
        item->m_id = i;
        item->m_label = "item number " + std::to_string(i);
        item->m_score = i * 0.25;
        for (int k = 0; k < 3; ++k) item->m_tags.append(kTags[(i + k) % 5]);
    }
}

// Each call uses a fresh XPersistence whose ClassTypeVariable is cleared first, as in Load, so the
// save and load paths are set up alike.
std::string Save(QObject& object) {
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    run.AMSaveSettingsToStream(&object, 1, {}, false, false, false, true, text);
    return text;
}

void Load(QObject& object, const std::string& text) {
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.AMLoadSettingsFromStream(&object, 1, {}, false, false, false, true, text);
}

// Builds the reflected document once. tBenchItem is added to the class registry before any item is
// filled or saved; then the text is saved and checked against nlohmann's dump.
struct PropertyDocument {
    tBenchDoc doc;
    std::string text;
    PropertyDocument() {
        kq::refl::classRegistry().add<tBenchItem>();
        FillDocument(doc);
        text = Save(doc);
        // Both sides must work on the same text, or the comparison means nothing.
        if (nlohmann::json::parse(text).dump() != text) {
            throw std::runtime_error("nlohmann and property-road texts differ");
        }
    }
};

// A function-local static, so the document is made on first use by any of the four benchmarks, and
// a text mismatch throws at that point.
PropertyDocument& TheDocument() {
    static PropertyDocument d;
    return d;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(TheDocument().text.size()));
}

// Each pass saves the whole document into a new string.
void BM_PropertyRoad_Write(benchmark::State& state) {
    tBenchDoc& doc = TheDocument().doc;
    for (auto _ : state) {
        std::string out = Save(doc);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_PropertyRoad_NlohmannDump(benchmark::State& state) {
    // The DOM is parsed outside the loop, so only dump is timed.
    const nlohmann::json dom = nlohmann::json::parse(TheDocument().text);
    for (auto _ : state) {
        std::string out = dom.dump();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_PropertyRoad_Read(benchmark::State& state) {
    const std::string& text = TheDocument().text;
    // One target is reused across iterations; each load replaces its items.
    tBenchDoc target;
    for (auto _ : state) {
        Load(target, text);  // the list is emptied and refilled each time
        benchmark::DoNotOptimize(target.m_items.count());
    }
    // After timing, the last load is saved again and must give back the original text. Otherwise
    // the run is marked as failed, and the ratio reporter then leaves its figure out.
    if (Save(target) != text) state.SkipWithError("read back differs");
    SetBytes(state);
}

void BM_PropertyRoad_NlohmannParse(benchmark::State& state) {
    const std::string& text = TheDocument().text;
    for (auto _ : state) {
        nlohmann::json dom = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(&dom);
    }
    SetBytes(state);
}

}  // namespace

// Medians over a few runs each, as for the standard documents: one disturbed run does not decide
// a ratio.
BENCHMARK(BM_PropertyRoad_Write)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PropertyRoad_NlohmannDump)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PropertyRoad_Read)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PropertyRoad_NlohmannParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
