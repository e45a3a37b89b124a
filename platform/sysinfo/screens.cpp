#include "platform/sysinfo/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace kq::sysinfo {

std::vector<ScreenInfo> guiApplicationScreens() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<ScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect bounds = screen->geometry();
        screens.push_back(ScreenInfo{screen->name().toStdString(), screen == primary,
                                     double(bounds.x()), double(bounds.y()), double(bounds.width()),
                                     double(bounds.height()), screen->devicePixelRatio()});
    }
    return screens;
}

}  // namespace kq::sysinfo
