/*
 * Builds and keeps the application font set: three heading fonts and the body font live in an
 * owned list that allFonts walks, while h4 is owned apart and allFonts never touches it. The
 * constructor makes all five fonts, then calls SetDefaults, which uses allFonts for a shared
 * family and size before giving each font its own size. AppStyle hands out one instance for the
 * whole process.
 */
#include "xlib/ui/style/txappstyle.h"

#include "platform/text/no_destructor.h"
#include "xlib/ui/style/font_families.h"
#include "zorv/client/tlogtest.h"

txAppStyle::txAppStyle() {
    // Each of h1, h2 and h3 points into the list's own objects, so the pointers stay valid as long
    // as the list does.
    for (txFont** font : {&h1_, &h2_, &h3_}) {
        fonts_.push_back(std::make_unique<txFont>());
        *font = fonts_.back().get();
    }
    h4_ = std::make_unique<txFont>();
    fonts_.push_back(std::make_unique<txFont>());
    b1_ = fonts_.back().get();
    // Logs h1 as it is made, before SetDefaults sizes it.
    kq::log::zorvOf(*this).Send("h1", *h1_, xNormal);
    SetDefaults();
}

txAppStyle::~txAppStyle() = default;

// An empty family keeps every family and Family(); a size of -1 keeps every size. For example,
// allFonts("", 14) sets h1, h2, h3 and b1 to 14 and leaves h4 alone.
void txAppStyle::allFonts(const QString& family, float size) {
    QString installed = family;
    if (!family.isEmpty()) {
        family_ = family;
        installed = kq::ui::installedFamily(family);
        if (installed != family) {
            kq::log::zorvOf(*this).Send("font family " + family.toStdString(),
                                        "not installed, " + installed.toStdString() + " instead",
                                        xNormal);
        }
    }
    for (const auto& font : fonts_) {
        if (!family.isEmpty()) font->SetFamily(installed);
        if (size != -1) font->SetSize(size);
    }
}

void txAppStyle::SetDefaults() {
    // Runs first on purpose: allFonts gives one size to all listed fonts, so calling it after the
    // lines below would flatten the headings back to 12.
    allFonts(QString::fromLatin1(kDefaultFamily), 12);
    h1_->SetSize(18);
    h2_->SetSize(16);
    h3_->SetSize(14);
    h4_->SetSize(12);
    b1_->SetSize(12);
    h4_->SetStyle(kq::ui::TFontStyle::fsBold);
    I1 = QPoint(128, 128);
    i2 = QPoint(64, 64);
    i3 = QPoint(32, 23);  // 23, as the set has always had it
    i4 = QPoint(16, 16);
}

txAppStyle& AppStyle() {
    static kq::NoDestructor<txAppStyle> style;  // lives until the process ends
    return *style;
}
