#pragma once

// The two paint descriptions a shape paints with (TXShape::FMXFill and FMXStroke): a fill brush
// and a stroke brush, one look each. The kit's own brushes (txBrush, txStroke) keep a look per
// state and copy the active one into these.

#include <QObject>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

class TBrush : public QObject {
    Q_OBJECT
    Q_PROPERTY(kq::ui::TBrushKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(quint32 Color READ Color WRITE SetColor)

public:
    TBrush(kq::ui::TBrushKind kind, kq::ui::ArgbValue color, QObject* parent = nullptr);

    kq::ui::TBrushKind Kind() const { return kind_; }
    void SetKind(kq::ui::TBrushKind kind);
    kq::ui::ArgbValue Color() const { return color_; }
    void SetColor(kq::ui::ArgbValue color);

    // Copies kind and colour; fires onChanged once.
    void Assign(const TBrush& other);

    // Fired after every change that altered a value.
    std::function<void()> onChanged;

protected:
    void Changed();

private:
    kq::ui::TBrushKind kind_;
    kq::ui::ArgbValue color_;
};

class TStrokeBrush : public TBrush {
    Q_OBJECT
    Q_PROPERTY(float Thickness READ Thickness WRITE SetThickness)

public:
    TStrokeBrush(kq::ui::TBrushKind kind, kq::ui::ArgbValue color, QObject* parent = nullptr);

    float Thickness() const { return thickness_; }
    void SetThickness(float thickness);

    // Copies kind, colour and thickness; fires onChanged once.
    void Assign(const TStrokeBrush& other);

private:
    float thickness_ = 1.0f;
};
