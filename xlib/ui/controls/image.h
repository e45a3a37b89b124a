#pragma once

#include <QByteArray>
#include <QSvgRenderer>
#include <QWidget>

#include "xlib/ui/controls/icon_picture.h"
#include "xlib/ui/controls/kit_types.h"

// Shows an icon given as SVG text, stretched to the widget. A non-zero IconColor replaces every
// colour of the picture (its alpha is kept), as for one-colour icons.
class tximage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Icon READ Icon WRITE setIcon)
    Q_PROPERTY(quint32 IconColor READ IconColor WRITE SetIconColor)

public:
    explicit tximage(QWidget* parent = nullptr);

    // The SVG text shown (empty: nothing is drawn).
    QByteArray Icon() const { return icon_; }
    void setIcon(const QByteArray& svg);
    // An icon record (the icon store's, say): its SVG text; the record stays its owner's.
    void setIcon(const kq::ui::IconPicture* icon);
    const kq::ui::IconPicture* IconRecord() const { return iconRecord_; }
    kq::ui::ArgbValue IconColor() const { return iconColor_; }
    void SetIconColor(kq::ui::ArgbValue c);

    // False when the SVG text could not be read.
    bool IsValid() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray icon_;
    const kq::ui::IconPicture* iconRecord_ = nullptr;
    kq::ui::ArgbValue iconColor_ = 0;
    QSvgRenderer renderer_;
};
