#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QSvgRenderer>

#include "xlib/ui/controls/rectangle.h"

// A toolbar button on the look-switching rectangle: a caption and an SVG bitmap, laid out with
// the bitmap above or left of the caption, or alone when the caption is empty. A press does not
// change the look: the owner shows the button pressed through SetDown, and a down button keeps
// its down look while the pointer moves over it. Clicks arrive through clicked(). A button given
// a focus policy takes the keyboard too: Space or Enter clicks it, and a ring shows the focus.
class tToolbarButton : public txRectangle {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(float FontSize READ FontSize WRITE SetFontSize)
    Q_PROPERTY(float BitmapSize READ BitmapSize WRITE SetBitmapSize)
    Q_PROPERTY(BitmapPlace BitmapPosition READ BitmapPosition WRITE SetBitmapPosition)

public:
    enum BitmapPlace { bpTop, bpLeft };
    Q_ENUM(BitmapPlace)

    explicit tToolbarButton(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString& text);

    QByteArray Bitmap() const { return bitmap_; }
    void SetBitmap(const QByteArray& svg);
    // The painted height of the bitmap; its width follows the picture's aspect ratio.
    float BitmapSize() const { return bitmapSize_; }
    void SetBitmapSize(float size);
    BitmapPlace BitmapPosition() const { return bitmapPosition_; }
    void SetBitmapPosition(BitmapPlace place);

    // Caption font: pixel size and weight; colours for the normal and the pressed look.
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size);
    bool Bold() const { return bold_; }
    void SetBold(bool on);
    kq::ui::ArgbValue FontColor() const { return fontColor_; }
    void SetFontColor(kq::ui::ArgbValue c);
    kq::ui::ArgbValue DownFontColor() const { return downFontColor_; }
    void SetDownFontColor(kq::ui::ArgbValue c);

    // Where the bitmap and the caption are painted (local coordinates); empty when not shown.
    QRectF BitmapRect() const;
    QRectF TextRect() const;

    // How opaque a disabled button paints, fill, bitmap and caption alike.
    static constexpr qreal kDisabledOpacity = 0.4;

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal PaintOpacity() const override { return isEnabled() ? 1.0 : kDisabledOpacity; }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont CaptionFont() const;
    QSizeF BitmapPaintSize() const;
    void Layout(QRectF* bitmap, QRectF* text) const;

    QString text_;
    QByteArray bitmap_;
    QSvgRenderer renderer_;
    float bitmapSize_ = 24;
    BitmapPlace bitmapPosition_ = bpTop;
    float fontSize_ = 12;
    bool bold_ = false;
    kq::ui::ArgbValue fontColor_ = 0xFF000000u;
    kq::ui::ArgbValue downFontColor_ = 0xFF000000u;
};
