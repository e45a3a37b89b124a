#pragma once

class QApplication;

namespace kq::app {

// The whole life of the program after the application object exists: the start-up in its fixed
// order, the event loop, then the ordered shutdown that stops every thread before the windows
// and the log transport go. Answers the exit code: 0 after a normal close, 2 when the command
// line (or KQ3_LOG_BROKER) is malformed, 1 when the start-up failed otherwise.
int runProgram(QApplication& app, int argc, char** argv);

}  // namespace kq::app
