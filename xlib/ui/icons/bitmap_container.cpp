/*
 * Stores named icon pictures, each as SVG bytes or as a decoded image, and renders them as pixmaps
 * of a requested size, centred with the aspect ratio kept. A non-zero colour tints the drawing
 * only when all of its fairly opaque pixels already share one colour. Multicoloured icons
 * therefore keep their own colours. A setter that refuses its input leaves any existing entry
 * untouched.
 */
#include "xlib/ui/icons/bitmap_container.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>

#include "platform/files/bounded_file.h"
#include "xlib/ui/controls/alpha_color.h"
#include "xlib/ui/controls/picture_bytes.h"

namespace kq::ui {

namespace {

// An icon file larger than this is not a picture the store means to draw.
constexpr std::size_t kMaxPictureFileBytes = 4u * 1024u * 1024u;

}  // namespace

void BitmapContainer::add(const QString& name) {
    // Overwrites any picture already stored under this name with an empty entry; hasPicture then
    // answers false for it.
    items_[name] = Item{};
}

bool BitmapContainer::setSvg(const QString& name, const QByteArray& svg) {
    if (!svgProblem(svg).empty()) return false;
    items_[name] = Item{svg, {}};
    return true;
}

bool BitmapContainer::setImage(const QString& name, const QImage& image) {
    if (image.isNull()) return false;
    items_[name] = Item{{}, boundedIconImage(image)};
    return true;
}

bool BitmapContainer::loadFile(const QString& name, const QString& file) {
    const kq::files::FileRead read =
        kq::files::readRegularFile(QFile::encodeName(file).toStdString(), kMaxPictureFileBytes);
    // When readRegularFile reports the read as not ok, this returns false and leaves the entry as
    // it was.
    if (!read.ok()) return false;
    const QByteArray bytes = QByteArray::fromStdString(read.bytes);
    // The extension alone, in any letter case, picks SVG. Everything else goes to the image
    // decoder: its problem text is dropped, and a failed decode gives a null image, which setImage
    // refuses.
    if (file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return setSvg(name, bytes);
    std::string problem;
    return setImage(name, decodeIconImage(bytes, problem));
}

bool BitmapContainer::hasPicture(const QString& name) const {
    const auto it = items_.find(name);
    return it != items_.end() && (!it->second.svg.isEmpty() || !it->second.image.isNull());
}

QPixmap BitmapContainer::picture(const QString& name, QSize size, ArgbValue color) const {
    if (!hasPicture(name)) return {};
    const Item& item = items_.at(name);
    // An entry that has SVG bytes renders as SVG even if it also holds an image.
    return item.svg.isEmpty() ? imagePicture(item.image, size, color)
                              : svgPicture(item.svg, size, color);
}

QByteArray BitmapContainer::svgOf(const QString& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? QByteArray() : it->second.svg;
}

QImage BitmapContainer::imageOf(const QString& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? QImage() : it->second.image;
}

namespace {

// Pixels this opaque or more decide the colours of a drawing; fainter ones are edges whose
// colour the anti-aliasing has blurred.
constexpr int kSolidAlpha = 128;
// How far a channel of a solid pixel may stray from the first one and still be the same colour
// (rounding of premultiplied edges).
constexpr int kSameColourSlack = 8;

}  // namespace

bool isOneColour(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    bool seen = false;
    QRgb first = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = line[x];
            // The slack applies per channel, measured against the first solid pixel. After (10,
            // 10, 10), the pixel (18, 4, 10) still matches but (19, 10, 10) does not. Alpha is not
            // compared, and an image with no solid pixel counts as one colour.
            if (qAlpha(px) < kSolidAlpha) continue;
            if (!seen) {
                seen = true;
                first = px;
                continue;
            }
            if (std::abs(qRed(px) - qRed(first)) > kSameColourSlack ||
                std::abs(qGreen(px) - qGreen(first)) > kSameColourSlack ||
                std::abs(qBlue(px) - qBlue(first)) > kSameColourSlack) {
                return false;
            }
        }
    }
    return true;
}

namespace {

template <class Draw>
QPixmap drawn(QSize size, ArgbValue color, Draw draw) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        draw(p);
        // SourceIn keeps each pixel's coverage and replaces its colour, so anti-aliased edges tint
        // smoothly. A colour of 0 skips the tint.
        if (color != 0 && isOneColour(canvas)) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(canvas.rect(), ToQColor(color));
        }
    }
    // The painter's scope has ended here, so the canvas is complete before it becomes a pixmap.
    return QPixmap::fromImage(canvas);
}

}  // namespace

QPixmap svgPicture(const QByteArray& svg, QSize size, ArgbValue color) {
    if (svg.isEmpty() || size.isEmpty() || !svgSourceProblem(svg).empty()) return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    return drawn(size, color, [&](QPainter& p) {
        // With no default size the drawing fills the whole target. Otherwise a 24 x 12 default
        // drawn into 32 x 32 scales to 32 x 16, placed at (0, 8).
        QSizeF box =
            renderer.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(renderer.defaultSize());
        box.scale(QSizeF(size), Qt::KeepAspectRatio);
        const QPointF at((size.width() - box.width()) / 2, (size.height() - box.height()) / 2);
        renderer.render(&p, QRectF(at, box));
    });
}

QPixmap imagePicture(const QImage& image, QSize size, ArgbValue color) {
    if (image.isNull() || size.isEmpty()) return {};
    return drawn(size, color, [&](QPainter& p) {
        // Bitmaps are centred the same way: a 100 x 50 image drawn into 32 x 32 becomes 32 x 16 at
        // (0, 8).
        const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(
            QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0),
            scaled);
    });
}

}  // namespace kq::ui
