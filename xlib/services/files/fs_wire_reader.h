#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class kqzFile;
class kqzFileList;
class KQzFilePath;

// Reads the file service's records from the JSON the service sends. Members are matched by
// their names on the wire through an explicit table (a record's field "fExists" fills Exists,
// "fJustFN" Justfn, ...). Annotation members ("$id", "$ref", "@xdata.type": any name starting
// with "$" or holding "@"), members that are null and members the table does not know are
// ignored; a member of the wrong type is skipped and noted.
namespace kq::services {

struct WireRead {
    bool ok = false;
    std::string error;                 // why nothing was read, when not ok
    std::vector<std::string> skipped;  // "Size: not a whole number", ...
};

inline constexpr std::size_t kMaxListedRecords = 200000;

// A record; not ok when `in` is not an object (null included).
WireRead readFileRecord(const nlohmann::json& in, kqzFile& out);
// A listing: its members and every object of its "files" array as a record (owned by `out`);
// not ok when `in` is not an object or lists more than kMaxListedRecords.
WireRead readFileList(const nlohmann::json& in, kqzFileList& out);
WireRead readFilePath(const nlohmann::json& in, KQzFilePath& out);

// The wire names the record readers know, in the order the service sends them.
std::vector<std::string> fileRecordWireNames();
std::vector<std::string> fileListWireNames();

}  // namespace kq::services
