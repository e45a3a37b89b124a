#pragma once

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui {

// The colours a new button starts with: its stroke, its fills when normal, hot and down, and its
// caption's colour.
struct ButtonColors {
    ArgbValue stroke = 0;
    ArgbValue fill = 0;
    ArgbValue hot = 0;
    ArgbValue down = 0;
    ArgbValue text = 0;
};

// Gives a new button the current style's colours: it is handed the unstyled colours and changes
// those the style sets; false when no style is current. The kit knows no styles: the styler
// installs it once, and without it every button keeps its unstyled colours.
using ButtonStyler = bool (*)(ButtonColors& colors);
void setButtonStyler(ButtonStyler styler);

// The installed styler's answer; false without one. UI thread.
bool styleButtonColors(ButtonColors& colors);

}  // namespace kq::ui
