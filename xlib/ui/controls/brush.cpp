/*
 * The brush creates three looks as its children and starts with normal active. A look's setters
 * store the value, re-enable the look, then notify the brush and the look's own callback. The
 * brush forwards only changes of the active look.
 */
#include "xlib/ui/controls/brush.h"

txBrushState::txBrushState(txBrush* owner) : QObject(owner), owner_(owner) {}

void txBrushState::SetKind(kq::ui::TBrushKind kind) {
    kind_ = kind;
    doChange();
}

void txBrushState::SetColor(kq::ui::ArgbValue color) {
    color_ = color;
    doChange();
}

void txBrushState::SetHTMLColor(const QString& html) {
    htmlColor_ = html;
    doChange();
}

void txBrushState::doChange() {
    // Any property write enables the look again, so a disabled look becomes selectable by
    // SetActive.
    enabled_ = true;
    if (owner_) owner_->StateChanged(this);
    if (onChanged) onChanged(this);
}

txBrush::txBrush(QObject* parent)
    : QObject(parent),
      normal_(new txBrushState(this)),
      hot_(new txBrushState(this)),
      down_(new txBrushState(this)),
      active_(normal_) {}

void txBrush::SetActive(txBrushState* state) {
    if (!state || !state->enabled()) return;
    // When StaysDown is set, this also refuses re-selecting the down look itself, so no report is
    // sent.
    if (active_ == down_ && staysDown_) return;
    active_ = state;
    if (onChanged) onChanged(state);
}

void txBrush::StateChanged(txBrushState* sender) {
    if (sender == active_ && onChanged) onChanged(sender);
}
