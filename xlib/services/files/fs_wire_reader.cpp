/*
 * Reads service JSON into kqzFile, kqzFileList and KQzFilePath records through static tables that
 * pair each wire name with a typed setter. readMembers walks an object's members, looks each name
 * up in an index built once from its table, and lets the setter check the JSON type and store the
 * value. Any value that fails is noted in WireRead.skipped and leaves its field unchanged.
 * readFileList reads its own members this way, then reads the "files" array record by record into
 * the list.
 */
#include "xlib/services/files/fs_wire_reader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/text/no_destructor.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzfilepath.h"

namespace kq::services {

namespace {

using json = nlohmann::json;

// Stores a member's value; the answer is the reason it could not, or null.
template <class R>
using Setter = const char* (*)(R& record, const json& value);

template <class R>
struct Member {
    const char* wireName;
    Setter<R> set;  // null: a member known to carry nothing a reader keeps (references)
};

// Each setter checks the JSON type first; when it does not match, the setter returns a fixed
// reason without touching the field.
template <class R, std::string R::*field>
const char* text(R& r, const json& v) {
    if (!v.is_string()) return "not a text";
    r.*field = v.get<std::string>();
    return nullptr;
}

template <class R, bool R::*field>
const char* flag(R& r, const json& v) {
    if (!v.is_boolean()) return "not a Boolean";
    r.*field = v.get<bool>();
    return nullptr;
}

// A text with a zone becomes local wall-clock time through parseIsoText. The string is read
// through get_ref, so it is not copied.
template <class R, TDateTime R::*field>
const char* dateTime(R& r, const json& v) {
    if (!v.is_string()) return "not a date-time text";
    const auto parsed = parseIsoText(v.get_ref<const std::string&>());
    if (!parsed) return "not an ISO-8601 date-time";
    r.*field = *parsed;
    return nullptr;
}

// Non-negative JSON integers arrive as unsigned and need only the upper check, while negative ones
// are checked both ways. For an int field, 3000000000 is "out of range" and 2.0 is "not a whole
// number".
template <class R, class N, N R::*field>
const char* whole(R& r, const json& v) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<N>::max())) return "out of range";
        r.*field = static_cast<N>(n);
        return nullptr;
    }
    if (!v.is_number_integer()) return "not a whole number";
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<N>::min() || n > std::numeric_limits<N>::max()) {
        return "out of range";
    }
    r.*field = static_cast<N>(n);
    return nullptr;
}

// The text goes to the record's SetAOGS rather than into a field.
template <class R>
const char* aog(R& r, const json& v) {
    if (!v.is_string()) return "not a text";
    r.SetAOGS(QString::fromStdString(v.get<std::string>()));
    return nullptr;
}

// The members of a record, by their names on the wire, in the order the service sends them.
const Member<kqzFile> kFileMembers[] = {
    {"AOG", &aog<kqzFile>},
    {"FullFN", &text<kqzFile, &kqzFile::FullFN>},
    {"fExists", &flag<kqzFile, &kqzFile::Exists>},
    {"fChecktime", &dateTime<kqzFile, &kqzFile::fChecktime>},
    {"WriteTime", &dateTime<kqzFile, &kqzFile::fWriteTime>},
    {"fcreatetime", &dateTime<kqzFile, &kqzFile::fcreatetime>},
    {"faccesstime", &dateTime<kqzFile, &kqzFile::faccesstime>},
    {"Size", &whole<kqzFile, qint64, &kqzFile::Size>},
    {"attr", &whole<kqzFile, int, &kqzFile::attr>},
    {"IsDir", &flag<kqzFile, &kqzFile::IsDir>},
    {"fonclient", &flag<kqzFile, &kqzFile::onClient>},
    {"fDownloaded", &flag<kqzFile, &kqzFile::downloaded>},
    {"Error", &text<kqzFile, &kqzFile::Error>},
    {"dlskipped", &flag<kqzFile, &kqzFile::dlskipped>},
    {"WriteTimeS", &text<kqzFile, &kqzFile::WriteTimeS>},
    {"AccessTimeS", &text<kqzFile, &kqzFile::AccessTimeS>},
    {"CreateTimeS", &text<kqzFile, &kqzFile::CreateTimeS>},
    {"CheckTimeS", &text<kqzFile, &kqzFile::CheckTimeS>},
    {"svWriteTime", &dateTime<kqzFile, &kqzFile::svWriteTime>},
    {"svAccessTime", &dateTime<kqzFile, &kqzFile::svAccessTime>},
    {"svCreateTime", &dateTime<kqzFile, &kqzFile::svCreateTime>},
    {"svCheckTime", &dateTime<kqzFile, &kqzFile::svCheckTime>},
    {"URL", &text<kqzFile, &kqzFile::URL>},
    {"ext", &text<kqzFile, &kqzFile::ext>},
    {"Parent", &text<kqzFile, &kqzFile::Parent>},
    {"fParentItem", nullptr},
    {"fJustFN", &text<kqzFile, &kqzFile::Justfn>},
    {"owner", nullptr},
    {"isRoot", &flag<kqzFile, &kqzFile::isRoot>},
    {"delim", &text<kqzFile, &kqzFile::delim>},
    {"UIObject", nullptr},
    {"ThreadObject", nullptr},
    {"fsx", nullptr},
    {"ChildItems", nullptr},
    {"flocal", nullptr},
};

