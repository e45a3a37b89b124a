/*
 * Paints a caption and an SVG picture on top of the base rectangle's look, and turns Space or
 * Enter into clicked(). Every setter stores its value and schedules a repaint. Layout places both
 * parts from the current size and settings on each call, so paintEvent, BitmapRect and TextRect
 * always agree. paintEvent paints the base first, then the picture, the caption and the focus
 * ring, faded by PaintOpacity.
 */
#include "app/windows/toolbar_button.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "xlib/ui/controls/alpha_color.h"

namespace {
// Space between the bitmap and the caption.
constexpr qreal kGap = 2;
// The keyboard focus ring: dark blue, readable on the light and the dark faces.
constexpr QRgb kFocusRing = 0xFF1F4E99u;
}  // namespace

tToolbarButton::tToolbarButton(QWidget* parent) : txRectangle(parent) {
    // Flat until the owner colours it; the pressed look stays while hovered.
    Fill()->SetKind(kq::ui::TBrushKind::None);
    Stroke()->SetKind(kq::ui::TBrushKind::None);
    setStaysDown(true);
    setCursor(Qt::PointingHandCursor);
}

void tToolbarButton::SetText(const QString& text) {
    text_ = text;
    update();
}

void tToolbarButton::SetBitmap(const QByteArray& svg) {
    bitmap_ = svg;
    renderer_.load(bitmap_);
    update();
}

void tToolbarButton::SetBitmapSize(float size) {
    bitmapSize_ = size;
    update();
}

void tToolbarButton::SetBitmapPosition(BitmapPlace place) {
    bitmapPosition_ = place;
    update();
}

void tToolbarButton::SetFontSize(float size) {
    fontSize_ = size;
    update();
}

void tToolbarButton::SetBold(bool on) {
    bold_ = on;
    update();
}

void tToolbarButton::SetFontColor(kq::ui::ArgbValue c) {
    fontColor_ = c;
    update();
}

void tToolbarButton::SetDownFontColor(kq::ui::ArgbValue c) {
    downFontColor_ = c;
    update();
}

QFont tToolbarButton::CaptionFont() const {
    QFont f = font();
    // The pixel size is rounded and kept at least 1, so a size of 0.4 still gives a 1-pixel font.
    f.setPixelSize(std::max(1, qRound(fontSize_)));
    f.setBold(bold_);
    return f;
}

QSizeF tToolbarButton::BitmapPaintSize() const {
    // Empty when there is no valid picture, a size of 0 or less, or a view box without height, and
    // Layout then treats the button as caption only.
    if (!renderer_.isValid() || bitmapSize_ <= 0) return {};
    const QSizeF box = renderer_.viewBoxF().size();
    if (box.height() <= 0) return {};
    // The width keeps the view box's aspect ratio: a 48×24 view box at size 20 paints 40×20.
    return QSizeF(bitmapSize_ * box.width() / box.height(), bitmapSize_);
}

void tToolbarButton::Layout(QRectF* bitmap, QRectF* text) const {
    const QRectF r = rect();
    const QSizeF b = BitmapPaintSize();
    QSizeF t;
    if (!text_.isEmpty()) {
        const QFontMetricsF fm(CaptionFont());
        t = QSizeF(fm.horizontalAdvance(text_), fm.height());
    }
    *bitmap = QRectF();
    *text = QRectF();
    // With only one part to show, it is centred in the button and the gap is not used.
    if (t.isEmpty()) {
        if (!b.isEmpty()) *bitmap = QRectF(r.center() - QPointF(b.width(), b.height()) / 2, b);
        return;
    }
    if (b.isEmpty()) {
        *text = QRectF(r.center() - QPointF(t.width(), t.height()) / 2, t);
        return;
    }
    if (bitmapPosition_ == bpTop) {
        // The picture, the gap and the caption are centred as one stack: at height 60, picture 24
        // and caption 16, top is (60−24−2−16)/2 = 9 and the caption starts at 35. When the stack
        // is taller than the button, top is negative and both parts reach past the edges.
        const qreal top = (r.height() - b.height() - kGap - t.height()) / 2;
        *bitmap = QRectF(QPointF((r.width() - b.width()) / 2, top), b);
        *text = QRectF(QPointF((r.width() - t.width()) / 2, top + b.height() + kGap), t);
    } else {
        // The same centring across the width, with each part centred vertically on its own.
        const qreal left = (r.width() - b.width() - kGap - t.width()) / 2;
        *bitmap = QRectF(QPointF(left, (r.height() - b.height()) / 2), b);
        *text = QRectF(QPointF(left + b.width() + kGap, (r.height() - t.height()) / 2), t);
    }
}

QRectF tToolbarButton::BitmapRect() const {
    QRectF b, t;
    Layout(&b, &t);
    return b;
}

QRectF tToolbarButton::TextRect() const {
    QRectF b, t;
    Layout(&b, &t);
    return t;
}

void tToolbarButton::paintEvent(QPaintEvent* event) {
    txRectangle::paintEvent(event);
    QRectF b, t;
    Layout(&b, &t);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the picture, the caption and the focus ring painted here.
    painter.setOpacity(PaintOpacity());
    if (!b.isEmpty()) renderer_.render(&painter, b);
    if (!t.isEmpty()) {
        painter.setFont(CaptionFont());
        // Down() chooses between the pressed and the normal caption colour.
        painter.setPen(kq::ui::ToQColor(Down() ? downFontColor_ : fontColor_));
        painter.drawText(t, Qt::AlignCenter, text_);
    }
    // The ring lies 2 pixels inside the edges, drawn over the caption.
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(kFocusRing), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    }
}

void tToolbarButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Any modifier but the keypad one passes the key to the base class, so keypad Enter
            // clicks and Shift+Space does not.
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            event->accept();
            emit clicked();
            return;
        default:
            break;
    }
    txRectangle::keyPressEvent(event);
}

// Repaints so that the ring appears now, not at the next unrelated paint.
void tToolbarButton::focusInEvent(QFocusEvent* event) {
    txRectangle::focusInEvent(event);
    update();
}

void tToolbarButton::focusOutEvent(QFocusEvent* event) {
    txRectangle::focusOutEvent(event);
    update();
}
