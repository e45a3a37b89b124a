// kq3switch: the desktop control panel of a KQZ network switch.
#include <QApplication>
#include <optional>

#include "app/startup.h"
#include "app/stop_signals.h"

int main(int argc, char** argv) {
    // Before anything writes: Qt may warn on stderr before the window shows.
    kq::app::ignoreBrokenPipes();
    // The help and a malformed command line need no display, so they come before the
    // application object, whose creation fails without one.
    if (const std::optional<int> code = kq::app::commandLineExit(argc, argv)) return *code;
    // Then the application object, so that the platform takes its own options off the line.
    QApplication app(argc, argv);
    return kq::app::runProgram(app, argc, argv);
}
