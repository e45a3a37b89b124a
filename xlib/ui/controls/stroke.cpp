/*
 * Keeps three stroke looks and tracks which one is active. Each write to a look enables it and
 * reports it to the owner, which passes the report on only when that look is active.
 */
#include "xlib/ui/controls/stroke.h"

txStrokeState::txStrokeState(txStroke* owner) : QObject(owner), owner_(owner) {}

void txStrokeState::SetThickness(float thickness) {
    thickness_ = thickness;
    DoChanged();
}

void txStrokeState::SetKind(kq::ui::TBrushKind kind) {
    kind_ = kind;
    DoChanged();
}

void txStrokeState::SetColor(kq::ui::ArgbValue color) {
    color_ = color;
    DoChanged();
}

void txStrokeState::SetHTMLColor(const QString& html) {
    htmlColor_ = html;
    DoChanged();
}

void txStrokeState::DoChanged() {
    // Any write enables the look, even one that sets Kind to None. The owner hears first, then the
    // look's own callback.
    enabled_ = true;
    if (owner_) owner_->StateChanged(this);
    if (onChanged) onChanged(this);
}

// The normal look starts active though still disabled, because this bypasses SetActive's check.
txStroke::txStroke(QObject* parent)
    : QObject(parent),
      normal_(new txStrokeState(this)),
      hot_(new txStrokeState(this)),
      down_(new txStrokeState(this)),
      active_(normal_) {}

void txStroke::SetActive(txStrokeState* state) {
    if (!state || !state->enabled()) return;
    active_ = state;
    if (onChanged) onChanged(state);
}

void txStroke::StateChanged(txStrokeState* sender) {
    if (sender == active_ && onChanged) onChanged(sender);
}
