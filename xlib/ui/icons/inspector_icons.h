#pragma once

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

// The picture of an icon the store already holds (GotIcon: this never fetches, so it is safe
// while painting), drawn into `size` and recoloured with `color` unless that is 0; the built-in
// drawing of the name when the store has none or no store is given; null when neither exists.
QPixmap iconPicture(const txIcons* store, const std::string& name, QSize size, ArgbValue color = 0);

// An expander glyph of the inspector's nodes through iconPicture: "expandwhite-svg" or
// "collapsewhite-svg". With the built-in drawings behind them, never null for a non-empty size:
// a program without an icon server still shows its expanders.
QPixmap expanderGlyph(const txIcons* store, ExpanderGlyph glyph, QSize size, ArgbValue color = 0);

}  // namespace kq::ui
