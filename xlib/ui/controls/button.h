#pragma once

#include <QByteArray>
#include <QString>

#include "xlib/ui/controls/image.h"
#include "xlib/ui/controls/label.h"
#include "xlib/ui/controls/rectangle.h"

// A button on the look-switching rectangle: a caption, an optional SVG icon, and a press
// reaction. A plain button is down exactly while pressed; a StaysDown button toggles on each
// press. Clicks arrive through clicked().
class txButton : public txRectangle {
    Q_OBJECT

public:
    explicit txButton(QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Sets the caption, then re-sizes to it (AutoSize) or lays the parts out again.
    void SetText(const QString& s);

    // When on, the size follows the caption from the next SetText on.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool b) { autoSize_ = b; }
    // Width: caption width + left and right caption margins; height likewise. The icon does
    // not count.
    void DoAutoSize();

    // Radius 9 on all four corners; false sets the radius back to 0.
    bool Rounded() const { return rounded_; }
    void SetRounded(bool b);
    // No fill on the normal look.
    bool Flat() const { return flat_; }
    void SetFlat(bool b);
    // The normal stroke thickness.
    int BorderSize() const { return borderSize_; }
    void SetBorderSize(int n);

    // The icon as SVG text. The first non-empty icon creates Image.
    QByteArray Icon() const { return icon_; }
    void SetIcon(const QByteArray& svg);
    // An icon of the icon store (its SVG text); nothing happens for null.
    void SetIcon(const kq::ui::IconPicture* icon);
    kq::ui::ArgbValue IconColor() const { return iconColor_; }
    void SetIconColor(kq::ui::ArgbValue c);
    kq::ui::ArgbValue IconHotColor() const { return iconHotColor_; }
    void SetIconHotColor(kq::ui::ArgbValue c) { iconHotColor_ = c; }
    kq::ui::ArgbValue IconDownColor() const { return iconDownColor_; }
    void SetIconDownColor(kq::ui::ArgbValue c) { iconDownColor_ = c; }
    int IconMargin() const { return iconMargin_; }
    void SetIconMargin(int n);

    void SetHot(bool v) override;
    void SetDown(bool v) override;

    // The caption, owned; its margins are the padding of DoAutoSize.
    txlabel* lbl;
    // The icon image, created with the first icon.
    tximage* Image = nullptr;
    // True while Resize lays the parts out.
    bool fResizing = false;

protected:
    void IntMouseDown() override;
    void IntMouseUp() override;
    void Resize() override;

private:
    void lblClick();
    kq::ui::ArgbValue StateIconColor() const;

    QString text_;
    bool autoSize_ = false;
    bool rounded_ = false;
    bool flat_ = false;
    int borderSize_ = 0;
    QByteArray icon_;
    kq::ui::ArgbValue iconColor_ = 0;
    kq::ui::ArgbValue iconHotColor_ = 0;
    kq::ui::ArgbValue iconDownColor_ = 0;
    int iconMargin_ = 0;
};
