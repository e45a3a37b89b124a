/*
 * Parses the inspector's mark-up, lays it out as lines of styled runs, draws it and finds the
 * anchor under a point. walk is the only parser. It scans the characters and keeps a stack of
 * styles that opening tags push and closing tags pop. It reports text pieces, line breaks and
 * indents through three callbacks. ixPlainText, ixLineCount and the ixMarkup constructor differ
 * only in those callbacks. The constructor measures each run with its italic or bold font and
 * accumulates x positions. draw and anchorAt both centre the block vertically in the same way, so
 * a point maps to the run drawn under it.
 */
#include "xlib/ui/inspector/ix_markup.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "xlib/ui/inspector/ix_contrast.h"

namespace kq::ui {

namespace {

// The style in effect at a point of the text. An invalid color leaves the run to the caller's
// colour.
struct Style {
    QColor color;
    bool italic = false;
    bool bold = false;
    QString href;
};

// Strips an optional "gc" prefix, so "gcRed" becomes "Red" and then "red". Any other name goes to
// QColor::fromString in lower case, and the result is invalid when nothing matches.
QColor colorNamed(QString name) {
    name = name.trimmed();
    if (name.startsWith(QLatin1String("gc"), Qt::CaseInsensitive)) name = name.mid(2);
    // Nine characters means "#" plus eight hex digits, read alpha first as ARGB through fromRgba.
    // A failed parse gives an invalid colour.
    if (name.startsWith(QLatin1Char('#')) && name.size() == 9) {
        bool ok = false;
        const uint argb = name.mid(1).toUInt(&ok, 16);
        return ok ? QColor::fromRgba(argb) : QColor();
    }
    return QColor::fromString(name.toLower());
}

// The value of attribute `name` in the inside of a tag (`a href="x"`), empty when missing.
QString attribute(QStringView tag, QLatin1String name) {
    qsizetype at = 0;
    while ((at = tag.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
        // A match counts only after whitespace, so the tag name at position 0 and a name ending in
        // the attribute's letters never match.
        const bool startsWord = at > 0 && tag[at - 1].isSpace();
        qsizetype i = at + name.size();
        while (i < tag.size() && tag[i].isSpace()) ++i;
        if (startsWord && i < tag.size() && tag[i] == QLatin1Char('=')) {
            ++i;
            while (i < tag.size() && tag[i].isSpace()) ++i;
            if (i < tag.size() && (tag[i] == QLatin1Char('"') || tag[i] == QLatin1Char('\''))) {
                const QChar quote = tag[i];
                const qsizetype end = tag.indexOf(quote, i + 1);
                if (end < 0) return QString();
                // For `ind x="12"` the match is at 4 and "=" at 5, so the quote is at 6 and the
                // closing quote at 9, which gives "12". An unclosed quote gives an empty value.
                return tag.mid(i + 1, end - i - 1).toString();
            }
            // An unquoted value runs to the next whitespace or the end of the tag.
            qsizetype end = i;
            while (end < tag.size() && !tag[end].isSpace()) ++end;
            return tag.mid(i, end - i).toString();
        }
        // Skips past a match that is not a whole attribute and searches again.
        at += name.size();
    }
    return QString();
}

// The tag's name, lower case, with a leading "/" for closing tags.
QString tagName(QStringView tag) {
    qsizetype end = 0;
    while (end < tag.size() && !tag[end].isSpace()) ++end;
    // "/FONT color=x" gives "/font". A self-closing "br/" stays as it is, which is why walk checks
    // it separately.
    return tag.left(end).toString().toLower();
}

// Decodes the entity at text[i] ("&amp;" ...) into `out`; answers the characters used, 0 when
// it is no entity of ours.
qsizetype entity(QStringView text, qsizetype i, QString& out) {
    // Only these four entities are known. Any other "&" stays literal text.
    static const struct {
        QLatin1String name;
        QChar ch;
    } kEntities[] = {{QLatin1String("&amp;"), QLatin1Char('&')},
                     {QLatin1String("&lt;"), QLatin1Char('<')},
                     {QLatin1String("&gt;"), QLatin1Char('>')},
                     {QLatin1String("&quot;"), QLatin1Char('"')}};
    for (const auto& e : kEntities) {
        if (text.mid(i).startsWith(e.name)) {
            out += e.ch;
            return e.name.size();
        }
    }
    return 0;
}

// Walks the mark-up: text pieces with their style, and line breaks and indents.
template <class OnText, class OnBreak, class OnIndent>
void walk(const QString& markup, OnText onText, OnBreak onBreak, OnIndent onIndent) {
    // The stack starts with one default style. Closing tags never pop this base style, so a stray
    // closing tag leaves the text unstyled rather than emptying the stack.
    std::vector<Style> stack(1);
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) onText(piece, stack.back());
        piece.clear();
    };
    const QStringView text(markup);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i + 1);
            const QStringView inside = end > i ? text.mid(i + 1, end - i - 1) : QStringView();
            // "<" with no later ">", an empty "<>", or "<" followed by a blank (as in "a < b") is
            // taken as text.
            const bool isTag = end > i && !inside.isEmpty() && !inside[0].isSpace();
            if (!isTag) {
                piece += c;
                ++i;
                continue;
            }
            // Text before a tag is sent with the style that was in effect before the tag.
            flush();
            const QString name = tagName(inside);
            // Each new style copies the current top, so nested tags combine. For example,
            // <b><i>x</i></b> is bold italic.
            Style next = stack.back();
            if (name == QLatin1String("br") || name == QLatin1String("br/")) {
                onBreak();
            } else if (name == QLatin1String("ind")) {
                // A value that does not parse as a number gives an indent of 0.
                onIndent(attribute(inside, QLatin1String("x")).toDouble());
            } else if (name == QLatin1String("a")) {
                next.href = attribute(inside, QLatin1String("href"));
                stack.push_back(next);
            } else if (name == QLatin1String("font")) {
                const QColor color = colorNamed(attribute(inside, QLatin1String("color")));
                if (color.isValid()) next.color = color;
                stack.push_back(next);
            } else if (name == QLatin1String("i")) {
                next.italic = true;
                stack.push_back(next);
            } else if (name == QLatin1String("b")) {
                next.bold = true;
                stack.push_back(next);
            } else if (name == QLatin1String("/a") || name == QLatin1String("/font") ||
                       name == QLatin1String("/i") || name == QLatin1String("/b")) {
                // Any of the four closing tags pops the top style, whichever tag pushed it.
                // Unknown tags fall through all branches and are dropped.
                if (stack.size() > 1) stack.pop_back();
            }
            i = end + 1;
        } else if (c == QLatin1Char('&')) {
            const qsizetype used = entity(text, i, piece);
            if (used == 0) {
                piece += c;
                ++i;
            } else {
                i += used;
            }
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            // Each of these characters becomes one blank, so "\r\n" gives two blanks.
            piece += QLatin1Char(' ');
            ++i;
        } else {
            piece += c;
            ++i;
        }
    }
    flush();
}

}  // namespace