// "files" is read apart, record by record.
const Member<kqzFileList> kListMembers[] = {
    {"AOG", &aog<kqzFileList>},
    {"files", nullptr},
    {"root", &text<kqzFileList, &kqzFileList::root>},
    {"fExists", &flag<kqzFileList, &kqzFileList::Exists>},
    {"fChecktime", &dateTime<kqzFileList, &kqzFileList::Checktime>},
    {"URL", &text<kqzFileList, &kqzFileList::URL>},
    {"RootItem", nullptr},
    {"delim", &text<kqzFileList, &kqzFileList::delim>},
    {"fFileLookup", nullptr},
};

// The reader stores only these four members of an upload result; other names are ignored.
const Member<KQzFilePath> kPathMembers[] = {
    {"AOG", &aog<KQzFilePath>},
    {"FullFN", &text<KQzFilePath, &KQzFilePath::FullFN>},
    {"URL", &text<KQzFilePath, &KQzFilePath::URL>},
    {"Error", &text<KQzFilePath, &KQzFilePath::Error>},
};

// Names starting with "$" or holding "@" anywhere, such as "$id" or "x@y", are skipped before
// lookup, whatever their value.
bool isAnnotation(std::string_view name) {
    return (!name.empty() && name.front() == '$') || name.find('@') != std::string_view::npos;
}

// The table as an index by wire name, made once per record type.
template <class R, std::size_t N>
const std::unordered_map<std::string_view, const Member<R>*>& indexOf(
    const Member<R> (&members)[N]) {
    // This is a static per template instance, so each table's index is built on its first call.
    // The keys view the wireName literals, which live as long as the program, and on a repeated
    // name emplace keeps the first row.
    static const kq::NoDestructor<std::unordered_map<std::string_view, const Member<R>*>> index(
        [&members] {
            std::unordered_map<std::string_view, const Member<R>*> byName;
            for (const Member<R>& member : members) byName.emplace(member.wireName, &member);
            return byName;
        }());
    return *index;
}

// A non-object gives ok false: null reports "no <what>" and anything else reports "<what> is not a
// JSON object". Null values, annotations, unknown names and rows without a setter are passed over
// silently, and ok is true even when skipped is not empty.
template <class R, std::size_t N>
WireRead readMembers(const json& in, R& out, const Member<R> (&members)[N], std::string_view what) {
    WireRead result;
    if (!in.is_object()) {
        result.error = in.is_null() ? std::string("no ").append(what)
                                    : std::string(what).append(" is not a JSON object");
        return result;
    }
    const auto& index = indexOf(members);
    for (const auto& [name, value] : in.items()) {
        if (value.is_null() || isAnnotation(name)) continue;
        const auto found = index.find(name);
        if (found == index.end() || !found->second->set) continue;
        // A refused value is noted as "name: reason", for example "Size: out of range", and
        // reading goes on with the next member.
        if (const char* why = found->second->set(out, value)) {
            result.skipped.push_back(std::string(name).append(": ").append(why));
        }
    }
    result.ok = true;
    return result;
}

template <class R, std::size_t N>
std::vector<std::string> namesOf(const Member<R> (&members)[N]) {
    std::vector<std::string> names;
    for (const Member<R>& member : members) names.emplace_back(member.wireName);
    return names;
}

}  // namespace

WireRead readFileRecord(const json& in, kqzFile& out) {
    return readMembers(in, out, kFileMembers, "file record");
}

WireRead readFilePath(const json& in, KQzFilePath& out) {
    return readMembers(in, out, kPathMembers, "upload result");
}

WireRead readFileList(const json& in, kqzFileList& out) {
    // "files" has a null setter, so readMembers passes it over; it is read below.
    WireRead result = readMembers(in, out, kListMembers, "file listing");
    if (!result.ok) return result;
    const auto files = in.find("files");
    if (files == in.end() || files->is_null()) return result;
    if (!files->is_array()) {
        result.skipped.emplace_back("files: not an array");
        return result;
    }
    // Too many records fail the whole listing before any record is added, although the list's own
    // members are already set by then.
    if (files->size() > kMaxListedRecords) {
        result.ok = false;
        result.error = "the listing holds " + std::to_string(files->size()) +
                       " records, more than " + std::to_string(kMaxListedRecords);
        return result;
    }
    std::size_t index = 0;
    // Each record is read into its own kqzFile. A record that is not an object is left out with a
    // "files[i]: ..." note, and the rest still load.
    for (const json& item : *files) {
        auto record = std::make_unique<kqzFile>();
        WireRead one = readFileRecord(item, *record);
        const std::string where = "files[" + std::to_string(index++) + "]";
        if (!one.ok) {
            result.skipped.push_back(where + ": " + one.error);
            continue;
        }
        // A kept record's notes are prefixed with its place, as in "files[2].Size: out of range".
        for (const std::string& note : one.skipped) result.skipped.push_back(where + "." + note);
        out.files()->add(std::move(record));
    }
    return result;
}

// Returns every wire name in table order, the ignored ones included.
std::vector<std::string> fileRecordWireNames() {
    return namesOf(kFileMembers);
}

std::vector<std::string> fileListWireNames() {
    return namesOf(kListMembers);
}

}  // namespace kq::services
