#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace xsettings {

// Called after the new text is complete on disk and before it replaces the old file; answering
// false abandons the replacement (the old file stays as it was). Tests use it to stand in for a
// crash at the worst moment.
using BeforeReplaceHook = std::function<bool()>;

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to disk and renames it
// over `path`, so that a reader sees either the old file or the whole new one, never a part.
// True when the rename succeeded; otherwise `error` says why and the temporary file is gone.
bool replaceFileContents(const QString& path, std::string_view bytes, std::string& error,
                         const BeforeReplaceHook& beforeReplace = {});

// The whole file; false with `error` set when it cannot be read.
bool readFileBytes(const QString& path, std::string& bytes, std::string& error);

// Settings text as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and
// is dropped; without one, valid UTF-8 is taken as it is and anything else as Latin-1.
std::string settingsTextToUtf8(std::string_view bytes);

}  // namespace xsettings
