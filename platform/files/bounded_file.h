#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kq::files {

// Why a file was not read.
enum class ReadRefusal {
    None,        // it was read
    Missing,     // nothing under that name (or a link to nothing)
    NotRegular,  // a folder, a named pipe, a device, a socket
    TooLarge,    // more bytes than the reader allows
    Unreadable,  // the system refused to open or read it
};

struct FileRead {
    std::string bytes;  // the whole file when ok()
    ReadRefusal refusal = ReadRefusal::None;
    std::string error;  // "<path>: <why>" when not ok(), for the caller's log record

    bool ok() const { return refusal == ReadRefusal::None; }
};

// The whole of the regular file at `path` (a link is followed to what it names), at most
// `maxBytes` of it. Anything else is refused without a wait and without reading a byte of it:
// a named pipe or a device (a link to /dev/zero, say) is not opened at all, and one put in the
// file's place after that check is opened without blocking and refused. The size is checked
// while reading, not taken from the file's record, so a file that grows (or a file of the
// kernel's that reports no size) never costs more than `maxBytes` + 1 bytes. The file itself is
// never changed. Any thread.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace kq::files
