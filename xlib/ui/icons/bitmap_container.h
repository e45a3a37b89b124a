#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <map>

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui {

// SVG text or a bitmap drawn into `size` with its aspect ratio kept and centred. A colour other
// than 0 recolours a one-colour drawing (a glyph), its alpha kept; a drawing of several colours
// (a picture) keeps them. Null when there is nothing to draw.
QPixmap svgPicture(const QByteArray& svg, QSize size, ArgbValue color = 0);
QPixmap imagePicture(const QImage& image, QSize size, ArgbValue color = 0);

// True when every clearly visible pixel of the picture has the same colour (anti-aliased edges
// and fully transparent pixels do not count); true for an empty picture.
bool isOneColour(const QImage& picture);

// Named pictures for controls that draw icons by name (the inspector draws column icons by an
// icon's `bn`). An item holds an SVG drawing or a bitmap; it is rendered at the size asked for.
// Belongs to the UI thread.
class BitmapContainer {
public:
    // Adds an empty item, or empties the item of that name.
    void add(const QString& name);
    bool contains(const QString& name) const { return items_.count(name) != 0; }
    int count() const { return static_cast<int>(items_.size()); }

    // The item's picture: SVG text (checked: kq::ui::svgProblem) or a bitmap (kept at most
    // kq::ui::kMaxIconSide a side); false when it is not one. A file is read within bounds and
    // decoded only when its declared size is an icon's (kq::ui::decodeIconImage).
    bool setSvg(const QString& name, const QByteArray& svg);
    bool setImage(const QString& name, const QImage& image);
    bool loadFile(const QString& name, const QString& file);

    // True when the item has a picture.
    bool hasPicture(const QString& name) const;
    // The item drawn as svgPicture / imagePicture draw; null for an item without a picture.
    QPixmap picture(const QString& name, QSize size, ArgbValue color = 0) const;
    // The item's drawing as it was given: SVG text or a bitmap (empty when it is the other or
    // the item has none).
    QByteArray svgOf(const QString& name) const;
    QImage imageOf(const QString& name) const;

private:
    struct Item {
        QByteArray svg;
        QImage image;
    };
    std::map<QString, Item> items_;
};

}  // namespace kq::ui
