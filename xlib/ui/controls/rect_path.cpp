/*
 * Builds a closed rectangle outline whose chosen corners are rounded, bevelled or cut inward, for
 * the rectangle painter to fill. CornerPath walks clockwise from the top edge and adds the
 * straight edges. It hands each chosen corner to AddCorner, which draws from the corner's start
 * point, already reached, to its end point.
 */
#include "xlib/ui/controls/rect_path.h"

#include <algorithm>

namespace kq::ui::detail {
namespace {

// Control-point factor of a cubic that approximates a quarter ellipse.
constexpr qreal kArc = 0.5522847498;

// Draws the corner at `c` from `from` (already the current point) to `to`.
void AddCorner(QPainterPath& path, QPointF from, QPointF c, QPointF to, TCornerType type) {
    // The fourth point of the box spanned by from, c and to, which lies inside the shape: for the
    // top-right corner it is (rt - rx, t + ry). Round bends toward c, InnerRound bends toward this
    // point, and InnerLine runs through it.
    const QPointF opposite = from + to - c;
    switch (type) {
        case TCornerType::Round:
            path.cubicTo(from + kArc * (c - from), to + kArc * (c - to), to);
            break;
        case TCornerType::Bevel:
            path.lineTo(to);
            break;
        case TCornerType::InnerRound:
            path.cubicTo(from + kArc * (opposite - from), to + kArc * (opposite - to), to);
            break;
        case TCornerType::InnerLine:
            path.lineTo(opposite);
            path.lineTo(to);
            break;
    }
}

}  // namespace

QPainterPath CornerPath(const QRectF& r, qreal xRadius, qreal yRadius, TCorners corners,
                        TCornerType type) {
    QPainterPath path;
    // Clamping example: a 100 x 40 rectangle with both radii at 30 gives rx 30 and ry 20.
    const qreal rx = std::min(xRadius, r.width() / 2);
    const qreal ry = std::min(yRadius, r.height() / 2);
    if (rx <= 0 || ry <= 0 || !corners) {
        path.addRect(r);
        return path;
    }
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const bool tl = corners.testFlag(TCorner::TopLeft);
    const bool tr = corners.testFlag(TCorner::TopRight);
    const bool br = corners.testFlag(TCorner::BottomRight);
    const bool bl = corners.testFlag(TCorner::BottomLeft);

    // With a square top-left corner the walk starts at the corner itself, and closeSubpath later
    // draws the left edge back up to it.
    path.moveTo(tl ? QPointF(l + rx, t) : QPointF(l, t));
    if (tr) {
        path.lineTo(rt - rx, t);
        AddCorner(path, {rt - rx, t}, {rt, t}, {rt, t + ry}, type);
    } else {
        path.lineTo(rt, t);
    }
    if (br) {
        path.lineTo(rt, b - ry);
        AddCorner(path, {rt, b - ry}, {rt, b}, {rt - rx, b}, type);
    } else {
        path.lineTo(rt, b);
    }
    if (bl) {
        path.lineTo(l + rx, b);
        AddCorner(path, {l + rx, b}, {l, b}, {l, b - ry}, type);
    } else {
        path.lineTo(l, b);
    }
    if (tl) {
        path.lineTo(l, t + ry);
        AddCorner(path, {l, t + ry}, {l, t}, {l + rx, t}, type);
    }
    path.closeSubpath();
    return path;
}

}  // namespace kq::ui::detail
