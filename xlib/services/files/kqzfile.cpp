/*
 * Implements the server-file record and its local counterpart. kqzLocalFile answers each question
 * with a fresh stat of FullFN, counting only regular files. It compares that file's modification
 * time with its record's svWriteTime after both pass through dayMs, and its two SetPath methods
 * derive FullFN from the record's path or name. kqzFile parses its text times on demand, creates
 * its counterpart lazily, keeps ChildItems free of duplicates and splits FullFN into level lines.
 */
#include "xlib/services/files/kqzfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/text/ascii_text.h"
#include "xlib/services/files/fs_paths.h"
#include "xlib/services/files/fs_text.h"
#include "xlib/services/files/fs_time.h"

namespace {

using kq::services::dayMs;
using kq::services::nativePath;

std::optional<struct stat> statOf(const std::string& name) {
    if (name.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(nativePath(name).c_str(), &st) != 0) return std::nullopt;
    return st;
}

// A folder or other non-regular entry counts as absent, so Exists is false and size, Attr and the
// times report 0 for it.
std::optional<struct stat> fileStat(const std::string& name) {
    auto st = statOf(name);
    if (st && !S_ISREG(st->st_mode)) return std::nullopt;
    return st;
}

// Whole seconds become milliseconds and the nanoseconds are truncated to milliseconds: tv_sec 10
// with tv_nsec 1'999'999 gives 10001.
TDateTime timeOf(const struct timespec& t) {
    return kq::services::fromUnixMs(static_cast<std::int64_t>(t.tv_sec) * 1000 +
                                    t.tv_nsec / 1'000'000);
}

TDateTime parsedTime(const std::string& text) {
    const auto parsed = kq::services::parseIsoText(text);
    // A text that does not parse throws rather than giving a zero time, so an empty WriteTimeS
    // also throws.
    if (!parsed) throw std::invalid_argument("'" + text + "' is not a valid date and time");
    return *parsed;
}

}  // namespace

// ---- kqzLocalFile ---------------------------------------------------------------------------

kqzLocalFile::kqzLocalFile(kqzFile* serverFile) : ServerFile(serverFile) {}

