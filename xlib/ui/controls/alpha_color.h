#pragma once

#include <QColor>

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui {

inline QColor ToQColor(ArgbValue c) {
    return QColor::fromRgba(c);
}

// A TColor drops alpha and stores the channels red first, from the low byte: 0x00BBGGRR.
inline constexpr TColor AlphaColorToColor(ArgbValue c) {
    return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
}

}  // namespace kq::ui
