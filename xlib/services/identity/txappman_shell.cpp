// The application manager's shell opens: the desktop's opener for files and URLs.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "xlib/services/identity/txappman.h"
#include "zorv/client/tlogtest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpener = "xdg-open";

tlogtest& log() {
    return zorvCFG("txAppMan");
}

// Logs the reason at error level and answers kShellFailed, so each early exit is a single return.
int failed(const char* operation, const std::string& why) {
    log().error(operation, why);
    return txAppMan::kShellFailed;
}

// "scheme:..." with a scheme of two characters or more (so "c:" is no scheme).
bool looksLikeUrl(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

int txAppMan::ShellOpen(const std::string& file, const std::vector<std::string>& params,
                        const std::string& folder) {
    log().Send("ShellOpen", file, xNormal);
    if (file.empty()) return failed("ShellOpen", "nothing to open");
    if (!params.empty()) {
        return failed("ShellOpen", "the desktop opener takes " + file + " alone, not parameters");
    }
    std::error_code ec;
    // The folder is checked first, so a bad folder is not reported as a missing file.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        return failed("ShellOpen", "no such folder: " + folder);
    }
    // A relative file is looked up under the folder. An absolute file replaces the folder in the
    // "/" join, so it is used as given.
    const fs::path path = folder.empty() ? fs::path(file) : fs::path(folder) / file;
    // Errors are absorbed by ec, so a path that cannot be checked counts as missing and must then
    // look like a URL.
    const bool isPath = fs::exists(path, ec);
    if (!isPath && !looksLikeUrl(file)) return failed("ShellOpen", "no such file: " + file);

    // findExecutable searches PATH and answers an empty string when nothing is found.
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kOpener));
    if (opener.isEmpty()) {
        return failed("ShellOpen", std::string("no desktop opener (") + kOpener + ") on PATH");
    }
    // A file name that begins with "-" would read as an option of the opener.
    const std::string item = isPath && file.front() == '-' ? "./" + file : file;
    // startDetached fills pid only when the opener starts.
    qint64 pid = 0;
    if (!QProcess::startDetached(opener, QStringList{QString::fromStdString(item)},
                                 QString::fromStdString(folder), &pid)) {
        return failed("ShellOpen", opener.toStdString() + " did not start");
    }
    return static_cast<int>(pid);
}

int txAppMan::ShellOpenAdmin(const std::string& file, const std::vector<std::string>&,
                             const std::string&) {
    // The file is logged, but the parameters and folder are not looked at.
    return failed("ShellOpenAdmin",
                  "running " + file + " as administrator is not supported on this system");
}
