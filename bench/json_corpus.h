#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

// One document as a flat list of the calls a writer gets, so that writers are timed on writing
// alone. Texts point into the tape's own storage.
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
    std::string_view text;
};

class WriteTape {
public:
    // Parses `json` (RapidJSON, full precision); throws std::runtime_error when it is no JSON.
    explicit WriteTape(const std::string& json);
    WriteTape(const WriteTape&) = delete;
    WriteTape& operator=(const WriteTape&) = delete;

    const std::vector<WriteEvent>& Events() const { return events_; }
    // Keeps a copy of `text` for the life of the tape.
    std::string_view Keep(std::string_view text);
    void Add(const WriteEvent& event) { events_.push_back(event); }

private:
    std::deque<std::string> texts_;
    std::vector<WriteEvent> events_;
};