QString ixEscape(const QString& text) {
    // Text without any of the four characters is returned as it is, with no copy loop.
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('<')) &&
        !text.contains(QLatin1Char('>')) && !text.contains(QLatin1Char('"'))) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool ixIsPlain(const QString& markup) {
    // A lone ">" or a quote still counts as plain, since walk would pass it through unchanged.
    return !markup.contains(QLatin1Char('<')) && !markup.contains(QLatin1Char('&'));
}

QString ixPlainText(const QString& markup) {
    if (ixIsPlain(markup)) return markup;
    QString out;
    walk(
        markup, [&](const QString& piece, const Style&) { out += piece; },
        [&] { out += QLatin1Char('\n'); }, [](qreal) {});
    return out;
}

int ixLineCount(const QString& markup) {
    // Without "<" there can be no break, so the text is not walked. For example, "a<BR>b<br/>c"
    // walks and gives 3.
    if (!markup.contains(QLatin1Char('<'))) return 1;
    int lines = 1;
    walk(
        markup, [](const QString&, const Style&) {}, [&] { ++lines; }, [](qreal) {});
    return lines;
}

ixMarkup::ixMarkup(const QString& markup, const QFont& font) : font_(font) {
    const QFontMetricsF plain(font);
    // Every line uses the plain font's height, whether its runs are bold or italic.
    lineHeight_ = plain.height();
    // Starts with one line so that text before any break has a line to join. Each break appends
    // another line.
    lines_.emplace_back();
    walk(
        markup,
        [&](const QString& piece, const Style& style) {
            Run run;
            run.text = piece;
            run.color = style.color;
            run.italic = style.italic;
            run.bold = style.bold;
            run.href = style.href;
            QFont f = font_;
            if (run.italic) f.setItalic(true);
            if (run.bold) f.setBold(true);
            run.x = lines_.back().width;
            // The width is measured with the run's italic or bold font, so the next run's x
            // follows the text actually drawn.
            run.width = QFontMetricsF(f).horizontalAdvance(piece);
            lines_.back().width += run.width;
            lines_.back().runs.push_back(std::move(run));
        },
        [&] { lines_.emplace_back(); }, [&](qreal x) { lines_.back().width += std::max(0.0, x); });
    for (const Line& line : lines_) width_ = std::max(width_, line.width);
}

void ixMarkup::draw(QPainter& painter, const QRectF& rect, const QColor& color,
                    const QColor& background) const {
    // When the block is taller than rect, the offset is negative and the block overflows equally
    // above and below.
    qreal y = rect.top() + (rect.height() - height()) / 2;
    for (const Line& line : lines_) {
        for (const Run& run : line.runs) {
            QFont f = font_;
            if (run.italic) f.setItalic(true);
            if (run.bold) f.setBold(true);
            if (!run.href.isEmpty()) f.setUnderline(true);
            painter.setFont(f);
            QColor pen = run.color.isValid() ? run.color : color;
            // Only colours from the mark-up are adjusted for readability. The caller's colour is
            // used as given.
            if (run.color.isValid() && background.isValid()) pen = ixReadableOn(background, pen);
            painter.setPen(pen);
            const QRectF box(rect.left() + run.x, y, run.width + 1, lineHeight_);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.text);
        }
        y += lineHeight_;
    }
}

QString ixMarkup::anchorAt(const QRectF& rect, const QPointF& point) const {
    // Uses the same vertical placement as draw. Line and run bounds include their top or left edge
    // and exclude the bottom or right edge.
    qreal y = rect.top() + (rect.height() - height()) / 2;
    for (const Line& line : lines_) {
        if (point.y() >= y && point.y() < y + lineHeight_) {
            for (const Run& run : line.runs) {
                const qreal left = rect.left() + run.x;
                if (!run.href.isEmpty() && point.x() >= left && point.x() < left + run.width) {
                    return run.href;
                }
            }
        }
        y += lineHeight_;
    }
    return QString();
}

}  // namespace kq::ui
