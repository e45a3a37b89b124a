#pragma once

#include <QByteArray>
#include <QSvgRenderer>
#include <QWidget>

#include "xlib/ui/kit_types.h"

class txIcon;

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
    // An icon of the icon store: its SVG text (the record stays the store's).
    void setIcon(const txIcon* icon);
    const txIcon* IconRecord() const { return iconRecord_; }
    kq::ui::TAlphaColor IconColor() const { return iconColor_; }
    void SetIconColor(kq::ui::TAlphaColor c);

    // False when the SVG text could not be read.
    bool IsValid() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray icon_;
    const txIcon* iconRecord_ = nullptr;
    kq::ui::TAlphaColor iconColor_ = 0;
    QSvgRenderer renderer_;
};
