/*
 * Finds and loads the standard documents and turns a document into a write tape. TakeCorpusFolder
 * must run before the benchmark flags are parsed, since it strips its own flag from argv.
 * LoadCorpus then reads every named file in full or returns nothing. WriteTape's constructor
 * drives RapidJSON's SAX parse through TapeHandler, which appends one event per callback to the
 * tape being built.
 */
#include "json_corpus.h"

#include <rapidjson/reader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

// 64 << 20 bytes is 64 MiB, the limit named in the error text.
constexpr std::uintmax_t kMaxDocumentSize = 64u << 20;
const char* const kDocumentNames[] = {"twitter", "canada", "citm_catalog"};
constexpr std::string_view kFolderFlag = "--json-dir=";

// Turns the parser's callbacks into tape events.
class TapeHandler {
public:
    // Every callback except RawNumber returns true so the parse goes on; a false return makes
    // RapidJSON stop with an error.
    explicit TapeHandler(WriteTape& tape) : tape_(tape) {}

    bool Null() { return Add(WriteEvent::kNull); }
    bool Bool(bool b) {
        WriteEvent e;
        e.kind = WriteEvent::kBoolean;
        e.flag = b;
        tape_.Add(e);
        return true;
    }
    bool Int(int i) { return Integer(i); }
    bool Uint(unsigned u) { return Integer(u); }
    bool Int64(std::int64_t i) { return Integer(i); }
    bool Uint64(std::uint64_t u) {
        // Values above INT64_MAX cannot be held as integer events, so they become doubles; e.g.
        // 18446744073709551615 goes on the tape as a double.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return Double(static_cast<double>(u));
        return Integer(static_cast<std::int64_t>(u));
    }
    bool Double(double d) {
        WriteEvent e;
        e.kind = WriteEvent::kDouble;
        e.number = d;
        tape_.Add(e);
        return true;
    }
    // Refused outright; raw numbers only arrive when the parse asks for numbers as strings, which
    // the flags used here do not.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        return Text(WriteEvent::kString, s, n);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return Text(WriteEvent::kName, s, n); }
    bool StartObject() { return Add(WriteEvent::kBeginObject); }
    bool EndObject(rapidjson::SizeType) { return Add(WriteEvent::kEndObject); }
    bool StartArray() { return Add(WriteEvent::kBeginArray); }
    bool EndArray(rapidjson::SizeType) { return Add(WriteEvent::kEndArray); }

private:
    bool Add(WriteEvent::Kind kind) {
        WriteEvent e;
        e.kind = kind;
        tape_.Add(e);
        return true;
    }
    bool Integer(std::int64_t i) {
        WriteEvent e;
        e.kind = WriteEvent::kInteger;
        e.integer = i;
        tape_.Add(e);
        return true;
    }
    bool Text(WriteEvent::Kind kind, const char* s, rapidjson::SizeType n) {
        WriteEvent e;
        e.kind = kind;
        // Copies the n bytes, so the event owns its text after the callback returns.
        e.text.assign(s, n);
        tape_.Add(std::move(e));
        return true;
    }

    WriteTape& tape_;
};

}  // namespace

std::string TakeCorpusFolder(int& argc, char** argv) {
    std::string folder;
    // Arguments other than the flag are moved down in place, with argv[0] kept; if the flag is
    // repeated, the last folder wins.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kFolderFlag.size()) == kFolderFlag) {
            folder.assign(arg.substr(kFolderFlag.size()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (folder.empty()) {
        const char* env = std::getenv("KQ_BENCH_JSON_DIR");
        // An empty variable counts as unset; the fallback KQ_BENCH_JSON_DIR macro comes from the
        // build.
        folder = env != nullptr && *env != '\0' ? env : KQ_BENCH_JSON_DIR;
    }
    return folder;
}

std::vector<CorpusDocument> LoadCorpus(const std::string& folder, std::string& error) {
    std::vector<CorpusDocument> docs;
    for (const char* name : kDocumentNames) {
        const std::filesystem::path path =
            std::filesystem::path(folder) / (std::string(name) + ".json");
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        // Any one missing, oversized or unreadable file fails the whole load, and documents
        // already read are dropped.
        if (ec) {
            error = path.string() + ": " + ec.message();
            return {};
        }
        if (size > kMaxDocumentSize) {
            error = path.string() + ": larger than 64 MiB";
            return {};
        }
        std::ifstream in(path, std::ios::binary);
        CorpusDocument doc{name, std::string(static_cast<std::size_t>(size), '\0')};
        // Reads the whole file at once into a string already sized to it.
        if (!in.read(doc.text.data(), static_cast<std::streamsize>(size))) {
            error = path.string() + ": could not be read";
            return {};
        }
        docs.push_back(std::move(doc));
    }
    return docs;
}

WriteTape::WriteTape(const std::string& json) {
    TapeHandler handler(*this);
    rapidjson::Reader reader;
    rapidjson::StringStream ss(json.c_str());
    // Full precision makes the parser return the double nearest to each number's text, so the tape
    // holds the document's exact values.
    if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(ss, handler).IsError()) {
        throw std::runtime_error("the document is no JSON");
    }
}
