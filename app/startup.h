#pragma once

#include <functional>
#include <optional>

class QApplication;

namespace kq::services {
struct AppUpdateHost;
}

namespace kq::app {

// What a program built around runProgram may change in it.
struct ProgramOptions {
    // Adjusts what the update thread is given before it is made (a test build stops its swap
    // after a step, the way a power cut would).
    std::function<void(kq::services::AppUpdateHost&)> adjustUpdateHost;
};

// Before the application object exists: parses the command line on its own. Answers the exit
// code when the program must end at once: 0 after printing the help (--help, -h), 2 after
// printing the parser's message for a malformed line; nothing when the program goes on.
std::optional<int> commandLineExit(int argc, char** argv);

// The whole life of the program after the application object exists: the start-up in its fixed
// order, the event loop, then the ordered shutdown that stops every thread before the windows
// and the log transport go. Answers the exit code: 0 after a normal close, 2 when the command
// line (or KQ3_LOG_BROKER) is malformed, 1 when the start-up failed otherwise.
//
// A restart into a new build is watched on the way out: when the new build does not come up
// within the trial's bound (kq::services::RestartTrial::bound: 30 s plus the start sleep), this
// build puts itself back and starts again.
int runProgram(QApplication& app, int argc, char** argv, const ProgramOptions& options = {});

}  // namespace kq::app
