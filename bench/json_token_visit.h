#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json_corpus.h"

// Reads every token of `json` with XJSONReader and every value by its kind, the way a consumer
// of the whole document would; returns the lengths of names and texts plus the count of numbers
// other than zero and of trues, the same figure the other parsers' visits sum.
std::size_t VisitWithXJSONReader(std::string_view json);

// Makes the calls on the tape to an XJSONWriter writing into `out`.
void WriteWithXJSONWriter(const WriteTape& tape, std::string& out);
