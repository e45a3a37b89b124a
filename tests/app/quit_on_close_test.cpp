#include "app/quit_on_close.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

// Runs the event loop with `action` queued; true when the loop ended by itself within the bound.
bool loopEndsAfter(QApplication& app, std::function<void()> action, int boundMs) {
    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        timedOut = true;
        app.exit(0);
    });
    bound.start(boundMs);
    QTimer::singleShot(0, action);
    app.exec();
    return !timedOut;
}

TEST(QuitWhenClosed, ClosingTheMainWindowEndsTheLoopWhileAnotherWindowIsOpen) {
    int argc = 1;
    char name[] = "quit_on_close_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QWidget mainWindow;
    QWidget other;
    kq::app::quitWhenClosed(&mainWindow);
    mainWindow.show();
    other.show();

    // Another window closing leaves the loop running (the check runs on the next loop pass).
    EXPECT_FALSE(loopEndsAfter(
        app, [&] { other.close(); }, 300));
    other.show();
    EXPECT_TRUE(loopEndsAfter(
        app, [&] { mainWindow.close(); }, 5000));
    EXPECT_TRUE(other.isVisible());
}

}  // namespace
