#pragma once

#include <QObject>
#include <functional>

#include "xlib/ui/kit_types.h"

// The corner and side shape of a txRectangle. Every write is reported, changed or not. A new
// border has no corners, so a radius alone leaves the corners square.
class txBorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Radius READ Radius WRITE SetRadius)
    Q_PROPERTY(xui::TSides Sides READ Sides WRITE SetSides)
    Q_PROPERTY(xui::TCorners Corners READ Corners WRITE SetCorners)

public:
    explicit txBorder(QObject* parent = nullptr) : QObject(parent) {}

    int Radius() const { return radius_; }
    xui::TSides Sides() const { return sides_; }
    xui::TCorners Corners() const { return corners_; }

    void SetRadius(int radius);
    void SetSides(xui::TSides sides);
    void SetCorners(xui::TCorners corners);

    std::function<void(txBorder*)> onChanged;

private:
    void Changed();

    int radius_ = 0;
    xui::TSides sides_ = xui::AllSides;
    xui::TCorners corners_;
};
