// kq3switch: the desktop control panel of a KQZ network switch.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
    // First, so that the platform takes its own options off the command line.
    QApplication app(argc, argv);
    return kq::app::runProgram(app, argc, argv);
}
