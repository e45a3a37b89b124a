#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The standard documents JSON parsers are compared on (twitter, canada, citm_catalog), read from
// a folder given on the command line (--json-dir=DIR), in KQ_BENCH_JSON_DIR, or else the
// folder the build names (../shared/bench-data/json beside the repository).
struct CorpusDocument {
    std::string name;  // file name without ".json"
    std::string text;
};

// Removes --json-dir=DIR from the arguments and returns the folder to read from.
std::string TakeCorpusFolder(int& argc, char** argv);

// Reads the three documents; on failure `error` says which file could not be read and why,
// and the result is empty. Each document is at most 64 MiB.
std::vector<CorpusDocument> LoadCorpus(const std::string& folder, std::string& error);

// One document as a flat list of the calls a writer gets, made beforehand the way a caller holds
// its data (names and texts as std::string, integers as int64_t, doubles), so that writers are
// timed on writing alone.
struct WriteEvent {
    enum Kind : std::uint8_t {
        kBeginObject,
        kEndObject,
        kBeginArray,
        kEndArray,
        kName,
        kString,
        kInteger,
        kDouble,
        kBoolean,
        kNull,
    };
    Kind kind = kNull;
    bool flag = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
};

class WriteTape {
public:
    // Parses `json` (RapidJSON, full precision); throws std::runtime_error when it is no JSON.
    explicit WriteTape(const std::string& json);
    WriteTape(const WriteTape&) = delete;
    WriteTape& operator=(const WriteTape&) = delete;

    const std::vector<WriteEvent>& Events() const { return events_; }
    void Add(WriteEvent event) { events_.push_back(std::move(event)); }

private:
    std::vector<WriteEvent> events_;
};
