/*
 * Holds the two brushes a shape paints with and turns their changes into repaints. While a
 * BeginUpdate/EndUpdate bracket is open, changes are held back and the closing EndUpdate repaints
 * once.
 */
#include "xlib/ui/controls/shape.h"

TXShape::TXShape(QWidget* parent)
    : QWidget(parent),
      fmxFill_(new TBrush(kq::ui::TBrushKind::Solid, 0xFFE0E0E0u, this)),
      fmxStroke_(new TStrokeBrush(kq::ui::TBrushKind::Solid, 0xFF000000u, this)) {
    fmxFill_->onChanged = [this] { FillChanged(); };
    fmxStroke_->onChanged = [this] { StrokeChanged(); };
}

TXShape::~TXShape() {
    // The brushes die with this QObject; stop them from calling back into a half-destroyed shape.
    fmxFill_->onChanged = nullptr;
    fmxStroke_->onChanged = nullptr;
}

void TXShape::SetFMXFill(TBrush* brush) {
    // A null brush, or the owned brush itself, is ignored. Otherwise Assign fires onChanged once,
    // which repaints through FillChanged.
    if (brush && brush != fmxFill_) fmxFill_->Assign(*brush);
}

void TXShape::SetFMXStroke(TStrokeBrush* brush) {
    if (brush && brush != fmxStroke_) fmxStroke_->Assign(*brush);
}

QRectF TXShape::ShapeRect() const {
    QRectF r(0, 0, width(), height());
    if (fmxStroke_->Kind() != kq::ui::TBrushKind::None) {
        const qreal half = fmxStroke_->Thickness() / 2.0;
        // Example: a 100 x 40 shape with a stroke 4 thick gives (2, 2, 96, 36).
        r.adjust(half, half, -half, -half);
    }
    return r;
}

void TXShape::BeginUpdate() {
    ++updateDepth_;
}

void TXShape::EndUpdate() {
    // An EndUpdate with no matching BeginUpdate does nothing. The repaint comes when the outermost
    // bracket closes, whether or not anything changed.
    if (updateDepth_ > 0 && --updateDepth_ == 0) update();
}

void TXShape::FillChanged() {
    if (!IsUpdating()) update();
}

void TXShape::StrokeChanged() {
    if (!IsUpdating()) update();
}
