/*
 * Maps a local test folder onto the server paths, public URLs, JSON file records and listings that
 * a file service reports. The constructor splits the path map into URL-prefix/folder pairs and
 * takes the server root from the first pair. localPath turns a server path into a local one
 * segment by segment, refusing segments that step upward or name a drive, and serverPathOf goes
 * the other way. record stats one item and builds its JSON object, which a RecordFault may
 * distort. listing puts the folder's own record first and then the records of the entries gathered
 * by collect, with one shared "$id" counter, while names gives the same entries as CR LF text.
 */
#include "fakes/fake_fs_folder.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace kq::fakes {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// Folds ASCII letters only, so bytes outside 'A'..'Z' (UTF-8 bytes included) stay as they are and
// matching never depends on the locale.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

// Separators are normalized so that server paths compare and split on '\' alone.
std::string withBackslashes(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// Replaces the first occurrence of `what` in `s`, letter case ignored.
std::string replaceFirstNoCase(std::string s, std::string_view what, std::string_view with) {
    // An empty pattern would be found at index 0 and `with` would be inserted at the front, so the
    // text is returned unchanged instead.
    if (what.empty()) return s;
    // Lowering works byte for byte and keeps the length, so an index found in the lowered copies
    // is valid in `s`. The match may sit anywhere in the text, not only at its start.
    const auto at = lower(s).find(lower(what));
    if (at != std::string::npos) s.replace(at, what.size(), with);
    return s;
}

std::int64_t unixMsOf(const struct timespec& t) {
    // Sub-millisecond parts are dropped. For example, tv_sec 2 with tv_nsec 345678901 gives 2345.
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

std::int64_t nowUnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The date-time members of a record that does not exist: day 0.
constexpr const char* kNoTime = "1899-12-30T00:00:00";

}  // namespace

// Example "*.svg" against "A.SVG": the '*' sets star=0 and resume=0. '.' fails against 'A', so the
// loop backtracks to m=1, n=1. Then '.', 's', 'v' and 'g' match without case, and the loop ends
// with m equal to the mask size, so the result is true.
bool maskMatches(std::string_view mask, std::string_view name) {
    // Iterative glob with one back-track point for the last '*'.
    std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// A line without '=' becomes an empty pair, so entries_ stays aligned with pathMap_. Only the
// first pair's folder has to be non-empty.
FakeFsFolder::FakeFsFolder(fs::path root, std::vector<std::string> pathMap)
    : root_(std::move(root)), pathMap_(std::move(pathMap)) {
    for (const std::string& line : pathMap_) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            entries_.emplace_back("", "");
        } else {
            entries_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    // This check guarantees that serverRoot_ is never empty, which localPath and serverPath rely
    // on.
    if (entries_.empty() || entries_.front().second.empty()) {
        throw std::invalid_argument("the path map needs a first line \"/url=server folder\"");
    }
    // Trailing separators are dropped, but at least one character is kept: "d:\files\" becomes
    // "d:\files", and "\" stays "\".
    serverRoot_ = withBackslashes(entries_.front().second);
    while (serverRoot_.size() > 1 && serverRoot_.back() == '\\') serverRoot_.pop_back();
}

// An empty relative path gives the root itself, with no trailing separator.
std::string FakeFsFolder::serverPath(std::string_view relative) const {
    std::string path = serverRoot_;
    if (!relative.empty()) path.append("\\").append(withBackslashes(std::string(relative)));
    return path;
}

std::optional<fs::path> FakeFsFolder::localPath(std::string_view serverPath) const {
    const std::string path = withBackslashes(std::string(serverPath));
    // The prefix test ignores case, so "D:\FILES\a" is accepted under the root "d:\files".
    if (lower(path).rfind(lower(serverRoot_), 0) != 0) return std::nullopt;
    // Lowering keeps the length, so the root's size also indexes the original path. rest is either
    // empty (the root itself) or starts at a separator.
    std::string_view rest = std::string_view(path).substr(serverRoot_.size());
    if (!rest.empty() && rest.front() != '\\') return std::nullopt;  // "d:\filesx" is not under it

    fs::path local = root_;
    while (!rest.empty()) {
        const auto cut = rest.find('\\');
        const std::string_view segment = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // The separator right after the root also yields an empty first segment here, as do
        // doubled or trailing separators.
        if (segment.empty()) continue;  // a doubled separator
        // These segments are refused so that no segment can step upward, switch drives or cut a
        // name short at a NUL.
        if (segment == "." || segment == ".." || segment.find(':') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        fs::path next = local / std::string(segment);
        std::error_code ec;
        // Only when the exact name is missing is the folder scanned for a name that is equal
        // without letter case; the first such entry in directory order wins. When nothing matches,
        // the unmatched name is kept, so the result can name a file that does not exist yet.
        // Directory errors only end the scan.
        if (!fs::exists(next, ec) && fs::is_directory(local, ec)) {
            const std::string wanted = lower(segment);
            for (const auto& entry : fs::directory_iterator(local, ec)) {
                if (lower(entry.path().filename().string()) == wanted) {
                    next = entry.path();
                    break;
                }
            }
        }
        local = std::move(next);
    }
    return local;
}

std::optional<fs::path> FakeFsFolder::localPathOfUrl(std::string_view url) const {
    return localPath(toPath(url));
}

std::string FakeFsFolder::serverPathOf(const fs::path& local) const {
    // lexically_relative never touches the disk. An empty result (paths that cannot be related)
    // and "." both give the server root.
    const fs::path relative = local.lexically_relative(root_);
    if (relative.empty() || relative == ".") return serverRoot_;
    return serverPath(relative.generic_string());
}

std::string FakeFsFolder::toUrl(std::string_view serverPath) const {
    std::string s(serverPath);
    // Pairs are applied in path-map order, each at most once, ignoring case. For example, with
    // "/url=d:\files", "d:\files\a\b.txt" becomes "/url\a\b.txt" and then "/url/a/b.txt". Empty
    // pairs from lines without '=' leave the text alone.
    for (const auto& [url, path] : entries_) s = replaceFirstNoCase(std::move(s), path, url);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string FakeFsFolder::toPath(std::string_view url) const {
    std::string s(url);
    // This is the reverse of toUrl: "/url/a/b.txt" becomes "d:\files/a/b.txt" and then
    // "d:\files\a\b.txt".
    for (const auto& [prefix, path] : entries_) s = replaceFirstNoCase(std::move(s), prefix, path);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string FakeFsFolder::timeText(std::int64_t unixMs, char separator) {
    // Division truncates toward zero, so a negative moment leaves a negative remainder. Borrowing
    // one second keeps ms in 0..999; for example, -1 becomes seconds -1 and ms 999.
    std::int64_t seconds = unixMs / 1000;
    std::int64_t ms = unixMs % 1000;
    if (ms < 0) {
        ms += 1000;
        seconds -= 1;
    }
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // The fields come out in the process's local time zone.
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, separator, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return text;
}

ordered_json FakeFsFolder::record(std::string_view serverPath, const RecordFault& fault,
                                  int& id) const {
    std::string path = withBackslashes(std::string(serverPath));
    const std::optional<fs::path> local = localPath(path);
    struct stat st {};
    // A path outside the root, or one that stat cannot read, is not on disk. The fault can only
    // turn an existing item into a missing one, never the reverse.
    const bool onDisk = local && ::stat(local->c_str(), &st) == 0;
    const bool exists = onDisk && !fault.notExists;
    const bool isDir = exists && S_ISDIR(st.st_mode);

    // Trailing separators are trimmed before splitting, so "d:\files\sub\" gives name "sub" and
    // parent "d:\files".
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '\\') trimmed.pop_back();
    const auto slash = trimmed.rfind('\\');
    const std::string justName = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    // ext keeps its dot and takes the last one: "a.tar.gz" gives ".gz", and "a" gives "".
    const auto dot = justName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : justName.substr(dot);

    // A single clock reading serves as the check time and, under writtenNow, as the write time, so
    // the two agree exactly.
    const std::int64_t now = nowUnixMs();
    const std::string check = timeText(now);
    // A missing item gets day 0. A file under writtenNow gets the check time. Otherwise the mtime
    // is used, so folders keep their real write time even under writtenNow.
    const std::string write = !exists                      ? kNoTime
                              : fault.writtenNow && !isDir ? check
                                                           : timeText(unixMsOf(st.st_mtim));
    const std::string access = exists ? timeText(unixMsOf(st.st_atim)) : kNoTime;
    // The create time is read from st_ctim, which on POSIX is the last status change.
    const std::string create = exists ? timeText(unixMsOf(st.st_ctim)) : kNoTime;
    // The "S" variants put a space where the 'T' was, and they are empty strings for missing items
    // instead of day 0.
    auto text = [&](const std::string& iso) {
        std::string s = iso;
        if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
        return exists ? s : std::string();
    };

    ordered_json r;
    // id is a reference, so successive records in one listing get successive "$id" values.
    r["$id"] = id++;
    r["@xdata.type"] = "XData.Default.kqzFile";
    r["AOG"] = "";
    r["FullFN"] = path;
    r["fExists"] = exists;
    r["fChecktime"] = check;
    r["WriteTime"] = write;
    r["fcreatetime"] = create;
    r["faccesstime"] = access;
    // sizeDelta changes only existing files; folders and missing items report 0.
    r["Size"] = exists && !isDir ? static_cast<std::int64_t>(st.st_size) + fault.sizeDelta : 0;
    r["attr"] = !exists ? 0 : isDir ? 0x10 : 0x20;
    r["IsDir"] = isDir;
    r["fonclient"] = false;
    r["fDownloaded"] = false;
    r["Error"] = fault.recordError;
    r["dlskipped"] = false;
    r["WriteTimeS"] = text(write);
    r["AccessTimeS"] = text(access);
    r["CreateTimeS"] = text(create);
    r["CheckTimeS"] = text(check);
    r["svWriteTime"] = write;
    r["svAccessTime"] = access;
    r["svCreateTime"] = create;
    r["svCheckTime"] = check;
    r["URL"] = toUrl(path);
    r["ext"] = ext;
    r["Parent"] = parent;
    r["fParentItem"] = nullptr;
    r["fJustFN"] = justName;
    r["owner"] = nullptr;
    r["isRoot"] = false;
    r["delim"] = "\\";
    r["UIObject"] = nullptr;
    r["ThreadObject"] = nullptr;
    r["fsx"] = nullptr;
    r["ChildItems"] = ordered_json::array();
    r["flocal"] = nullptr;
    return r;
}

void FakeFsFolder::collect(const fs::path& folder, std::string_view mask, bool dirs, bool files,
                           bool recurse, std::vector<fs::path>& out) const {
    // Each folder is read completely and sorted before anything is added, so the output follows
    // name order. A folder's contents follow right after the folder itself. Reaching kMaxListed in
    // one folder, or in the whole output, throws. A folder that cannot be opened adds nothing.
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entries.size() >= kMaxListed) throw std::runtime_error("too many entries to list");
        entries.push_back(entry);
    }
    // Sorting uses path comparison, so letter case counts.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto& entry : entries) {
        if (out.size() >= kMaxListed) throw std::runtime_error("too many entries to list");
        // The mask filters files only. Folders are added whenever dirs is set, whatever their
        // names, and recursion happens whether or not they are added.
        if (entry.is_directory(ec)) {
            if (dirs) out.push_back(entry.path());
            if (recurse) collect(entry.path(), mask, dirs, files, recurse, out);
        } else if (files && maskMatches(mask, entry.path().filename().string())) {
            out.push_back(entry.path());
        }
    }
}

ordered_json FakeFsFolder::listing(std::string_view serverPath, std::string_view mask, bool dirs,
                                   bool files, bool recurse, const RecordFault& fault) const {
    const std::string path = withBackslashes(std::string(serverPath));
    // The list takes "$id" 1, the root record 2, and the entries 3 onward.
    int id = 1;
    ordered_json list;
    list["$id"] = id++;
    list["@xdata.type"] = "XData.Default.kqzFileList";
    list["AOG"] = "";
    ordered_json items = ordered_json::array();
    ordered_json rootRecord = record(path, fault, id);
    rootRecord["isRoot"] = true;
    // The listing's fExists is copied from the root record, so it reflects the notExists fault
    // too.
    const bool exists = rootRecord["fExists"].get<bool>();
    items.push_back(std::move(rootRecord));

    std::vector<fs::path> found;
    const std::optional<fs::path> local = localPath(path);
    std::error_code ec;
    if (local && fs::is_directory(*local, ec)) collect(*local, mask, dirs, files, recurse, found);
    // Each entry is turned back into a server path and gets the same fault as the root.
    for (const fs::path& entry : found) items.push_back(record(serverPathOf(entry), fault, id));

    list["files"] = std::move(items);
    list["root"] = path;
    list["fExists"] = exists;
    list["fChecktime"] = timeText(nowUnixMs());
    list["URL"] = toUrl(path);
    list["RootItem"] = nullptr;
    list["delim"] = "\\";
    list["fFileLookup"] = nullptr;
    return list;
}

// This is the same walk as listing but with no root line and no records. No matches or a missing
// folder give an empty string, and there is never a trailing CR LF.
std::string FakeFsFolder::names(std::string_view serverPath, std::string_view mask, bool dirs,
                                bool files, bool recurse) const {
    std::vector<fs::path> found;
    const std::optional<fs::path> local = localPath(serverPath);
    std::error_code ec;
    if (local && fs::is_directory(*local, ec)) collect(*local, mask, dirs, files, recurse, found);
    std::string text;
    for (const fs::path& entry : found) {
        if (!text.empty()) text.append("\r\n");
        text.append(serverPathOf(entry));
    }
    return text;
}

}  // namespace kq::fakes
