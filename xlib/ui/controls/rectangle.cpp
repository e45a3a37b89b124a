/*
 * Makes a shape rectangle react to the pointer: enter and leave switch Fill and Stroke between
 * their normal and hot looks, and SetDown picks the down look. Each change of an active look is
 * copied into the shape's own fill and stroke brushes, which do the painting. Mouse events record
 * the button and position, emit clicked on a left release inside, and pass on to the Int* hooks.
 * Border changes go straight to the base's sides, corners and radii.
 */
#include "xlib/ui/controls/rectangle.h"

#include <QMouseEvent>

#include "xlib/ui/controls/control_helpers.h"
#include "xlib/ui/controls/label.h"

txRectangle::txRectangle(QWidget* parent)
    : txRectangleBase(parent),
      fill_(new txBrush(this)),
      stroke_(new txStroke(this)),
      border_(new txBorder(this)),
      hotFill_(new txBrush(this)),
      hotStroke_(new txStroke(this)),
      downFill_(new txBrush(this)),
      downStroke_(new txBrush(this)) {
    // The handlers below read the owner's active look, not the state they are passed.
    stroke_->onChanged = [this](txStrokeState* s) { StrokeChanged(s); };
    fill_->onChanged = [this](txBrushState* s) { FillChanged(s); };
    border_->onChanged = [this](txBorder* b) { BorderChanged(b); };
    // Pointer moves arrive without a pressed button too.
    setMouseTracking(true);
}

void txRectangle::SetHot(bool v) {
    // The looks switch before the hot flag is written, so the change handlers may run first. A
    // stroke look that was never written is refused, and the stroke then stays as it was.
    fill_->SetActive(v ? fill_->Hot() : fill_->Normal());
    stroke_->SetActive(v ? stroke_->Hot() : stroke_->Normal());
    hot_ = v;
}

void txRectangle::SetDown(bool v) {
    down_ = v;
    fill_->SetStaysDown(v ? staysDown_ : false);
    // Leaving the down look falls back to the hot look only while the pointer is still marked hot.
    fill_->SetActive(v ? fill_->Down() : hot_ ? fill_->Hot() : fill_->Normal());
}

void txRectangle::SP(QWidget* parent) {
    setParent(parent);
    if (parent) show();
}

void txRectangle::createLabel() {
    PanelTextlbl = new txlabel(this);
    kq::ui::AlignClient(*PanelTextlbl);
    PanelTextlbl->SetFontColor(0xFF000000u);
    PanelTextlbl->SetBold(true);
    PanelTextlbl->sethAlign(kq::ui::xtCenter);
    PanelTextlbl->setvAlign(kq::ui::xtCenter);
}

void txRectangle::FillChanged(txBrushState*) {
    BeginUpdate();
    // The bracket folds the kind and colour writes into one repaint. Any kind other than None is
    // copied as Solid.
    const txBrushState& active = *fill_->Active();
    if (active.Kind() != kq::ui::TBrushKind::None) {
        FMXFill()->SetKind(kq::ui::TBrushKind::Solid);
        FMXFill()->SetColor(active.color());
    } else {
        FMXFill()->SetKind(kq::ui::TBrushKind::None);
    }
    EndUpdate();
}

void txRectangle::StrokeChanged(txStrokeState*) {
    const txStrokeState& active = *stroke_->Active();
    if (active.Kind() != kq::ui::TBrushKind::None) {
        FMXStroke()->SetKind(kq::ui::TBrushKind::Solid);
        FMXStroke()->SetColor(active.color());
        FMXStroke()->SetThickness(active.Thickness());
    } else {
        FMXStroke()->SetKind(kq::ui::TBrushKind::None);
    }
}

void txRectangle::BorderChanged(txBorder* sender) {
    SetSides(sender->Sides());
    SetCorners(sender->Corners());
    // The one border radius feeds both axes.
    SetXRadius(float(sender->Radius()));
    SetYRadius(float(sender->Radius()));
}

void txRectangle::IntMouseEnter() {
    if (enableHot_) SetHot(true);
}

void txRectangle::IntMouseLeave() {
    if (enableHot_) SetHot(false);
}

void txRectangle::Resize() {
    IntResize();
}

void txRectangle::StoreMouse(const QMouseEvent& event) {
    const QPointF p = event.position();
    mx_ = float(p.x());
    my_ = float(p.y());
}

void txRectangle::mousePressEvent(QMouseEvent* event) {
    event->accept();
    StoreMouse(*event);
    mButton_ = event->button();
    IntMouseDown();
}

void txRectangle::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    StoreMouse(*event);
    IntMouseMove();
}

void txRectangle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The click is emitted before the pressed state is cleared, so a handler still sees it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    StoreMouse(*event);
    mButton_ = event->button();
    IntMouseUp();
}

void txRectangle::enterEvent(QEnterEvent*) {
    IntMouseEnter();
}

void txRectangle::leaveEvent(QEvent*) {
    IntMouseLeave();
}

void txRectangle::resizeEvent(QResizeEvent*) {
    Resize();
}
