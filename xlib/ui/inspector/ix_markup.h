#pragma once

// The small mark-up of the inspector's node and header texts:
//
//   <BR>                 line break          <IND x="N">   N pixels of space
//   <a href="X">..</a>   anchor X            <FONT color="C">..</FONT>   text colour
//   <i>..</i>, <b>..</b> italic, bold        &amp; &lt; &gt; &quot;      the characters & < > "
//
// Tag names and the colour names ignore letter case; a colour is "#RRGGBB", "#AARRGGBB" or a
// name, with or without the prefix "gc" ("gcLightGreen", "gcred", "red"). Unknown tags are
// dropped, a "<" that opens no tag is text. Line ends are blanks, as in HTML. Texts that come
// from outside (property values, item names) go in through ixEscape, so they never become
// mark-up or anchors.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace kq::ui {

// `text` with & < > " replaced by their entities.
QString ixEscape(const QString& text);
// The text a person reads: tags removed, entities decoded, <BR> as "\n".
QString ixPlainText(const QString& markup);
// True when the text has no tag and no entity (drawn and measured as it is).
bool ixIsPlain(const QString& markup);

// A laid-out mark-up text.
class ixMarkup {
public:
    struct Run {
        QString text;
        QColor color;  // invalid: the caller's colour
        bool italic = false;
        bool bold = false;
        QString href;  // the anchor the run belongs to, empty outside anchors
        qreal x = 0;   // left edge, from the text's left
        qreal width = 0;
    };
    struct Line {
        std::vector<Run> runs;
        qreal width = 0;
    };

    ixMarkup(const QString& markup, const QFont& font);

    const std::vector<Line>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    qreal width() const { return width_; }
    qreal lineHeight() const { return lineHeight_; }
    qreal height() const { return lineHeight_ * static_cast<qreal>(lines_.size()); }

    // Draws the text from rect's left edge, the block centred vertically in rect. With a
    // `background`, a colour of the mark-up that would not read on it is made darker or lighter.
    void draw(QPainter& painter, const QRectF& rect, const QColor& color,
              const QColor& background = QColor()) const;
    // The anchor under `point` when drawn in `rect`; empty when there is none.
    QString anchorAt(const QRectF& rect, const QPointF& point) const;

private:
    QFont font_;
    std::vector<Line> lines_;
    qreal width_ = 0;
    qreal lineHeight_ = 0;
};

// Number of lines the text takes (1 + its <BR> tags), without laying it out.
int ixLineCount(const QString& markup);

}  // namespace kq::ui
