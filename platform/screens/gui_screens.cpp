#include "platform/screens/gui_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "platform/sysinfo/screens.h"

namespace kq::screens {

std::vector<sysinfo::ScreenInfo> guiApplicationScreens() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return {};
    // QScreen objects live on the GUI thread and change under any other; a worker (the log
    // transport answering "init" before the info text was built) reads none.
    if (QThread::currentThread() != app->thread()) return {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<sysinfo::ScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect bounds = screen->geometry();
        screens.push_back(sysinfo::ScreenInfo{
            screen->name().toStdString(), screen == primary, double(bounds.x()), double(bounds.y()),
            double(bounds.width()), double(bounds.height()), screen->devicePixelRatio()});
    }
    return screens;
}

void installGuiScreensSource() {
    sysinfo::setScreensSource(&guiApplicationScreens);
}

}  // namespace kq::screens
