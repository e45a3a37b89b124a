#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSvgRenderer>
#include <QWidget>

// A picture control: SVG stretched into the control with its aspect ratio kept and placed at
// the top left (no centring). PaintRect is where the picture is painted.
class tImageControl : public QWidget {
    Q_OBJECT

public:
    explicit tImageControl(QWidget* parent = nullptr);

    QByteArray Bitmap() const { return svg_; }
    void SetBitmap(const QByteArray& svg);

    bool KeepAspect() const { return keepAspect_; }
    void SetKeepAspect(bool on);

    // The picture's own size (its view box); empty without a picture.
    QSizeF PictureSize() const;
    // The rectangle the picture is painted into, in local coordinates.
    QRectF PaintRect() const;

signals:
    // After every size change.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QByteArray svg_;
    QSvgRenderer renderer_;
    bool keepAspect_ = true;
};
