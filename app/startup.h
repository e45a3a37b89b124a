#pragma once

#include <optional>

class QApplication;

namespace kq::app {

// Before the application object exists: parses the command line on its own. Answers the exit
// code when the program must end at once: 0 after printing the help (--help, -h), 2 after
// printing the parser's message for a malformed line; nothing when the program goes on.
std::optional<int> commandLineExit(int argc, char** argv);

// The whole life of the program after the application object exists: the start-up in its fixed
// order, the event loop, then the ordered shutdown that stops every thread before the windows
// and the log transport go. Answers the exit code: 0 after a normal close, 2 when the command
// line (or KQ3_LOG_BROKER) is malformed, 1 when the start-up failed otherwise.
int runProgram(QApplication& app, int argc, char** argv);

}  // namespace kq::app
