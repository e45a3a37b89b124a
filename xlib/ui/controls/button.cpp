/*
 * Builds a button from a rectangle, a caption label and an optional icon image. The constructor
 * sets default colours, lets the current style override them, and sizes the button to its caption.
 * Hot and down changes recolour the icon, and mouse presses toggle the down state. Resize centres
 * the caption with the icon at its left, or lets the icon fill the button when there is no
 * caption.
 */
#include "xlib/ui/controls/button.h"

#include <algorithm>

#include "xlib/ui/controls/button_colors.h"
#include "xlib/ui/controls/control_helpers.h"
#include "xlib/ui/controls/image.h"
#include "xlib/ui/controls/label.h"

namespace {

constexpr int kRoundedRadius = 9;
constexpr int kIconLeft = 2;

}  // namespace

txButton::txButton(QWidget* parent) : txRectangle(parent), lbl(new txlabel(this)) {
    // The caption never takes the pointer: presses and clicks belong to the button.
    lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl->setEnabled(false);

    // The unstyled colours, kept by any lookup of a current style that finds nothing.
    lbl->SetFontColor(0xFF000000u);
    Stroke()->SetColor(0xFF000000u);
    Fill()->SetColor(0xFFFFFFFFu);
    kq::ui::ButtonColors colors{Stroke()->color(), Fill()->color(), HotFill()->color(),
                                DownFIll()->color(), lbl->FontColor()};
    // Applied only when the style lookup returns true; otherwise the defaults set above, including
    // the hot and down fills, stay as they are.
    if (kq::ui::styleButtonColors(colors)) {
        Stroke()->SetColor(colors.stroke);
        Fill()->SetColor(colors.fill);
        HotFill()->SetColor(colors.hot);
        DownFIll()->SetColor(colors.down);
        lbl->SetFontColor(colors.text);
    }

    Stroke()->SetKind(kq::ui::TBrushKind::Solid);
    Fill()->SetKind(kq::ui::TBrushKind::Solid);

    // lblClick re-emits the caption's clicked signal as the button's own.
    connect(lbl, &txlabel::clicked, this, &txButton::lblClick);

    lbl->SetAutoSize(true);
    // DoAutoSize adds these margins, so a caption of 60 by 14 makes the button 84 by 20.
    kq::ui::SetMargins(*lbl, QMargins(12, 3, 12, 3));

    // autoSize_ is still false here, so SetText only lays out; the DoAutoSize call below then
    // sizes the button to the caption.
    SetText(QStringLiteral("Button"));
    SetBorderSize(1);
    DoAutoSize();
}

void txButton::SetText(const QString& s) {
    text_ = s;
    lbl->SetxText(s);
    if (autoSize_) {
        DoAutoSize();
    } else {
        Resize();
    }
}

void txButton::DoAutoSize() {
    const QMargins m = kq::ui::Margins(*lbl);
    resize(lbl->width() + m.left() + m.right(), lbl->height() + m.top() + m.bottom());
    // A hidden button gets its resize event only when shown; lay out now as well.
    Resize();
}

void txButton::SetRounded(bool b) {
    rounded_ = b;
    if (b) {
        xBorder()->SetRadius(kRoundedRadius);
        // All corners are switched on because a new border has none, and without corners the
        // radius would not show.
        xBorder()->SetCorners(kq::ui::AllCorners);
    } else {
        // The corners are left as they are; radius 0 alone makes them square.
        xBorder()->SetRadius(0);
    }
}

void txButton::SetFlat(bool b) {
    flat_ = b;
    Fill()->SetKind(b ? kq::ui::TBrushKind::None : kq::ui::TBrushKind::Solid);
}

void txButton::SetBorderSize(int n) {
    borderSize_ = n;
    Stroke()->SetThickness(float(n));
}

void txButton::SetIcon(const QByteArray& svg) {
    icon_ = svg;
    // An empty icon is stored, but any existing Image keeps showing its old picture.
    if (svg.isEmpty()) return;
    if (!Image) {
        Image = new tximage(this);
        Image->setEnabled(false);
        Image->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The margin is set before client alignment, so the image fills the button less that
        // margin.
        kq::ui::Mar(*Image, iconMargin_);
        kq::ui::AlignClient(*Image);
        // A colour chosen before the first icon applies to it as well.
        Image->SetIconColor(StateIconColor());
        Image->show();
    }
    Image->setIcon(svg);
    Resize();
}

void txButton::SetIcon(const kq::ui::IconPicture* icon) {
    if (icon) SetIcon(icon->SVG);
}

void txButton::SetIconColor(kq::ui::ArgbValue c) {
    iconColor_ = c;
    if (Image) Image->SetIconColor(c);
}

void txButton::SetIconMargin(int n) {
    iconMargin_ = n;
    if (Image) kq::ui::Mar(*Image, n);
}

void txButton::SetHot(bool v) {
    txRectangle::SetHot(v);
    // While the button is down, the down colour stays; only hot changes outside a press recolour
    // the icon.
    if (!Down() && Image) Image->SetIconColor(v ? iconHotColor_ : iconColor_);
}

void txButton::SetDown(bool v) {
    txRectangle::SetDown(v);
    if (Image) Image->SetIconColor(StateIconColor());
}

kq::ui::ArgbValue txButton::StateIconColor() const {
    // Down wins over hot, so a pressed button under the pointer shows the down colour.
    if (Down()) return iconDownColor_;
    return Hot() ? iconHotColor_ : iconColor_;
}

// A press flips the down state. A plain button goes down here and back up on release, while a
// StaysDown button flips on each press and ignores the release.
void txButton::IntMouseDown() {
    SetDown(!Down());
}

void txButton::IntMouseUp() {
    if (!StaysDown()) SetDown(!Down());
}

void txButton::Resize() {
    txRectangle::Resize();
    // Set around the layout so other code can tell that geometry changes come from Resize itself.
    fResizing = true;
    if (!text_.isEmpty()) {
        int imageWidth = 0;
        if (Image) {
            // Beside a caption the icon is a square as high as the button less its margins.
            kq::ui::AlignNone(*Image);
            const QMargins m = kq::ui::Margins(*Image);
            // With height 24 and icon margins of 2 top and 2 bottom, side is 20 and the icon sits
            // at y 2; max keeps side at 0 for a very short button.
            const int side = std::max(0, height() - m.top() - m.bottom());
            Image->setGeometry(kIconLeft, (height() - side) / 2, side, side);
            imageWidth = side;
        }
        // With width 100, icon 20 and caption 40, x = (100 - 20 - 40) / 2 + 20 = 40, so the
        // caption is centred in the space right of the icon.
        const int x = (width() - imageWidth - lbl->width()) / 2 + imageWidth;
        lbl->move(x, (height() - lbl->height()) / 2);
    } else if (Image) {
        // Without a caption the icon goes back to filling the button, undoing the AlignNone from
        // an earlier captioned layout.
        kq::ui::AlignClient(*Image);
    }
    fResizing = false;
}

void txButton::lblClick() {
    emit clicked();
}
