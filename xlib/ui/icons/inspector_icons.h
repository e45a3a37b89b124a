#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <string>

#include "xlib/ui/controls/kit_types.h"

class txIcons;

// What a property inspector takes from its icon store: the set it loads, the icons it asks for
// when the store reports ready, and the pictures of its expander glyphs.
namespace kq::ui {

inline constexpr const char* kInspectorIconSet = "txfstv";

// The icon names an inspector keeps once its store is ready.
struct InspectorIconNames {
    std::string expand = "expandwhite-svg";      // a closed node's glyph
    std::string collapse = "collapsewhite-svg";  // an open node's glyph
    std::string rootOpen = "root-svg";
    std::string rootClosed = "rootOrange-svg";
};

// An inspector's store loads its set with the store's own URI, listing it without loading every
// icon: store.Load(store.URI(), "txfstv", false). Set the store's onReady first.
void loadInspectorIcons(txIcons& store);

// The inspector's answer to its store's onReady: fetches "openfolder-svg", "folder-svg",
// "file-svg" and "up-svg" into the cache and the four icons it keeps, and answers their names.
// The store reports ready after each connection, twice in a Load (the second keeps the first
// one's listing); every run gives the same answer.
InspectorIconNames inspectorIconsReady(txIcons& store);

enum class ExpanderGlyph { Expand, Collapse };

// The drawing behind an icon name: the SVG text or the bitmap the store holds for it (GotIcon:
// this never fetches, so it is safe while painting), else the built-in drawing of the name;
// empty when neither exists. A copy: it does not depend on the store once taken.
struct IconDrawing {
    QByteArray svg;
    QImage image;

    bool isNull() const { return svg.isEmpty() && image.isNull(); }
    // Drawn into `size` as svgPicture / imagePicture draw (a one-colour drawing recoloured with
    // `color` unless that is 0).
    QPixmap draw(QSize size, ArgbValue color = 0) const;
};
IconDrawing iconDrawing(const txIcons* store, const std::string& name);

// The icon's drawing drawn into `size`; null when there is none.
QPixmap iconPicture(const txIcons* store, const std::string& name, QSize size, ArgbValue color = 0);

// An icon that draws the drawing of the name at whatever size it is shown, so a large header
// icon stays sharp; a null icon when there is no drawing.
QIcon iconAtShownSize(const txIcons* store, const std::string& name);

// An expander glyph of the inspector's nodes through iconPicture: "expandwhite-svg" or
// "collapsewhite-svg". With the built-in drawings behind them, never null for a non-empty size:
// a program without an icon server still shows its expanders.
QPixmap expanderGlyph(const txIcons* store, ExpanderGlyph glyph, QSize size, ArgbValue color = 0);

}  // namespace kq::ui
