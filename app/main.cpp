// kq3switch: the desktop control panel of a KQZ network switch.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
    // First, so that Qt takes its own options (-platform, -style, ...) off the command line.
    QApplication app(argc, argv);
    return kq::app::runProgram(app, argc, argv);
}
