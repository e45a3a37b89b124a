#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace kq::settings {

// The largest settings file of an object (TAO::Load): a settings object is a few hundred bytes,
// so a file far beyond that is no settings file, and reading it would only hold up the start.
inline constexpr std::size_t kMaxSettingsFileBytes = 1024u * 1024u;

// The whole of the regular file `path`, at most `maxBytes` of it (kq::files::readRegularFile:
// a pipe, a device or a folder is refused at once); false with `error` set to why, the file
// left as it was.
bool readFileBytes(const QString& path, std::size_t maxBytes, std::string& bytes,
                   std::string& error);

// Settings text as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and
// is dropped; without one, valid UTF-8 is taken as it is and anything else as Latin-1.
std::string settingsTextToUtf8(std::string_view bytes);

}  // namespace kq::settings
