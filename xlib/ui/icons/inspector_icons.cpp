#include "xlib/ui/icons/inspector_icons.h"

#include "platform/text/ascii_text.h"
#include "xlib/ui/icons/bitmap_container.h"
#include "xlib/ui/icons/builtin_icons.h"
#include "xlib/ui/icons/txicons.h"

namespace kq::ui {

void loadInspectorIcons(txIcons& store) {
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
        store.GetIcon(*name);
    }
    return names;
}

QPixmap iconPicture(const txIcons* store, const std::string& name, QSize size, ArgbValue color) {
    const std::string key = kq::text::lowerAscii(name);
    if (store) {
        const auto found = store->Icons().find(key);
        if (found != store->Icons().end()) {
            const txIcon& icon = *found->second;
            if (!icon.SVG.isEmpty()) return svgPicture(icon.SVG, size, color);
            const QString item = QString::fromStdString(icon.bn);
            if (store->bc.hasPicture(item)) return store->bc.picture(item, size, color);
        }
    }
    return svgPicture(builtInIconSvg(key), size, color);
}

QPixmap expanderGlyph(const txIcons* store, ExpanderGlyph glyph, QSize size, ArgbValue color) {
    const InspectorIconNames names;
    return iconPicture(store, glyph == ExpanderGlyph::Expand ? names.expand : names.collapse, size,
                       color);
}

}  // namespace kq::ui
