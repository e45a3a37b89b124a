#pragma once

// Readable colours: the contrast of a text colour on its background, and the nearest colour of
// the same hue that reads well where the one asked for does not.

#include <QColor>

namespace kq::ui {

// The contrast ratio of two colours as seen (1 for equal colours, 21 for black on white). A
// colour that is not opaque is taken over white.
double ixContrast(const QColor& a, const QColor& b);

// Text contrast a person reads without effort.
inline constexpr double kReadableContrast = 4.5;

// `wanted` when it reads on `background` with at least `minRatio`; otherwise `wanted` made
// darker or lighter (darker first on light backgrounds) until it does, black or white at the
// most. A grey that does not read becomes black or white.
QColor ixReadableOn(const QColor& background, const QColor& wanted,
                    double minRatio = kReadableContrast);

}  // namespace kq::ui
