#pragma once

#include <QByteArray>

namespace kq::ui {

// An icon as the kit draws it: its SVG text. The icon store's records are icon pictures, so a
// control can show one and remember which record it shows without knowing the store.
struct IconPicture {
    QByteArray SVG;  // the drawing, checked readable
};

}  // namespace kq::ui
