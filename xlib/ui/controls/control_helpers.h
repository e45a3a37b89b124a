#pragma once

// Small helpers over any widget: position components, outer margins and client alignment.
// Margins are the space a client-aligned widget keeps from its parent's edges (and, for the
// button caption, the padding its auto size adds); they are kept on the widget itself.

#include <QFont>
#include <QMargins>
#include <QWidget>

#include "xlib/ui/controls/kit_types.h"

namespace kq::ui {

void SetPosX(QWidget& control, qreal x);
void SetPosY(QWidget& control, qreal y);

QMargins Margins(const QWidget& control);
// Stores the margins; a client-aligned widget is placed again at once.
void SetMargins(QWidget& control, const QMargins& margins);

// Makes the widget fill its parent, less its margins, now and on every resize of the parent
// (also after it moves to another parent).
void AlignClient(QWidget& control);
// Ends client alignment; the widget keeps its current geometry.
void AlignNone(QWidget& control);
bool IsAlignedClient(const QWidget& control);
// Places a client-aligned widget now (for parents that are not shown yet, whose resize events
// wait for the first show).
void Realign(QWidget& control);

}  // namespace kq::ui

namespace kq::ui {
// Sets all four margins to n.
void Mar(QWidget& control, int n);
}  // namespace kq::ui

namespace kq::ui {
// A font carries no colour of its own here; kept for callers that colour a plain font.
inline void SetColor(QFont&, kq::ui::ArgbValue) {}
}  // namespace kq::ui
