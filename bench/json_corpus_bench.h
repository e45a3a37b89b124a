#pragma once

#include <vector>

#include "json_bench_ratios.h"
#include "json_corpus.h"

// Registers, for each document, the token reader beside RapidJSON's SAX reader (full
// precision), simdjson on demand and nlohmann's SAX reader, and the token writer beside
// RapidJSON's Writer, with the ratios to print. Every side is first checked to see the same
// document; a mismatch throws std::runtime_error. Every figure is the document's size over the
// time taken, writers included (whose texts differ in length), so a ratio is a ratio of times.
// The documents must outlive the run.
void RegisterCorpusBenchmarks(const std::vector<CorpusDocument>& docs, RatioReporter& ratios);
