#include "xlib/ui/controls/rectangle_base.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "xlib/ui/controls/alpha_color.h"
#include "xlib/ui/controls/rect_path.h"

namespace {

constexpr float kRadiusTolerance = 0.0001f;

bool SameRadius(float a, float b) {
    return std::fabs(a - b) <= kRadiusTolerance;
}

// One axis of the drawing rectangle: deflated by half the stroke, or collapsed to its centre
// line when the stroke is thicker than the rectangle. Answers false when collapsed.
bool FitAxis(qreal& start, qreal& extent, qreal thickness) {
    if (thickness > extent) {
        start += extent / 2 - 0.005;
        extent = 0.01;
        return false;
    }
    start += thickness / 2;
    extent -= thickness;
    return true;
}

}  // namespace

txRectangleBase::txRectangleBase(QWidget* parent) : TXShape(parent) {}

void txRectangleBase::SetXRadius(float value) {
    if (SameRadius(xRadius_, value)) return;
    xRadius_ = value;
    update();
}

void txRectangleBase::SetYRadius(float value) {
    if (SameRadius(yRadius_, value)) return;
    yRadius_ = value;
    update();
}

void txRectangleBase::SetCorners(kq::ui::TCorners value) {
    if (corners_ == value) return;
    corners_ = value;
    update();
}

void txRectangleBase::SetCornerType(kq::ui::TCornerType value) {
    if (cornerType_ == value) return;
    cornerType_ = value;
    update();
}

void txRectangleBase::SetSides(kq::ui::TSides value) {
    if (sides_ == value) return;
    sides_ = value;
    update();
}

// The outline as a filled ring between the rectangle grown and shrunk by half the thickness:
// unlike a stroked path, it covers square corners fully.
QPainterPath txRectangleBase::StrokeRing(const QRectF& r, qreal thickness) const {
    const qreal half = thickness / 2;
    const auto grow = [half](float radius) { return radius > 0 ? radius + half : 0.0; };
    const auto shrink = [half](float radius) { return std::max<qreal>(radius - half, 0); };
    QPainterPath ring =
        kq::ui::detail::CornerPath(r.adjusted(-half, -half, half, half), grow(xRadius_),
                                   grow(yRadius_), corners_, cornerType_);
    const QRectF inner = r.adjusted(half, half, -half, -half);
    if (inner.width() > 0 && inner.height() > 0) {
        ring.addPath(kq::ui::detail::CornerPath(inner, shrink(xRadius_), shrink(yRadius_), corners_,
                                                cornerType_));
        ring.setFillRule(Qt::OddEvenFill);
    }
    return ring;
}

void txRectangleBase::paintEvent(QPaintEvent*) {
    const TBrush& fill = *FMXFill();
    const TStrokeBrush& stroke = *FMXStroke();
    bool drawFill = fill.Kind() != kq::ui::TBrushKind::None;
    const bool drawStroke = stroke.Kind() != kq::ui::TBrushKind::None && stroke.Thickness() > 0;

    // Every brush kind other than None is drawn as a solid colour.
    qreal x = 0, y = 0, w = width(), h = height();
    qreal thickness = stroke.Thickness();
    if (drawStroke) {
        // A stroke too thick for the rectangle is drawn thinner, for this paint only, and
        // leaves no room for the fill.
        const qreal minSide = std::min(w, h);
        const bool fitsX = FitAxis(x, w, thickness);
        const bool fitsY = FitAxis(y, h, thickness);
        if (!fitsX || !fitsY) {
            thickness = minSide;
            drawFill = false;
        }
    }
    QRectF r(x, y, w, h);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(PaintOpacity());
    const QColor strokeColor = kq::ui::ToQColor(stroke.Color());

    if (sides_ == kq::ui::AllSides) {
        if (drawFill) {
            painter.fillPath(
                kq::ui::detail::CornerPath(r, xRadius_, yRadius_, corners_, cornerType_),
                kq::ui::ToQColor(fill.Color()));
        }
        if (drawStroke) painter.fillPath(StrokeRing(r, thickness), strokeColor);
        return;
    }
    // Partial sides: the fill runs under the missing sides up to the outer edge, and only the
    // present sides are stroked, along the shape rectangle.
    const qreal half = drawStroke ? thickness / 2 : 0;
    QRectF fillRect = r;
    if (!sides_.testFlag(kq::ui::TSide::Left)) fillRect.setLeft(fillRect.left() - half);
    if (!sides_.testFlag(kq::ui::TSide::Top)) fillRect.setTop(fillRect.top() - half);
    if (!sides_.testFlag(kq::ui::TSide::Right)) fillRect.setRight(fillRect.right() + half);
    if (!sides_.testFlag(kq::ui::TSide::Bottom)) fillRect.setBottom(fillRect.bottom() + half);
    if (drawFill) {
        painter.fillPath(
            kq::ui::detail::CornerPath(fillRect, xRadius_, yRadius_, corners_, cornerType_),
            kq::ui::ToQColor(fill.Color()));
    }
    if (!drawStroke) return;
    // Square caps reach the corners that a flat end would leave half covered.
    painter.setPen(QPen(strokeColor, thickness, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QRectF s = r;
    if (sides_.testFlag(kq::ui::TSide::Top)) painter.drawLine(s.topLeft(), s.topRight());
    if (sides_.testFlag(kq::ui::TSide::Left)) painter.drawLine(s.topLeft(), s.bottomLeft());
    if (sides_.testFlag(kq::ui::TSide::Bottom)) painter.drawLine(s.bottomLeft(), s.bottomRight());
    if (sides_.testFlag(kq::ui::TSide::Right)) painter.drawLine(s.topRight(), s.bottomRight());
}
