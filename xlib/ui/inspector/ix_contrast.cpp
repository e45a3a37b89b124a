/*
 * Gives the contrast ratio of two colours from their relative luminance, and finds a colour of the
 * same hue that reaches a wanted ratio on a background. A colour that is not opaque is first
 * blended over white. Luminance sums the weighted, linearised red, green and blue channels. The
 * ratio is (lighter + 0.05) / (darker + 0.05). For example, white and black give 1.05 / 0.05 = 21.
 */
#include "xlib/ui/inspector/ix_contrast.h"

#include <algorithm>
#include <cmath>

namespace kq::ui {

namespace {

// Blends each channel with white by alpha. For example, red at alpha 0.5 gives green lround(0 +
// 127.5) = 128 and keeps red at 255. An invalid colour counts as white.
QColor overWhite(const QColor& c) {
    if (!c.isValid()) return QColor(Qt::white);
    const double a = c.alphaF();
    if (a >= 1.0) return c;
    auto mix = [a](int v) { return static_cast<int>(std::lround(v * a + 255 * (1.0 - a))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

double channel(int v) {
    const double s = v / 255.0;
    // Small values use the linear segment and the rest use the 2.4 power curve. For example, v =
    // 128 gives about 0.216.
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor o = overWhite(c);
    return 0.2126 * channel(o.red()) + 0.7152 * channel(o.green()) + 0.0722 * channel(o.blue());
}

}  // namespace

double ixContrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ixReadableOn(const QColor& background, const QColor& wanted, double minRatio) {
    const QColor start = overWhite(wanted);
    if (ixContrast(background, start) >= minRatio) return start;
    // Whichever of black and white contrasts more with the background decides the direction that
    // is tried first.
    const bool lightBackground =
        ixContrast(background, Qt::black) >= ixContrast(background, Qt::white);
    // A grey (white, black) has no hue to keep: the better of black and white.
    if (start.hslSaturationF() < 0.1f)
        return lightBackground ? QColor(Qt::black) : QColor(Qt::white);
    // Twenty steps of lightness towards black (or white), the hue and saturation kept.
    const float h = start.hslHueF();
    const float s = start.hslSaturationF();
    const float l = start.lightnessF();
    const int darkerFirst[2] = {-1, 1};
    const int lighterFirst[2] = {1, -1};
    for (int dir : lightBackground ? darkerFirst : lighterFirst) {
        for (int step = 1; step <= 20; ++step) {
            const float t = static_cast<float>(step) / 20.0f;
            // Lightness moves linearly to 0 or 1, and step 20 reaches black or white. For example,
            // l = 0.5 at step 5 gives 0.375 darker or 0.625 lighter.
            const float lt = dir < 0 ? l * (1.0f - t) : l + (1.0f - l) * t;
            // A negative hue, which Qt gives for achromatic colours, is replaced by 0.
            const QColor c = QColor::fromHslF(h < 0 ? 0 : h, s, lt);
            if (ixContrast(background, c) >= minRatio) return c;
        }
    }
    // Neither direction reached minRatio within its twenty steps.
    return lightBackground ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace kq::ui
