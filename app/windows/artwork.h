#pragma once

#include <QByteArray>
#include <QString>

// The window's named pictures, as SVG text from the resource built into the library:
// "unit" (one switching unit), "socket" (behind each position button), "settings", "reload",
// "expand", "rotate180" and "screen". An unknown name answers empty text.
namespace kq::windows {

QByteArray Svg(const QString& name);

}  // namespace kq::windows
