/*
 * Gathers the running process's executable path and arguments, and turns argument lists into one
 * display text and back. currentProcess prefers the /proc link and falls back to argv[0].
 * displayCommandLine quotes any item that is empty or holds a blank, tab or quote, doubling inner
 * quotes; splitCommandLine undoes that quoting.
 */
#include "xlib/services/identity/app_process.h"

#include <filesystem>
#include <system_error>

namespace kq::services {

AppProcess currentProcess(int argc, const char* const* argv) {
    AppProcess process;
    std::error_code ec;
    // The error_code overload does not throw; without /proc the read fails and ec takes the
    // fallback path.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        process.exePath = self.string();
    } else if (argc > 0 && argv[0] != nullptr) {
        // absolute resolves against the current directory, so "bin/app" started from "/home/u"
        // becomes "/home/u/bin/app"; lexically_normal then removes "." and ".." steps.
        process.exePath = std::filesystem::absolute(argv[0], ec).lexically_normal().string();
        if (ec) process.exePath = argv[0];
    }
    // Starts at 1 to skip the program path; null entries are dropped.
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) process.args.emplace_back(argv[i]);
    return process;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "/opt/app/app.exe" gives "/opt/app/"; "app.exe" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

std::string quotedIfNeeded(const std::string& item) {
    // An empty item falls through and becomes "\"\"", so splitting the text still yields an empty
    // item; a\"b becomes "a""b".
    if (!item.empty() && item.find_first_of(" \t\"") == std::string::npos) return item;
    std::string text = "\"";
    for (char c : item) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

}  // namespace

std::string displayCommandLine(const std::string& exePath, const std::vector<std::string>& args) {
    std::string text = quotedIfNeeded(exePath);
    for (const std::string& item : args) text.append(" ").append(quotedIfNeeded(item));
    return text;
}

}  // namespace kq::services

namespace kq::services {

std::vector<std::string> splitCommandLine(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    bool inItem = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                item += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                item += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
            // Marking the item at the quote lets "" produce an empty item.
            inItem = true;
        } else if (c == ' ' || c == '\t') {
            if (inItem) items.push_back(std::move(item));
            item.clear();
            inItem = false;
        } else {
            item += c;
            inItem = true;
        }
    }
    // The last item has no trailing blank to end it; an unclosed quote keeps the rest of the text
    // as that item.
    if (inItem) items.push_back(std::move(item));
    return items;
}

}  // namespace kq::services
