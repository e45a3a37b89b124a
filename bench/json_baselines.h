#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "json_corpus.h"

// The parsers and the writer the token reader and writer are measured against. Every read
// visits each value the way the token reader's visit does and sums the same figure (lengths of
// names and texts, numbers other than zero, trues), so no work can be left out.

// RapidJSON's SAX reader with full-precision number parsing.
std::size_t RapidJsonSaxRead(const std::string& json);

// nlohmann::json's SAX interface.
std::size_t NlohmannSaxRead(const std::string& json);

// simdjson's on-demand front end; the padded copy of the text and the parser are made once.
class SimdjsonReader {
public:
    explicit SimdjsonReader(std::string_view json);
    ~SimdjsonReader();
    SimdjsonReader(const SimdjsonReader&) = delete;
    SimdjsonReader& operator=(const SimdjsonReader&) = delete;

    std::size_t Read();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// RapidJSON's Writer into its own buffer, fed the calls on the tape; returns the length of the
// text and copies it to `copy` when one is given (outside the timed part, for checks).
std::size_t RapidJsonWrite(const WriteTape& tape, std::string* copy = nullptr);
