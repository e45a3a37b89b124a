#pragma once

// A fill with three looks (normal, hot, down) and a pointer to the active one. Any write to a
// look enables it; only changes of the active look are reported.

#include <QObject>
#include <QString>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

class txBrush;

// One look of a brush.
class txBrushState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kq::ui::TBrushKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(quint32 color READ color WRITE SetColor)
    Q_PROPERTY(QString htmlColor READ htmlColor WRITE SetHTMLColor)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)

public:
    explicit txBrushState(txBrush* owner);

    kq::ui::TBrushKind Kind() const { return kind_; }
    kq::ui::ArgbValue color() const { return color_; }
    // Stored only; never parsed into a colour.
    QString htmlColor() const { return htmlColor_; }
    bool enabled() const { return enabled_; }
    txBrush* owner() const { return owner_; }

    // Each setter stores the value, then runs doChange.
    void SetKind(kq::ui::TBrushKind kind);
    void SetColor(kq::ui::ArgbValue color);
    void SetHTMLColor(const QString& html);
    void setEnabled(bool on) { enabled_ = on; }

    // Enables the look, tells the owner, then this look's own onChanged.
    void doChange();

    std::function<void(txBrushState*)> onChanged;

private:
    txBrush* owner_;
    kq::ui::TBrushKind kind_ = kq::ui::TBrushKind::Solid;
    kq::ui::ArgbValue color_ = 0xFFFFFFFFu;
    QString htmlColor_;
    bool enabled_ = true;
};

class txBrush : public QObject {
    Q_OBJECT
    Q_PROPERTY(txBrushState* Normal READ Normal CONSTANT)
    Q_PROPERTY(txBrushState* Hot READ Hot CONSTANT)
    Q_PROPERTY(txBrushState* Down READ Down CONSTANT)
    Q_PROPERTY(bool StaysDown READ StaysDown WRITE SetStaysDown)
    Q_PROPERTY(quint32 color READ color WRITE SetColor)
    Q_PROPERTY(kq::ui::TBrushKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(QString htmlColor READ htmlColor WRITE SetHTMLColor)

public:
    explicit txBrush(QObject* parent = nullptr);

    txBrushState* Normal() const { return normal_; }
    txBrushState* Hot() const { return hot_; }
    txBrushState* Down() const { return down_; }
    txBrushState* Active() const { return active_; }

    // While the down look is active and StaysDown is set, no other look can become active.
    bool StaysDown() const { return staysDown_; }
    void SetStaysDown(bool on) { staysDown_ = on; }

    // These read and write the normal look.
    kq::ui::ArgbValue color() const { return normal_->color(); }
    void SetColor(kq::ui::ArgbValue c) { normal_->SetColor(c); }
    kq::ui::TBrushKind Kind() const { return normal_->Kind(); }
    void SetKind(kq::ui::TBrushKind k) { normal_->SetKind(k); }
    QString htmlColor() const { return normal_->htmlColor(); }
    void SetHTMLColor(const QString& h) { normal_->SetHTMLColor(h); }

    // Makes `state` active and reports it, even when it already was. Refused for a disabled
    // look and while a stays-down press holds the down look.
    void SetActive(txBrushState* state);

    // Called by a look after each write: reported only when that look is the active one, so
    // writes to another look show when it becomes active.
    void StateChanged(txBrushState* sender);

    // Receives the active look.
    std::function<void(txBrushState*)> onChanged;

private:
    txBrushState* normal_;
    txBrushState* hot_;
    txBrushState* down_;
    txBrushState* active_;
    bool staysDown_ = false;
};
