#pragma once

// Outline of a rectangle with shaped corners, shared by the rectangle painting. Internal.

#include <QPainterPath>
#include <QRectF>

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui::detail {

// Corners outside `corners`, and all corners when a radius is not positive, stay square. Radii
// are clamped to half the rectangle so opposite corners never overlap.
QPainterPath CornerPath(const QRectF& r, qreal xRadius, qreal yRadius, TCorners corners,
                        TCornerType type);

}  // namespace kq::ui::detail
