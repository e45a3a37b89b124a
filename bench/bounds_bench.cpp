// Work and memory of the JSON roads on large and malformed input: the white-space strip on an
// unclosed string full of escaped quotes (40, 80, 160 KB) and on a long valid string, the
// serializer's document of a 15 MiB zorv.json, a dictionary of 100,000 keys read by the property
// road, and 100,000 objects written and read by the second serializer.
//
// Memory is what the C++ allocator was asked for (operator new, counted here); "peak_bytes" is
// the most held at once during one run above what was held before it, "peak_per_byte" that per
// byte of input, "peak_per_object" per object written or read. Linear work shows as a constant
// rate over the sizes of one benchmark; linear memory as a constant figure per byte or object.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bounds_bench_classes.h"
#include "platform/reflection/class_registry.h"
#include "xlib/jserial/json_strip.h"
#include "xlib/jserial/tjserial.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/serializer/json_document.h"
#include "xlib/json/serializer/x_json_serializer.h"
#include "zorv/client/tlogcfg.h"

// ---- allocation count ---------------------------------------------------------------------

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* Counted(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t live = gLive.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Uncounted(void* p) noexcept {
    if (p == nullptr) return;
    gLive.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    return Counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n) {
    return Counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return Counted(std::aligned_alloc(
        static_cast<std::size_t>(a),
        (n + static_cast<std::size_t>(a) - 1) & ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Uncounted(p);
}
void operator delete[](void* p) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Uncounted(p);
}

namespace {

// Iterations times `n`, for the rates.
std::int64_t Times(const benchmark::State& state, std::size_t n) {
    return static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n);
}

// The peak above the bytes held when it was made.
class PeakWatch {
public:
    PeakWatch() : base_(gLive.load()) { gPeak.store(base_); }
    std::size_t bytes() const { return gPeak.load() - base_; }

private:
    std::size_t base_;
};

void ReportPeak(benchmark::State& state, std::size_t peak, std::size_t inputBytes,
                std::size_t objects = 0) {
    state.counters["peak_bytes"] = static_cast<double>(peak);
    if (inputBytes > 0) state.counters["peak_per_byte"] = static_cast<double>(peak) / inputBytes;
    if (objects > 0) state.counters["peak_per_object"] = static_cast<double>(peak) / objects;
}

// ---- the strip ------------------------------------------------------------------------------

// A zorv.json cut short inside a string of escaped quotes: every quote in it opens a literal that
// never closes.
std::string UnclosedQuotes(std::size_t bytes) {
    std::string text = R"({"classes":[{"OwnerClass":")";
    while (text.size() < bytes) text += "\\\" ";
    return text;
}

void BM_StripUnclosedQuotes(benchmark::State& state) {
    const std::string text = UnclosedQuotes(static_cast<std::size_t>(state.range(0)) * 1024);
    kq::jserial::StripWork work;
    for (auto _ : state) {
        work = {};
        benchmark::DoNotOptimize(kq::jserial::StripJsonWhitespace(text, work));
    }
    state.counters["looked_per_byte"] = static_cast<double>(work.bytesLooked) / text.size();
    state.SetBytesProcessed(Times(state, text.size()));
}

void BM_StripLongString(benchmark::State& state) {
    const std::string text = R"({"MaxErrors":3,"Note":")" +
                             std::string(static_cast<std::size_t>(state.range(0)), 'x') + R"("})";
    for (auto _ : state) benchmark::DoNotOptimize(kq::jserial::StripJsonWhitespace(text));
    state.SetBytesProcessed(Times(state, text.size()));
}

// ---- the serializer's document --------------------------------------------------------------

// A zorv.json of about `bytes` bytes: one class entry after another.
std::string BigZorvJson(std::size_t bytes) {
    std::string text = R"({"Enabled":true,"MaxErrors":5,"classes":[)";
    for (int i = 0; text.size() < bytes; ++i) {
        if (i) text += ',';
        text +=
            R"({"OwnerClass":"tClass)" + std::to_string(i) + R"(","enable":true,"MaxErrors":5})";
    }
    return text + "]}";
}

// The same number of bytes as the most values a text can hold: [1,1,1,...].
std::string ManyNumbers(std::size_t bytes) {
    std::string text = "[";
    while (text.size() < bytes) text += "1,";
    text.back() = ']';
    return text;
}

std::string OneElementArrays(std::size_t bytes) {
    std::string text = "[";
    while (text.size() < bytes) text += "[1],";
    text.back() = ']';
    return text;
}

