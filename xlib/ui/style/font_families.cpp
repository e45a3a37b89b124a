#include "xlib/ui/style/font_families.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <map>

namespace kq::ui {

namespace {

const QStringList kCjkSans = {"Microsoft YaHei",     "Noto Sans CJK SC", "Source Han Sans SC",
                              "WenQuanYi Micro Hei", "Noto Sans",        "DejaVu Sans"};
const QStringList kUiSans = {"Noto Sans", "Cantarell", "Ubuntu", "Liberation Sans", "DejaVu Sans"};

const std::map<QString, QStringList>& standIns() {
    static const std::map<QString, QStringList> table = {
        {"microsoft yahei ui", kCjkSans},
        {"microsoft yahei", kCjkSans},
        {"segoe ui", kUiSans},
        {"tahoma", kUiSans},
        {"arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
        {"consolas", {"Liberation Mono", "DejaVu Sans Mono"}},
    };
    return table;
}

}  // namespace

QStringList familyStandIns(const QString& family) {
    const auto found = standIns().find(family.toLower());
    return found == standIns().end() ? QStringList() : found->second;
}

QString installedFamily(const QString& family) {
    if (family.isEmpty() || !QGuiApplication::instance()) return family;
    if (QFontDatabase::hasFamily(family)) return family;
    const QStringList candidates = familyStandIns(family);
    if (!candidates.isEmpty() && QFont::substitutes(family).isEmpty()) {
        QFont::insertSubstitutions(family, candidates);
    }
    for (const QString& candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate)) return candidate;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace kq::ui
