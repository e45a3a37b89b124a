#pragma once

#include <QFontMetricsF>
#include <QString>

namespace kq::windows {

// `text` from a device as one line of a title: bidi controls (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069) removed, so that the device cannot turn the title around;
// line breaks, tabs, other control characters and runs of blanks become one blank; no blank at
// either end.
QString titleLine(const QString& text);

// The main window's title: the connected device's info + " (" + its mac + ")", each made one
// line, or a plain text ("Not connected"). Fitted to the room it is given, the text is elided at
// the end of the info, so that the MAC address stays whole while there is room for it.
class TitleText {
public:
    explicit TitleText(const QString& text = QStringLiteral("...")) { setText(text); }

    void setDevice(const QString& info, const QString& mac);
    void setText(const QString& text);

    // The whole title on one line.
    QString full() const { return head_ + tail_; }
    // The title as it fits into `width` pixels of `metrics`.
    QString fitted(const QFontMetricsF& metrics, qreal width) const;

private:
    QString head_;  // elided first
    QString tail_;  // " (mac)", kept whole while it takes at most half the room
};

}  // namespace kq::windows
