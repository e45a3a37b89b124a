/*
 * Keeps SVG text with a renderer loaded from it. Setting the picture or the aspect flag schedules
 * a repaint, painting draws into PaintRect, and every resize emits resized.
 */
#include "app/windows/image_control.h"

#include <QPainter>

tImageControl::tImageControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void tImageControl::SetBitmap(const QByteArray& svg) {
    svg_ = svg;
    renderer_.load(svg_);
    update();
}

void tImageControl::SetKeepAspect(bool on) {
    keepAspect_ = on;
    update();
}

QSizeF tImageControl::PictureSize() const {
    if (!renderer_.isValid()) return {};
    return renderer_.viewBoxF().size();
}

QRectF tImageControl::PaintRect() const {
    const QSizeF own = size();
    const QSizeF picture = PictureSize();
    // Without aspect or a picture, the whole control is filled. For example, a 785x77 picture in a
    // 400x400 control scales to 400x39.2 at the top left.
    if (!keepAspect_ || picture.isEmpty()) return QRectF(QPointF(0, 0), own);
    return QRectF(QPointF(0, 0), picture.scaled(own, Qt::KeepAspectRatio));
}

void tImageControl::paintEvent(QPaintEvent*) {
    if (!renderer_.isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&painter, PaintRect());
}

void tImageControl::resizeEvent(QResizeEvent*) {
    emit resized();
}
