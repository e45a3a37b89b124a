/*
 * Each setter stores its value unconditionally, then calls onChanged, if set, with the border
 * itself.
 */
#include "xlib/ui/controls/border.h"

void txBorder::SetRadius(int radius) {
    radius_ = radius;
    Changed();
}

void txBorder::SetSides(kq::ui::TSides sides) {
    sides_ = sides;
    Changed();
}

void txBorder::SetCorners(kq::ui::TCorners corners) {
    corners_ = corners;
    Changed();
}

void txBorder::Changed() {
    if (onChanged) onChanged(this);
}
