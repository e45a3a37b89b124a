#pragma once

// A stroke with three looks (normal, hot, down). Unlike a brush look, a stroke look starts
// disabled: a look nobody wrote is never activated, so the current stroke stays.

#include <QObject>
#include <QString>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

class txStroke;

// One look of a stroke.
class txStrokeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(float Thickness READ Thickness WRITE SetThickness)
    Q_PROPERTY(kq::ui::TBrushKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(quint32 color READ color WRITE SetColor)
    Q_PROPERTY(QString htmlColor READ htmlColor WRITE SetHTMLColor)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)

public:
    explicit txStrokeState(txStroke* owner);

    float Thickness() const { return thickness_; }
    kq::ui::TBrushKind Kind() const { return kind_; }
    kq::ui::ArgbValue color() const { return color_; }
    QString htmlColor() const { return htmlColor_; }
    bool enabled() const { return enabled_; }
    txStroke* owner() const { return owner_; }

    // Each setter stores the value, then runs DoChanged.
    void SetThickness(float thickness);
    void SetKind(kq::ui::TBrushKind kind);
    void SetColor(kq::ui::ArgbValue color);
    void SetHTMLColor(const QString& html);
    void setEnabled(bool on) { enabled_ = on; }

    // Enables the look, tells the owner, then this look's own onChanged.
    void DoChanged();

    std::function<void(txStrokeState*)> onChanged;

private:
    txStroke* owner_;
    float thickness_ = 0;
    kq::ui::TBrushKind kind_ = kq::ui::TBrushKind::None;
    kq::ui::ArgbValue color_ = 0;
    QString htmlColor_;
    bool enabled_ = false;
};

class txStroke : public QObject {
    Q_OBJECT
    Q_PROPERTY(txStrokeState* Normal READ Normal CONSTANT)
    Q_PROPERTY(txStrokeState* Hot READ Hot CONSTANT)
    Q_PROPERTY(txStrokeState* Down READ Down CONSTANT)
    Q_PROPERTY(float Thickness READ Thickness WRITE SetThickness)
    Q_PROPERTY(kq::ui::TBrushKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(quint32 color READ color WRITE SetColor)
    Q_PROPERTY(QString htmlColor READ htmlColor WRITE SetHTMLColor)

public:
    explicit txStroke(QObject* parent = nullptr);

    txStrokeState* Normal() const { return normal_; }
    txStrokeState* Hot() const { return hot_; }
    txStrokeState* Down() const { return down_; }
    txStrokeState* Active() const { return active_; }

    // These read and write the normal look.
    float Thickness() const { return normal_->Thickness(); }
    void SetThickness(float t) { normal_->SetThickness(t); }
    kq::ui::TBrushKind Kind() const { return normal_->Kind(); }
    void SetKind(kq::ui::TBrushKind k) { normal_->SetKind(k); }
    kq::ui::ArgbValue color() const { return normal_->color(); }
    void SetColor(kq::ui::ArgbValue c) { normal_->SetColor(c); }
    QString htmlColor() const { return normal_->htmlColor(); }
    // Kept without effect: stroke colours are not taken as HTML text on the stroke itself.
    void SetHTMLColor(const QString&) {}

    // Makes `state` active and reports it; refused for a disabled look. No stays-down rule.
    void SetActive(txStrokeState* state);

    // Called by a look after each write; reported only for the active look.
    void StateChanged(txStrokeState* sender);

    std::function<void(txStrokeState*)> onChanged;

private:
    txStrokeState* normal_;
    txStrokeState* hot_;
    txStrokeState* down_;
    txStrokeState* active_;
};
