#pragma once

#include <QByteArray>
#include <string_view>

namespace kq::ui {

// The drawings built into the library, by icon name ("expandwhite-svg"): the inspector's
// expanders and root marks ("expandwhite-svg", "collapsewhite-svg", "root-svg",
// "rootorange-svg"), its node pictures ("folder-svg", "openfolder-svg", "file-svg", "up-svg")
// and the fallback "x-svg". The icon store shows them when an icon cannot be had from the icon
// server or the cache. Empty for any other name (letter case ignored).
QByteArray builtInIconSvg(std::string_view name);

}  // namespace kq::ui
