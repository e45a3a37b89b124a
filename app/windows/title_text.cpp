/*
 * Turns device text into a one-line title, keeps it as a head and a " (mac)" tail, and fits the
 * pair into a pixel width by eliding the head first. setDevice and setText both pass their input
 * through titleLine.
 */
#include "app/windows/title_text.h"

namespace kq::windows {

namespace {

bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Breaks a line or shows nothing of its own: taken as a blank.
bool isBreakOrControl(QChar c) {
    return c.category() == QChar::Other_Control || c.isSpace();  // C0 and C1
}

}  // namespace

QString titleLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (isBidiControl(c.unicode())) continue;
        if (isBreakOrControl(c)) {
            blank = true;
            continue;
        }
        // A blank is only remembered, then written once before the next shown character and only
        // after text already kept, so runs collapse and neither end gets one: "\tab\r\n cd " gives
        // "ab cd".
        if (blank && !line.isEmpty()) line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

void TitleText::setDevice(const QString& info, const QString& mac) {
    head_ = titleLine(info);
    tail_ = QStringLiteral(" (") + titleLine(mac) + ')';
}

void TitleText::setText(const QString& text) {
    head_ = titleLine(text);
    tail_.clear();
}

QString TitleText::fitted(const QFontMetricsF& metrics, qreal width) const {
    const QString whole = full();
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    const qreal tail = metrics.horizontalAdvance(tail_);
    // The tail stays whole only while it needs at most half the width: at width 200 and a tail 60
    // wide, the head is elided to 140 and the tail follows; a 120-wide tail elides the whole title
    // instead.
    if (!tail_.isEmpty() && tail <= width / 2)
        return metrics.elidedText(head_, Qt::ElideRight, width - tail) + tail_;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

}  // namespace kq::windows
