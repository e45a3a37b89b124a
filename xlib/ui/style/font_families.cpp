#include "xlib/ui/style/font_families.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <map>

#include "platform/text/no_destructor.h"

namespace kq::ui {

namespace {

const std::map<QString, QStringList>& standIns() {
    // Built on first use and never destroyed, so lookups stay valid at process exit.
    static const kq::NoDestructor<std::map<QString, QStringList>> table([] {
        const QStringList cjkSans = {"Microsoft YaHei",    "Noto Sans CJK SC",
                                     "Source Han Sans SC", "WenQuanYi Micro Hei",
                                     "Noto Sans",          "DejaVu Sans"};
        const QStringList uiSans = {"Noto Sans", "Cantarell", "Ubuntu", "Liberation Sans",
                                    "DejaVu Sans"};
        return std::map<QString, QStringList>{
            {"microsoft yahei ui", cjkSans},
            {"microsoft yahei", cjkSans},
            {"segoe ui", uiSans},
            {"tahoma", uiSans},
            {"arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
            {"consolas", {"Liberation Mono", "DejaVu Sans Mono"}},
        };
    }());
    return *table;
}

}  // namespace

QStringList familyStandIns(const QString& family) {
    // Case-insensitive: "Segoe UI" and "SEGOE UI" both find the "segoe ui" entry.
    const auto found = standIns().find(family.toLower());
    return found == standIns().end() ? QStringList() : found->second;
}

QString installedFamily(const QString& family) {
    if (family.isEmpty() || !QGuiApplication::instance()) return family;
    if (QFontDatabase::hasFamily(family)) return family;
    const QStringList candidates = familyStandIns(family);
    // Substitutions are added only when Qt has none for the family yet, so repeated calls and
    // earlier settings are left as they are.
    if (!candidates.isEmpty() && QFont::substitutes(family).isEmpty()) {
        QFont::insertSubstitutions(family, candidates);
    }
    for (const QString& candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate)) return candidate;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace kq::ui
