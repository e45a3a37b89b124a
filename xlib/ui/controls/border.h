#pragma once

#include <QObject>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

// The corner and side shape of a txRectangle. Every write is reported, changed or not. A new
// border has no corners, so a radius alone leaves the corners square.
class txBorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Radius READ Radius WRITE SetRadius)
    Q_PROPERTY(kq::ui::TSides Sides READ Sides WRITE SetSides)
    Q_PROPERTY(kq::ui::TCorners Corners READ Corners WRITE SetCorners)

public:
    explicit txBorder(QObject* parent = nullptr) : QObject(parent) {}

    int Radius() const { return radius_; }
    kq::ui::TSides Sides() const { return sides_; }
    kq::ui::TCorners Corners() const { return corners_; }

    void SetRadius(int radius);
    void SetSides(kq::ui::TSides sides);
    void SetCorners(kq::ui::TCorners corners);

    std::function<void(txBorder*)> onChanged;

private:
    void Changed();

    int radius_ = 0;
    kq::ui::TSides sides_ = kq::ui::AllSides;
    kq::ui::TCorners corners_;
};
