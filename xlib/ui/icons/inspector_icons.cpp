/*
 * Gives the inspector's icon lookups on top of a txIcons store: the load call, the answer to
 * onReady, and drawings taken by name. iconDrawing reads only what the store already holds: the
 * record's SVG text, else its bitmap-container item, else the built-in drawing. So it never starts
 * a fetch. IconDrawing::draw renders the drawing. iconAtShownSize wraps it in a QIcon engine that
 * renders it again for each size asked for.
 */
#include "xlib/ui/icons/inspector_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <utility>

#include "platform/text/ascii_text.h"
#include "xlib/ui/icons/bitmap_container.h"
#include "xlib/ui/icons/builtin_icons.h"
#include "xlib/ui/icons/txicons.h"

namespace kq::ui {

void loadInspectorIcons(txIcons& store) {
    // false: the set is listed, but not every icon in it is fetched.
    store.Load(store.URI(), kInspectorIconSet, false);
}

InspectorIconNames inspectorIconsReady(txIcons& store) {
    // Fetched so that they are in the cache; the records stay in the store.
    for (const char* name : {"openfolder-svg", "folder-svg", "file-svg", "up-svg"}) {
        store.GetIcon(name);
    }
    InspectorIconNames names;
    for (const std::string* name :
         {&names.expand, &names.collapse, &names.rootOpen, &names.rootClosed}) {
        // A default InspectorIconNames carries the four kept names, so every call returns the same
        // value.
        store.GetIcon(*name);
    }
    return names;
}

QPixmap IconDrawing::draw(QSize size, ArgbValue color) const {
    // Non-empty SVG text wins over the bitmap.
    return svg.isEmpty() ? imagePicture(image, size, color) : svgPicture(svg, size, color);
}

IconDrawing iconDrawing(const txIcons* store, const std::string& name) {
    // Store keys are lower-case, so "rootOrange-svg" is found as "rootorange-svg".
    const std::string key = kq::text::lowerAscii(name);
    if (store) {
        const auto found = store->Icons().find(key);
        if (found != store->Icons().end()) {
            const txIcon& icon = *found->second;
            if (!icon.SVG.isEmpty()) return {icon.SVG, {}};
            const QString item = QString::fromStdString(icon.bn);
            // A record without SVG text falls back to its bitmap-container item, found by bn. An
            // item without a picture, like a name the store lacks, ends at the built-in drawing.
            if (store->bc.hasPicture(item)) return {store->bc.svgOf(item), store->bc.imageOf(item)};
        }
    }
    return {builtInIconSvg(key), {}};
}

QPixmap iconPicture(const txIcons* store, const std::string& name, QSize size, ArgbValue color) {
    return iconDrawing(store, name).draw(size, color);
}

namespace {

// Draws its drawing for the size asked for (the device's pixel ratio included), keeping the
// last picture: a header repaints at the same size.
class DrawingIconEngine : public QIconEngine {
public:
    explicit DrawingIconEngine(IconDrawing drawing) : drawing_(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Example: a 16×16 rect on a device with ratio 2 is drawn from a 32×32 picture, which
        // drawPixmap scales into the rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap picture = at((QSizeF(rect.size()) * ratio).toSize());
        if (picture.isNull()) return;
        painter->drawPixmap(rect, picture);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return at(size); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new DrawingIconEngine(drawing_); }
    bool isNull() override { return drawing_.isNull(); }

private:
    QPixmap at(QSize size) {
        // Only one size is kept, so alternating between two sizes draws anew each time.
        if (last_.isNull() || last_.size() != size) last_ = drawing_.draw(size);
        return last_;
    }

    IconDrawing drawing_;
    QPixmap last_;
};

}  // namespace

QIcon iconAtShownSize(const txIcons* store, const std::string& name) {
    IconDrawing drawing = iconDrawing(store, name);
    // A drawing that draws to a null picture gives a null icon rather than an engine that paints
    // nothing.
    if (drawing.isNull() || drawing.draw(QSize(16, 16)).isNull()) return {};
    return QIcon(new DrawingIconEngine(std::move(drawing)));
}

QPixmap expanderGlyph(const txIcons* store, ExpanderGlyph glyph, QSize size, ArgbValue color) {
    // Default names, the same ones inspectorIconsReady answers, rather than names taken from the
    // store.
    const InspectorIconNames names;
    return iconPicture(store, glyph == ExpanderGlyph::Expand ? names.expand : names.collapse, size,
                       color);
}

}  // namespace kq::ui