// Takes the text after the last '/' of the native form of the name; with no '/' the whole name is
// returned.
std::string kqzLocalFile::JustFN() const {
    const std::string name = nativePath(FullFN);
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

TDateTime kqzLocalFile::WriteTime() const {
    const auto st = fileStat(FullFN);
    return st ? timeOf(st->st_mtim) : TDateTime{};
}

TDateTime kqzLocalFile::CreateTime() const {
    const auto st = fileStat(FullFN);
    return st ? timeOf(st->st_ctim) : TDateTime{};
}

TDateTime kqzLocalFile::AccessTime() const {
    const auto st = fileStat(FullFN);
    return st ? timeOf(st->st_atim) : TDateTime{};
}

qint64 kqzLocalFile::size() const {
    const auto st = fileStat(FullFN);
    return st ? static_cast<qint64>(st->st_size) : 0;
}

int kqzLocalFile::Attr() const {
    const auto st = fileStat(FullFN);
    return st ? static_cast<int>(st->st_mode) : 0;
}

bool kqzLocalFile::Exists() const {
    return fileStat(FullFN).has_value();
}

// Both times pass through dayMs before comparing; the result 2 (no file, or no record) makes each
// of isOlder, isNewer and isSame false.
int kqzLocalFile::compareWithServer() const {
    const auto st = fileStat(FullFN);
    if (!st || !ServerFile) return 2;
    const std::int64_t local = dayMs(timeOf(st->st_mtim));
    const std::int64_t server = dayMs(ServerFile->svWriteTime);
    return local < server ? -1 : local > server ? 1 : 0;
}

bool kqzLocalFile::isOlder() const {
    return compareWithServer() == -1;
}

bool kqzLocalFile::isNewer() const {
    return compareWithServer() == 1;
}

bool kqzLocalFile::isSame() const {
    return compareWithServer() == 0;
}

std::string kqzLocalFile::SetPathRelative(const std::string& aLocalRoot,
                                          const std::string& aServerRoot) {
    // Without a record the server path is empty and the delimiter falls back to '\'.
    std::string server = ServerFile ? ServerFile->FullFN : std::string();
    std::string root = aServerRoot;
    const std::string delim = ServerFile ? ServerFile->delim : std::string("\\");
    // A one-character delimiter other than '\' is rewritten to '\' in both the path and the root
    // so that localPathUnder sees one separator; delim '/' turns "/srv/a/b.txt" into
    // "\srv\a\b.txt".
    if (delim.size() == 1 && delim != "\\") {
        server = kq::services::replaceAll(server, delim[0], '\\');
        root = kq::services::replaceAll(root, delim[0], '\\');
    }
    // A path that cannot be mapped leaves FullFN empty, and an empty name then makes Exists false
    // and size 0.
    FullFN = kq::services::localPathUnder(server, root, aLocalRoot).value_or(std::string());
    return FullFN;
}

std::string kqzLocalFile::SetPathExplicit(const std::string& aLocalDir) {
    const std::string name = ServerFile ? ServerFile->Justfn : std::string();
    // Only a plain name stays in the folder: no separator of either kind, no drive, no "." or
    // "..", nothing absolute.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\:") == std::string::npos &&
                       name.find('\0') == std::string::npos;
    // The folder goes through nativePath before the join, and a rejected name yields an empty
    // FullFN, not the folder itself.
    FullFN = plain ? (std::filesystem::path(nativePath(aLocalDir)) / name).string() : std::string();
    return FullFN;
}

// ---- kqzFile --------------------------------------------------------------------------------

kqzFile::kqzFile() = default;
kqzFile::~kqzFile() = default;

TDateTime kqzFile::WriteTime() const {
    return parsedTime(WriteTimeS);
}

TDateTime kqzFile::AccessTime() const {
    return parsedTime(AccessTimeS);
}

TDateTime kqzFile::CreateTime() const {
    return parsedTime(CreateTimeS);
}

TDateTime kqzFile::Checktime() const {
    return parsedTime(CheckTimeS);
}

kqzLocalFile& kqzFile::local() {
    // The counterpart is created once and then kept, so later calls return the same object, whose
    // ServerFile points back at this record.
    if (!local_) local_ = std::make_unique<kqzLocalFile>(this);
    return *local_;
}

void kqzFile::AddChild(kqzFile* aFile) {
    // The linear search keeps the list free of duplicates, which is why running UpdateLookup again
    // adds no child twice.
    if (std::find(ChildItems.begin(), ChildItems.end(), aFile) == ChildItems.end()) {
        ChildItems.push_back(aFile);
    }
}

// Example: FullFN "C:\a\b.txt" with RemoveRoot "C:" trims to "a\b.txt" once the leading '\' is
// dropped, giving the lines "a\=a" and "a\b.txt=b.txt".
void kqzFile::Strip(std::vector<std::string>& alist, const std::string& RemoveRoot) const {
    alist.clear();
    std::string s = FullFN;
    if (!RemoveRoot.empty()) {
        s = kq::text::replaceFirstNoCase(s, RemoveRoot, "");
        if (!s.empty() && s.front() == '\\') s.erase(s.begin());
    }
    std::size_t levelStart = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') continue;
        alist.push_back(s.substr(0, i + 1) + "=" + s.substr(levelStart, i - levelStart));
        levelStart = i + 1;
    }
    // The name on the last line comes from the untrimmed FullFN, so it stays whole even when
    // RemoveRoot removed text from the path.
    const auto slash = FullFN.rfind('\\');
    alist.push_back(s + "=" + (slash == std::string::npos ? FullFN : FullFN.substr(slash + 1)));
}
