#pragma once

#include <QPainterPath>

#include "xlib/ui/controls/shape.h"

// A rectangle drawn from the shape's two brushes, with radii, a corner set, a corner kind and a
// side set. Subclasses publish brushes of their own as Fill and Stroke.
class txRectangleBase : public TXShape {
    Q_OBJECT
    Q_PROPERTY(float XRadius READ XRadius WRITE SetXRadius)
    Q_PROPERTY(float YRadius READ YRadius WRITE SetYRadius)
    Q_PROPERTY(kq::ui::TCorners Corners READ Corners WRITE SetCorners)
    Q_PROPERTY(kq::ui::TCornerType CornerType READ CornerType WRITE SetCornerType)
    Q_PROPERTY(kq::ui::TSides Sides READ Sides WRITE SetSides)

public:
    explicit txRectangleBase(QWidget* parent = nullptr);

    float XRadius() const { return xRadius_; }
    float YRadius() const { return yRadius_; }
    kq::ui::TCorners Corners() const { return corners_; }
    kq::ui::TCornerType CornerType() const { return cornerType_; }
    kq::ui::TSides Sides() const { return sides_; }

    // Each setter stores the value and repaints only when it differs.
    virtual void SetXRadius(float value);
    virtual void SetYRadius(float value);
    virtual void SetCorners(kq::ui::TCorners value);
    virtual void SetCornerType(kq::ui::TCornerType value);
    virtual void SetSides(kq::ui::TSides value);

protected:
    void paintEvent(QPaintEvent* event) override;
    // How opaque the rectangle paints itself: a look that fades the whole control (a disabled
    // button) lowers it. Painted, not a graphics effect, which Qt does not draw for a widget
    // shown through a graphics proxy.
    virtual qreal PaintOpacity() const { return 1.0; }

private:
    QPainterPath StrokeRing(const QRectF& r, qreal thickness) const;

    float xRadius_ = 0;
    float yRadius_ = 0;
    kq::ui::TCorners corners_ = kq::ui::AllCorners;
    kq::ui::TCornerType cornerType_ = kq::ui::TCornerType::Round;
    kq::ui::TSides sides_ = kq::ui::AllSides;
};
