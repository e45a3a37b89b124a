#include "xlib/ui/icons/builtin_icons.h"

#include <QFile>
#include <QString>

#include "platform/text/ascii_text.h"
#include "xlib/ui/icons/icon_paths.h"

// A static library drops an unreferenced resource unless it is registered by hand.
static void InitIconsResource() {
    Q_INIT_RESOURCE(icons);
}

namespace kq::ui {

QByteArray builtInIconSvg(std::string_view name) {
    const std::string lower = kq::text::lowerAscii(name);
    if (!iconNameProblem(lower).empty() || !lower.ends_with("-svg")) return {};
    InitIconsResource();
    QFile file(QStringLiteral(":/kq/icons/") + QString::fromStdString(lastDashToDot(lower)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace kq::ui