constexpr std::size_t k15MiB = 15u * 1024u * 1024u;

void ParseDocumentOf(benchmark::State& state, const std::string& text) {
    std::size_t peak = 0;
    for (auto _ : state) {
        PeakWatch watch;
        auto doc = kq::json::ParseDocument(text);
        if (!doc) state.SkipWithError("no document");
        benchmark::DoNotOptimize(doc);
        peak = watch.bytes();
    }
    ReportPeak(state, peak, text.size());
    state.SetBytesProcessed(Times(state, text.size()));
}

void BM_ParseDocument_Zorv15MiB(benchmark::State& state) {
    ParseDocumentOf(state, BigZorvJson(k15MiB));
}
void BM_ParseDocument_Numbers15MiB(benchmark::State& state) {
    ParseDocumentOf(state, ManyNumbers(k15MiB));
}
void BM_ParseDocument_OneElementArrays15MiB(benchmark::State& state) {
    ParseDocumentOf(state, OneElementArrays(k15MiB));
}

// The whole load of a 15 MiB zorv.json: strip, document and the class entries it makes.
void BM_LoadZorv15MiB(benchmark::State& state) {
    const std::string text = BigZorvJson(k15MiB);
    std::size_t peak = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        PeakWatch watch;
        tLogCFG store;
        TJSerial().LoadobjectJS(&store, text);
        entries = static_cast<std::size_t>(store.classes()->count());
        peak = watch.bytes();
    }
    ReportPeak(state, peak, text.size(), entries);
    state.SetBytesProcessed(Times(state, text.size()));
}

// ---- a dictionary read by the property road -------------------------------------------------

void BM_ReadDictionary(benchmark::State& state) {
    const auto keys = static_cast<std::size_t>(state.range(0));
    std::string text = R"({"Hosts":[)";
    for (std::size_t i = 0; i < keys; ++i) {
        if (i) text += ',';
        text +=
            R"({"host)" + std::to_string(i) + R"(":{"host":"h","port":)" + std::to_string(i) + "}}";
    }
    text += "]}";
    std::size_t peak = 0;
    for (auto _ : state) {
        PeakWatch watch;
        tBoundsHosts hosts;
        XPersistence run;
        run.ClassTypeVariable.clear();
        run.LoadSettingsFromStream(&hosts, text);
        if (static_cast<std::size_t>(hosts.m_hosts.count()) != keys)
            state.SkipWithError("keys lost");
        peak = watch.bytes();
    }
    ReportPeak(state, peak, text.size(), keys);
    state.SetItemsProcessed(Times(state, keys));
}

// ---- many objects through the second serializer ---------------------------------------------

void Fill(tBoundsMany& many, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) many.m_items->add();
}

void BM_SerializerWrite(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    tBoundsMany many;
    Fill(many, count);
    std::size_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        PeakWatch watch;
        TJsonSerializer sz(slPublishedProperty, true);
        const std::string text = sz.ObjectToJsonString(&many, false);
        bytes = text.size();
        peak = watch.bytes();
    }
    // Each holder and its child: two objects per item.
    ReportPeak(state, peak, bytes, 2 * count);
    state.SetItemsProcessed(Times(state, count));
}

void BM_SerializerRead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string text;
    {
        tBoundsMany many;
        Fill(many, count);
        text = TJsonSerializer(slPublishedProperty, true).ObjectToJsonString(&many, false);
    }
    std::size_t peak = 0;
    for (auto _ : state) {
        PeakWatch watch;
        tBoundsMany many;
        TJsonSerializer(slPublishedProperty, true).JsonToObject(&many, text);
        if (static_cast<std::size_t>(many.m_items->count()) != count)
            state.SkipWithError("items lost");
        peak = watch.bytes();
    }
    ReportPeak(state, peak, text.size(), 2 * count);
    state.SetItemsProcessed(Times(state, count));
}

}  // namespace

BENCHMARK(BM_StripUnclosedQuotes)->Arg(40)->Arg(80)->Arg(160)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripLongString)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseDocument_Zorv15MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseDocument_Numbers15MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseDocument_OneElementArrays15MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadZorv15MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadDictionary)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SerializerWrite)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SerializerRead)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kq::refl::classRegistry().add<tBoundsHost>();
    kq::refl::classRegistry().add<tBoundsHolder>();
    kq::refl::classRegistry().add<tBoundsChild>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
