#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The benchmark document: about 1 MB of nested objects and lists. Keys are in sorted order and
// numbers have short spellings, so our writer and nlohmann's dump produce the same text.
struct BenchChild {
    std::int64_t depth = 0;
    std::vector<std::int64_t> list;
    std::string name;
};

struct BenchItem {
    BenchChild child;
    bool flag = false;
    std::int64_t id = 0;
    std::string label;
    double score = 0;
    std::vector<std::string> tags;
    std::vector<double> values;
};

struct BenchDocument {
    std::vector<BenchItem> items;
};

const BenchDocument& TheBenchDocument();
// The document as JSON text, written once by XJSONWriter.
const std::string& TheBenchText();
// The document written by XJSONWriter into `out`.
void WriteBenchDocument(const BenchDocument& doc, std::string& out);
