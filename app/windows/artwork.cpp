#include "app/windows/artwork.h"

#include <QFile>

// A static library drops an unreferenced resource unless it is registered by hand.
static void InitArtResource() {
    Q_INIT_RESOURCE(art);
}

namespace kq::windows {

QByteArray Svg(const QString& name) {
    InitArtResource();
    QFile file(QStringLiteral(":/kq3/art/") + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace kq::windows
