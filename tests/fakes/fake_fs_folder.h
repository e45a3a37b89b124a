#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::fakes {

// What a record may be told to say instead of the truth (a fault switch).
struct RecordFault {
    bool notExists = false;      // fExists false whatever the disk says
    std::string recordError{};   // the record's Error member
    std::int64_t sizeDelta = 0;  // added to a file's true size in its record
    bool writtenNow = false;     // a file's write time is the moment of the look
};

// The folder a fake file service serves, seen the way the service's clients see it: server
// paths with "\" separators under the server root (the first path-map entry's folder), public
// URLs through the path map, and the records and listings of the file-service contract, written
// as the service writes them (annotation members, null members and all). Server paths never
// reach outside the folder: ".." or drive segments are refused. Thread-safe (no state changes
// after construction).
class FakeFsFolder {
public:
    // `pathMap`: lines "URL prefix=server folder"; the first line's folder maps to `root`.
    FakeFsFolder(std::filesystem::path root, std::vector<std::string> pathMap);

    const std::filesystem::path& root() const { return root_; }
    const std::string& serverRoot() const { return serverRoot_; }
    const std::vector<std::string>& pathMap() const { return pathMap_; }

    // "d:\files" + "\" + relative ("/" or "\" separated).
    std::string serverPath(std::string_view relative) const;
    // The local file for a server path under the server root; nothing when the path is outside
    // it or names a parent or a drive. Existing names are matched without letter case.
    std::optional<std::filesystem::path> localPath(std::string_view serverPath) const;
    // The local file for a public URL (through the path map), as localPath.
    std::optional<std::filesystem::path> localPathOfUrl(std::string_view url) const;
    std::string serverPathOf(const std::filesystem::path& local) const;
    std::string toUrl(std::string_view serverPath) const;
    std::string toPath(std::string_view url) const;

    // The record of one file or folder ("$id" numbering goes on from `id`).
    nlohmann::ordered_json record(std::string_view serverPath, const RecordFault& fault,
                                  int& id) const;
    // A listing: the folder's own record (isRoot) first, then its entries in name order.
    nlohmann::ordered_json listing(std::string_view serverPath, std::string_view mask, bool dirs,
                                   bool files, bool recurse, const RecordFault& fault) const;
    // The full server paths of a listing's entries, one per line (CR LF).
    std::string names(std::string_view serverPath, std::string_view mask, bool dirs, bool files,
                      bool recurse) const;

    // Local wall-clock time of a moment (milliseconds since 1970 UTC) as the service writes its
    // date-times: "2024-05-01T10:20:30.123", `separator` between date and time.
    static std::string timeText(std::int64_t unixMs, char separator = 'T');

    static constexpr std::size_t kMaxListed = 100000;  // entries of one listing

private:
    void collect(const std::filesystem::path& folder, std::string_view mask, bool dirs, bool files,
                 bool recurse, std::vector<std::filesystem::path>& out) const;

    std::filesystem::path root_;
    std::vector<std::string> pathMap_;
    std::vector<std::pair<std::string, std::string>> entries_;  // URL prefix, server folder
    std::string serverRoot_;
};

// "*.svg" against "A.SVG": '*' any run, '?' one character, letter case ignored.
bool maskMatches(std::string_view mask, std::string_view name);

}  // namespace kq::fakes
