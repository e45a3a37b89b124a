// The inspector's colours taken from the active style of the styler.

#include "xlib/ui/inspector/txix.h"
#include "xlib/ui/style/txstyler.h"
#include "zorv/client/tlogtest.h"

namespace {

// Asks the styler for the colour of `role`; on success hands it to `apply`. Answers whether the
// styler had it; without it the inspector keeps its colour.
template <class Apply>
bool takeStyleColour(txix& ix, txColor role, Apply apply) {
    kq::ui::ArgbValue colour = 0;
    if (!xStyler().GetColor(role, colour)) {
        ix.log().Send("Could not get color", xNormal);
        return false;
    }
    ix.log().Send("Got Color", colour, xNormal);
    apply(colour);
    return true;
}

}  // namespace

bool txix::ApplyAllStyles() {
    // Each one runs, whatever the others answer.
    bool all = ApplyBGStyle();
    all = ApplyLineStyle() && all;
    all = ApplySelStyle() && all;
    all = ApplyTextStyle() && all;
    all = ApplyBorder() && all;
    return all;
}

bool txix::ApplyBGStyle() {
    return takeStyleColour(*this, txColor::xcBG, [this](kq::ui::ArgbValue c) { setBGColor(c); });
}

bool txix::ApplyLineStyle() {
    return takeStyleColour(*this, txColor::xcLine,
                           [this](kq::ui::ArgbValue c) { SetLineColor(c); });
}

bool txix::ApplySelStyle() {
    return takeStyleColour(*this, txColor::xcHL, [this](kq::ui::ArgbValue c) {
        SelNodeColor = c;
        viewport()->update();
    });
}

bool txix::ApplyTextStyle() {
    return takeStyleColour(*this, txColor::xctText, [this](kq::ui::ArgbValue c) {
        TextColor = c;
        viewport()->update();
    });
}

bool txix::ApplyBorder() {
    return takeStyleColour(*this, txColor::xcBorder,
                           [this](kq::ui::ArgbValue c) { SetBorderColor(c); });
}
