#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kq::settings {

// The whole file; false with `error` set when it cannot be read.
bool readFileBytes(const QString& path, std::string& bytes, std::string& error);

// Settings text as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and
// is dropped; without one, valid UTF-8 is taken as it is and anything else as Latin-1.
std::string settingsTextToUtf8(std::string_view bytes);

}  // namespace kq::settings
