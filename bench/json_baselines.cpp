/*
 * Baseline readers and a writer built on RapidJSON, nlohmann::json and simdjson. Each reader walks
 * a whole document and returns a sum: the length of every string and key, plus one for each
 * nonzero number and each true. The sum therefore depends on every value read. RapidJSON and
 * nlohmann drive SAX handlers, while simdjson's on-demand parser is walked recursively by Visit.
 * RapidJsonWrite replays a WriteTape of events into a RapidJSON writer and returns the output
 * length.
 */
#include "json_baselines.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

class RapidJsonCounter {
public:
    bool Null() { return true; }
    bool Bool(bool b) { return Add(b); }
    bool Int(int i) { return Add(i != 0); }
    bool Uint(unsigned u) { return Add(u != 0); }
    bool Int64(std::int64_t i) { return Add(i != 0); }
    bool Uint64(std::uint64_t u) { return Add(u != 0); }
    bool Double(double d) { return Add(d != 0); }
    // Only called when numbers are parsed as strings, which RapidJsonSaxRead does not ask for;
    // returning false would stop the parse with an error.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    // Strings and keys add their length: {"ab":"xyz"} gives 2 + 3 = 5.
    bool String(const char*, rapidjson::SizeType n, bool) { return Add(n); }
    bool Key(const char*, rapidjson::SizeType n, bool) { return Add(n); }
    bool StartObject() { return true; }
    bool EndObject(rapidjson::SizeType) { return true; }
    bool StartArray() { return true; }
    bool EndArray(rapidjson::SizeType) { return true; }

    std::size_t seen = 0;

private:
    bool Add(std::size_t n) {
        seen += n;
        return true;
    }
};

class NlohmannCounter {
public:
    using json = nlohmann::json;

    bool null() { return true; }
    bool boolean(bool b) { return Add(b); }
    bool number_integer(json::number_integer_t i) { return Add(i != 0); }
    bool number_unsigned(json::number_unsigned_t u) { return Add(u != 0); }
    bool number_float(json::number_float_t d, const json::string_t&) { return Add(d != 0); }
    bool string(json::string_t& s) { return Add(s.size()); }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t& s) { return Add(s.size()); }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // sax_parse reports errors here; throwing turns a bad document into a runtime_error, the same
    // as RapidJsonSaxRead does.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw std::runtime_error(e.what());
    }

    std::size_t seen = 0;

private:
    bool Add(std::size_t n) {
        seen += n;
        return true;
    }
};

// Each value must be consumed in document order, because the on-demand parser reads the text as it
// is iterated. Null is read through is_null so the iterator still moves past it.
std::size_t Visit(simdjson::ondemand::value value) {
    std::size_t seen = 0;
    switch (value.type()) {
        case simdjson::ondemand::json_type::object:
            for (auto field : value.get_object()) {
                seen += std::string_view(field.unescaped_key()).size();
                seen += Visit(field.value());
            }
            break;
        case simdjson::ondemand::json_type::array:
            for (auto element : value.get_array()) seen += Visit(element.value());
            break;
        case simdjson::ondemand::json_type::number:
            // Every number is read as a double, so integers count the same as in the SAX handlers:
            // one when nonzero.
            seen += double(value.get_double()) != 0;
            break;
        case simdjson::ondemand::json_type::string:
            seen += std::string_view(value.get_string()).size();
            break;
        case simdjson::ondemand::json_type::boolean:
            seen += bool(value.get_bool());
            break;
        case simdjson::ondemand::json_type::null:
            (void)bool(value.is_null());
            break;
    }
    return seen;
}

}  // namespace

std::size_t RapidJsonSaxRead(const std::string& json) {
    RapidJsonCounter counter;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(json.c_str());
    // Full precision makes doubles parse exactly, at extra cost. Any parse error throws, so a sum
    // is returned only for a whole, valid document.
    if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, counter).IsError()) {
        throw std::runtime_error("RapidJSON refused the document");
    }
    return counter.seen;
}

std::size_t NlohmannSaxRead(const std::string& json) {
    NlohmannCounter counter;
    nlohmann::json::sax_parse(json, &counter);
    return counter.seen;
}

// The padded copy is made once, in the constructor, so Read times parsing alone. The parser is
// kept here so that each Read reuses its buffers.
struct SimdjsonReader::State {
    explicit State(std::string_view json) : text(json) {}
    simdjson::padded_string text;
    simdjson::ondemand::parser parser;
};

SimdjsonReader::SimdjsonReader(std::string_view json) : state_(std::make_unique<State>(json)) {}

// Defaulted in this file, where State is complete, because std::unique_ptr must see the full type
// to delete it.
SimdjsonReader::~SimdjsonReader() = default;

std::size_t SimdjsonReader::Read() {
    // Iterating again on the same parser invalidates the previous document, so each Read starts a
    // fresh walk of the same text.
    simdjson::ondemand::document doc = state_->parser.iterate(state_->text);
    return Visit(doc.get_value());
}

// One writer call per event, in tape order; text lengths are cast to rapidjson::SizeType.
std::size_t RapidJsonWrite(const WriteTape& tape, std::string* copy) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    for (const WriteEvent& e : tape.Events()) {
        const auto size = static_cast<rapidjson::SizeType>(e.text.size());
        switch (e.kind) {
            case WriteEvent::kBeginObject:
                w.StartObject();
                break;
            case WriteEvent::kEndObject:
                w.EndObject();
                break;
            case WriteEvent::kBeginArray:
                w.StartArray();
                break;
            case WriteEvent::kEndArray:
                w.EndArray();
                break;
            case WriteEvent::kName:
                w.Key(e.text.data(), size);
                break;
            case WriteEvent::kString:
                w.String(e.text.data(), size);
                break;
            case WriteEvent::kInteger:
                w.Int64(e.integer);
                break;
            case WriteEvent::kDouble:
                w.Double(e.number);
                break;
            case WriteEvent::kBoolean:
                w.Bool(e.flag);
                break;
            case WriteEvent::kNull:
                w.Null();
                break;
        }
    }
    // The copy is optional: with nullptr only the length is returned, and no copy is made.
    if (copy != nullptr) copy->assign(buffer.GetString(), buffer.GetSize());
    return buffer.GetSize();
}
