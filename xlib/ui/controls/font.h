#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

// A font description with an alpha colour. Family, size and style changes are reported through
// onChanged; a colour change is not (it shows with the next reported change).
class txFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Family READ Family WRITE SetFamily)
    Q_PROPERTY(float Size READ Size WRITE SetSize)
    Q_PROPERTY(kq::ui::TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(quint32 color READ color WRITE SetColor)
    Q_PROPERTY(quint32 VCLcolor READ VCLcolor WRITE setVCLColor)

public:
    explicit txFont(QObject* parent = nullptr);

    QString Family() const { return family_; }
    void SetFamily(const QString& family);
    // Size in pixels.
    float Size() const { return size_; }
    void SetSize(float size);
    kq::ui::TFontStyles Style() const { return style_; }
    void SetStyle(kq::ui::TFontStyles style);

    kq::ui::ArgbValue color() const { return color_; }
    // Stores the colour and derives VCLcolor from it; reports nothing.
    void SetColor(kq::ui::ArgbValue c);
    kq::ui::TColor VCLcolor() const { return vclColor_; }
    // Stores VCLcolor only.
    void setVCLColor(kq::ui::TColor c) { vclColor_ = c; }

    std::function<void()> onChanged;

private:
    void Changed();

    QString family_;
    float size_ = 12;
    kq::ui::TFontStyles style_;
    kq::ui::ArgbValue color_ = 0;
    kq::ui::TColor vclColor_ = 0;
};
