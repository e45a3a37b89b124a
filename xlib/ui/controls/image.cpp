#include "xlib/ui/controls/image.h"

#include <QImage>
#include <QPainter>

#include "xlib/ui/controls/alpha_color.h"
#include "xlib/ui/controls/picture_bytes.h"
#include "zorv/client/tlogtest.h"

// The picture is stretched to the widget's full rectangle, whatever its own proportions.
tximage::tximage(QWidget* parent) : QWidget(parent) {
    renderer_.setAspectRatioMode(Qt::IgnoreAspectRatio);
}

void tximage::setIcon(const QByteArray& svg) {
    // The same bytes keep the record; other bytes detach it, so IconRecord names only the record
    // that is shown.
    if (iconRecord_ && iconRecord_->SVG != svg) iconRecord_ = nullptr;
    icon_ = svg;
    kq::log::zorvOf(*this).Send("SVGtext", QString::fromUtf8(svg), xNormal);
    // Drawn from its own bytes only: the renderer would open files the drawing names.
    if (const std::string problem = kq::ui::svgSourceProblem(svg);
        !svg.isEmpty() && !problem.empty()) {
        kq::log::zorvOf(*this).error("setIcon", "the drawing " + problem);
        // Empty bytes leave the renderer invalid, so paintEvent draws nothing.
        renderer_.load(QByteArray());
    } else {
        renderer_.load(svg);
    }
    update();
}

void tximage::setIcon(const kq::ui::IconPicture* icon) {
    iconRecord_ = icon;
    setIcon(icon ? icon->SVG : QByteArray());
}

void tximage::SetIconColor(kq::ui::ArgbValue c) {
    iconColor_ = c;
    update();
}

void tximage::paintEvent(QPaintEvent*) {
    if (!renderer_.isValid() || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    // Device pixels keep the picture sharp: a 24 x 24 widget at ratio 2 renders into 48 x 48.
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&p, QRectF(0, 0, width(), height()));
        if (iconColor_ != 0) {
            // SourceIn keeps each pixel's alpha and takes the fill colour, so only drawn parts are
            // tinted.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, width(), height()), kq::ui::ToQColor(iconColor_));
        }
    }
    // Drawn offscreen first so the tint never touches the widget's background.
    QPainter(this).drawImage(QPointF(0, 0), picture);
}
