/*
 * Holds font settings and an alpha colour with a 24-bit colour derived from it. Each setter of
 * family, size or style returns early on an unchanged value and otherwise calls onChanged, through
 * which a holder such as txlabel copies the settings.
 */
#include "xlib/ui/controls/font.h"

#include "xlib/ui/controls/alpha_color.h"
#include "zorv/client/tlogtest.h"

txFont::txFont(QObject* parent) : QObject(parent), family_(QFont().family()) {
    kq::log::zorvOf(*this).Send("txfont.create");
    SetColor(0xFF000000u);
}

void txFont::SetFamily(const QString& family) {
    if (family_ == family) return;
    family_ = family;
    Changed();
}

void txFont::SetSize(float size) {
    if (size_ == size) return;
    size_ = size;
    Changed();
}

void txFont::SetStyle(kq::ui::TFontStyles style) {
    if (style_ == style) return;
    style_ = style;
    Changed();
}

void txFont::SetColor(kq::ui::ArgbValue c) {
    color_ = c;
    vclColor_ = kq::ui::AlphaColorToColor(c);
}

void txFont::Changed() {
    if (onChanged) onChanged();
}
