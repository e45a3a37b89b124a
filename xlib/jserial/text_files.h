#pragma once

#include <cstddef>
#include <string>

// Whole text files, as the serializer front end and its users read and write them.

namespace kq::jserial {
// The largest file StringFromFile reads.
inline constexpr std::size_t kMaxTextFileBytes = 16u * 1024u * 1024u;
}  // namespace kq::jserial

// Writes `text` (UTF-8, no byte-order mark) to `fn`, creating its folder and missing parents.
// The file is saved as settings files are (kq::core::saveFileContents): replaced as a whole, so a
// reader sees the old or the new contents, never a part; a link is followed, a read-only file
// left as it is.
// Answers 0; on failure -1, with "Stringtofile = <why>" sent at error level through the master
// logger.
int StringtoFile(const std::string& text, const std::string& fn);

// Reads the whole file `fn` into `text` as UTF-8. The encoding follows a byte-order mark (UTF-8,
// UTF-16 LE or BE); without one the bytes are taken as UTF-8 when they are valid UTF-8, else as
// Windows-1252. Answers -1 when the file does not exist, 2 when it cannot be read, is no regular
// file (a pipe or a device is refused without being opened) or holds more than
// kMaxTextFileBytes, counted while reading (then "StringFromFile = <path>: <why>" is sent at
// error level through the master logger), 0 on success. `text` is set only on success.
int StringFromFile(std::string& text, const std::string& fn);
