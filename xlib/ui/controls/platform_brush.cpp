/*
 * Keeps the kind and colour of a fill and, for a stroke, also a thickness, and calls the single
 * onChanged callback after each write that alters something. The setters compare first, so writing
 * an equal value stays silent. Assign copies without comparing and always fires once.
 */
#include "xlib/ui/controls/platform_brush.h"

TBrush::TBrush(kq::ui::TBrushKind kind, kq::ui::ArgbValue color, QObject* parent)
    : QObject(parent), kind_(kind), color_(color) {}

void TBrush::SetKind(kq::ui::TBrushKind kind) {
    if (kind_ == kind) return;
    kind_ = kind;
    Changed();
}

void TBrush::SetColor(kq::ui::ArgbValue color) {
    if (color_ == color) return;
    color_ = color;
    Changed();
}

void TBrush::Assign(const TBrush& other) {
    kind_ = other.kind_;
    color_ = other.color_;
    Changed();
}

void TBrush::Changed() {
    if (onChanged) onChanged();
}

TStrokeBrush::TStrokeBrush(kq::ui::TBrushKind kind, kq::ui::ArgbValue color, QObject* parent)
    : TBrush(kind, color, parent) {}

void TStrokeBrush::SetThickness(float thickness) {
    if (thickness_ == thickness) return;
    thickness_ = thickness;
    Changed();
}

void TStrokeBrush::Assign(const TStrokeBrush& other) {
    // Thickness is copied first, so the one callback fired by the base Assign already sees it.
    thickness_ = other.thickness_;
    TBrush::Assign(other);
}
