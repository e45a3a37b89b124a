/*
 * Builds the benchmark document once from a fixed recipe and turns it into JSON text once. Both
 * are kept in function-local statics, so every benchmark shares the same data and the same text.
 * WriteBenchDocument alone sets the text's shape: a count, then the items, each with its fields
 * written in a fixed order.
 */
#include "json_bench_document.h"

#include "xlib/json/tokens/json_writer.h"

namespace {

// Each of the 5500 items depends only on its index i; e.g. i = 7 gives depth 0, list 35 to 39,
// flag false, score 1.75 and tags gamma, delta, epsilon ((7 + k) % 5 = 2, 3, 4).
BenchDocument MakeDocument() {
    BenchDocument doc;
    const char* const kTags[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (int i = 0; i < 5500; ++i) {
        BenchItem item;
        item.child.depth = i % 7;
        for (int k = 0; k < 5; ++k) item.child.list.push_back(i * 5 + k);
        item.child.name = "child-" + std::to_string(i);
        item.flag = i % 2 == 0;
        item.id = i;
        item.label = "item number " + std::to_string(i);
        item.score = i * 0.25;
        for (int k = 0; k < 3; ++k) item.tags.emplace_back(kTags[(i + k) % 5]);
        // Every item gets the same three values: 0.5, 1.5 and 2.5.
        for (int k = 0; k < 3; ++k) item.values.push_back(k + 0.5);
        doc.items.push_back(std::move(item));
    }
    return doc;
}

}  // namespace

const BenchDocument& TheBenchDocument() {
    static const BenchDocument doc = MakeDocument();
    return doc;
}

const std::string& TheBenchText() {
    // Made on first call from TheBenchDocument, so the text always matches what WriteBenchDocument
    // writes for that document.
    static const std::string text = [] {
        std::string out;
        WriteBenchDocument(TheBenchDocument(), out);
        return out;
    }();
    return text;
}

void WriteBenchDocument(const BenchDocument& doc, std::string& out) {
    XJSONWriter w(out);
    // Names go out in alphabetical order at every level (count before items; child, flag, id,
    // label, score, tags, values). nlohmann's map-backed objects dump in that same order, and the
    // text comparison relies on it.
    w.WriteBeginObject().WriteName("count").WriteInteger(
        static_cast<std::int64_t>(doc.items.size()));
    w.WriteName("items").WriteBeginArray();
    for (const BenchItem& item : doc.items) {
        w.WriteBeginObject();
        w.WriteName("child").WriteBeginObject();
        w.WriteName("depth").WriteInteger(item.child.depth);
        w.WriteName("list").WriteBeginArray();
        for (const auto v : item.child.list) w.WriteInteger(v);
        w.WriteEndArray();
        w.WriteName("name").WriteString(item.child.name);
        w.WriteEndObject();
        w.WriteName("flag").WriteBoolean(item.flag);
        w.WriteName("id").WriteInteger(item.id);
        w.WriteName("label").WriteString(item.label);
        w.WriteName("score").WriteDouble(item.score);
        w.WriteName("tags").WriteBeginArray();
        for (const auto& t : item.tags) w.WriteString(t);
        w.WriteEndArray();
        w.WriteName("values").WriteBeginArray();
        for (const auto v : item.values) w.WriteDouble(v);
        w.WriteEndArray();
        w.WriteEndObject();
    }
    w.WriteEndArray().WriteEndObject();
}
