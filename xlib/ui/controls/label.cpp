/*
 * Draws its text itself: the words are joined, split at any line break, and each line is drawn in
 * DrawFont, aligned horizontally line by line and vertically as one block. Two kinds of style
 * state exist: the drawn settings that paintEvent reads, and stored properties such as Italic and
 * underline that nothing draws. The txFont child pushes its changes through onChanged into
 * FontChanged, and every text change goes through TextChanged, which resizes the label to its text
 * when auto size is on.
 */
#include "xlib/ui/controls/label.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/text/no_destructor.h"
#include "xlib/ui/controls/alpha_color.h"
#include "zorv/client/tlogtest.h"

namespace {

// A function, not a global QString: nothing of it is destroyed at exit.
QString newLine() {
    return QStringLiteral("\r\n");
}

// A wave under [x0, x1] at height y, for the wavy decoration.
QPainterPath WavePath(qreal x0, qreal x1, qreal y, qreal amplitude) {
    // Each segment spans 2 * amplitude and bends alternately above and below y: amplitude 1 from 0
    // to 5 gives curves ending at 2, 4 and 5, the last cut short.
    QPainterPath path;
    const qreal step = 2 * amplitude;
    path.moveTo(x0, y);
    bool up = true;
    for (qreal x = x0; x < x1; x += step) {
        const qreal end = std::min(x + step, x1);
        path.quadTo((x + end) / 2, up ? y - 2 * amplitude : y + 2 * amplitude, end, y);
        up = !up;
    }
    return path;
}

}  // namespace

txlabel::txlabel(QWidget* parent) : QWidget(parent), font_(new txFont(this)) {
    // The drawn settings start from the new font; onChanged is set only afterwards, so nothing is
    // reported during construction.
    family_ = font_->Family();
    size_ = font_->Size();
    font_->onChanged = [this] { FontChanged(); };
}

void txlabel::FontChanged() {
    const kq::ui::TFontStyles style = font_->Style();
    family_ = font_->Family();
    // Only bold maps to a weight; any other style gives Regular.
    weight_ = style.testFlag(kq::ui::TFontStyle::fsBold) ? kq::ui::Bold : kq::ui::Regular;
    size_ = font_->Size();
    // Wavy changes only the underline's shape, so italic without underline draws the same text.
    wavy_ = style.testFlag(kq::ui::TFontStyle::fsItalic);
    if (wavy_) kq::log::zorvOf(*this).Send("wavy");
    // Follows the style both ways, so dropping underline from the font drops the line too.
    underlined_ = style.testFlag(kq::ui::TFontStyle::fsUnderline);
    if (underlined_) kq::log::zorvOf(*this).Send("Underline");
    // The font's colour replaces one set by SetFontColor, while FontColor keeps its stored value.
    textColor_ = font_->color();
    TextChanged();
}

void txlabel::SetBold(bool b) {
    // Turning bold off keeps fsBold in the font, so the next font change makes the text bold
    // again.
    if (b) font_->SetStyle(font_->Style() | kq::ui::TFontStyle::fsBold);
    weight_ = b ? kq::ui::Bold : kq::ui::Regular;
    TextChanged();
}

void txlabel::SetFontColor(kq::ui::ArgbValue c) {
    fontColor_ = c;
    textColor_ = c;
    update();
}

void txlabel::SetxText(const QString& s) {
    // Replaces all words with one, so SetWord indexes start again at 0.
    words_ = QStringList{s};
    autoSize_ = true;
    TextChanged();
}

void txlabel::AddNL(const QString& s) {
    // Goes through SetxText, so all words merge into one and auto size switches on.
    SetxText(getxText() + newLine() + s);
}

void txlabel::AddWord(const QString& s, kq::ui::txFontWeight) {
    words_.append(s);
    TextChanged();
}

void txlabel::AddWordNL(const QString& s, kq::ui::txFontWeight weight) {
    AddWord(newLine() + s, weight);
}

void txlabel::SetWord(int i, const QString& s) {
    if (i < 0 || i >= words_.size()) return;
    words_[i] = s;
    TextChanged();
}

void txlabel::sethAlign(kq::ui::txTextAlign a) {
    hAlign_ = a;
    update();
}

void txlabel::setvAlign(kq::ui::txTextAlign a) {
    if (a == kq::ui::xtJustify) return;
    vAlign_ = a;
    update();
}

void txlabel::SetAutoSize(bool on) {
    autoSize_ = on;
    TextChanged();
}

QSize txlabel::sizeHint() const {
    return TextSize();
}

QFont txlabel::DrawFont() const {
    QFont f(family_);
    // Rounded to whole pixels and kept at least 1: sizes 0.4 and 12.6 give 1 and 13.
    f.setPixelSize(std::max(1, int(std::lround(size_))));
    f.setWeight(weight_ == kq::ui::Bold ? QFont::Bold : QFont::Normal);
    return f;
}

QStringList txlabel::Lines() const {
    // Built once; CRLF, CR or LF each break a line, and an empty text gives one empty line.
    static const kq::NoDestructor<QRegularExpression> kBreak(QStringLiteral("\r\n|\r|\n"));
    return getxText().split(*kBreak);
}

QSize txlabel::TextSize() const {
    const QFontMetricsF fm(DrawFont());
    const QStringList lines = Lines();
    qreal w = 0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() * lines.size())));
}

void txlabel::TextChanged() {
    // updateGeometry tells layouts the size hint changed; the resize itself happens only with auto
    // size on.
    updateGeometry();
    if (autoSize_) resize(TextSize());
    update();
}

void txlabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont f = DrawFont();
    const QFontMetricsF fm(f);
    const QStringList lines = Lines();
    const QColor color = kq::ui::ToQColor(textColor_);
    painter.setFont(f);
    painter.setPen(color);

    const qreal blockHeight = fm.height() * lines.size();
    qreal y = 0;
    // A block taller than the label starts above its top when centred: height 20 and block 30 give
    // y = -5.
    if (vAlign_ == kq::ui::xtCenter) y = (height() - blockHeight) / 2;
    if (vAlign_ == kq::ui::xtTrailing) y = height() - blockHeight;

    for (const QString& line : lines) {
        const qreal lineWidth = fm.horizontalAdvance(line);
        qreal x = 0;
        if (hAlign_ == kq::ui::xtCenter) x = (width() - lineWidth) / 2;
        if (hAlign_ == kq::ui::xtTrailing) x = width() - lineWidth;
        const qreal baseline = y + fm.ascent();
        painter.drawText(QPointF(x, baseline), line);
        if (underlined_ && lineWidth > 0) {
            const qreal lineY = baseline + fm.underlinePos();
            // At least 1 pixel thick even where the font's line width is thinner.
            QPen pen(color, std::max<qreal>(1, fm.lineWidth()));
            if (wavy_) {
                // strokePath takes its own pen, so the text pen stays set; the straight line swaps
                // pens and restores the text pen for the next line.
                painter.strokePath(WavePath(x, x + lineWidth, lineY, 1.0), pen);
            } else {
                painter.setPen(pen);
                painter.drawLine(QPointF(x, lineY), QPointF(x + lineWidth, lineY));
                painter.setPen(color);
            }
        }
        y += fm.height();
    }
}

void txlabel::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this label the one that receives the release.
    event->accept();
}

void txlabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only a release inside the label counts, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}
