#pragma once

#include <string>
#include <vector>

namespace kq::services {

// The facts of a program's own process that the application manager works from.
struct AppProcess {
    std::string exePath;            // full path of the executable
    std::vector<std::string> args;  // the items after the program path, as the process got them
};

// This process: the executable from /proc/self/exe (argv[0] made absolute when that fails)
// and the arguments from argv.
AppProcess currentProcess(int argc, const char* const* argv);

// The folder of a path, ending in "/"; empty when the path names no folder.
std::string folderOf(const std::string& path);

// The command line as one text for display: items joined by blanks, an item holding a blank,
// a quote or nothing set in double quotes (inner quotes doubled).
std::string displayCommandLine(const std::string& exePath, const std::vector<std::string>& args);

}  // namespace kq::services

namespace kq::services {

// Splits a command-line text into items: blanks and tabs separate, double quotes group (a
// doubled quote inside quotes is one quote). The inverse of displayCommandLine's quoting.
std::vector<std::string> splitCommandLine(const std::string& text);

}  // namespace kq::services
