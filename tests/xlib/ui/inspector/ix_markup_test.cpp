// The node texts' mark-up: escaping, plain text, lines and anchors.

#include "xlib/ui/inspector/ix_markup.h"

#include <QFont>

#include "tests/xlib/ui/controls/kit_fixture.h"

namespace {

using kq::ui::ixEscape;
using kq::ui::ixMarkup;
using kq::ui::ixPlainText;

// Every test here reads mark-up through the kit fixture and builds layouts with a default QFont.
class Markup : public KitTest {};

TEST_F(Markup, EscapedTextsReadAsTheyWere) {
    // The texts hold tag-like mark-up, an already escaped entity and the empty string; each must
    // read back unchanged after escaping and lay out as one line.
    const QString texts[] = {"plain", "a < b & c > \"d\"", "<a href=\"x\">y</a>", "&amp;", ""};
    for (const QString& t : texts) {
        EXPECT_EQ(ixPlainText(ixEscape(t)), t);
        EXPECT_EQ(ixMarkup(ixEscape(t), QFont()).lineCount(), 1) << t.toStdString();
    }
    // Escaping turns "<" into "&lt;", so the parser can never see it as an opening tag.
    EXPECT_EQ(ixEscape("a<b"), "a&lt;b");
}

TEST_F(Markup, TagsAndLines) {
    const QString text =
        "2 items<BR><a href=\"add\"><FONT color=\"gcLightGreen\"><IND x=\"10\">Add</FONT></a>";
    // <BR> makes the line break, while the anchor, FONT and IND tags leave only their inner text
    // "Add".
    EXPECT_EQ(ixPlainText(text), "2 items\nAdd");
    EXPECT_EQ(kq::ui::ixLineCount(text), 2);
    const ixMarkup m(text, QFont());
    ASSERT_EQ(m.lineCount(), 2);
    const auto& add = m.lines()[1].runs.at(0);
    EXPECT_EQ(add.text, "Add");
    EXPECT_EQ(add.href, "add");
    // The colour name gcLightGreen is expected to resolve to RGB 0x90, 0xEE, 0x90, and IND x="10"
    // places the run at x 10.
    EXPECT_EQ(add.color, QColor(0x90, 0xEE, 0x90));
    EXPECT_DOUBLE_EQ(add.x, 10.0);
    // Line ends in the text itself are blanks.
    EXPECT_EQ(ixMarkup("a\r\nb", QFont()).lineCount(), 1);
    // A "<" that opens no tag is text; unknown tags are dropped.
    EXPECT_EQ(ixPlainText("a < b<blink>c"), "a < bc");
}

TEST_F(Markup, AnchorsAreFoundWhereTheyAreDrawn) {
    // The doubled space before color and the lower-case name gcred still give a red run.
    const QString text = "<FONT  color=\"gcred\">x</FONT> <a href=\"Delete\">Remove</a>";
    const ixMarkup m(text, QFont());
    const QRectF box(0, 0, 400, 20);
    const auto& run = m.lines()[0].runs.back();
    EXPECT_EQ(run.href, "Delete");
    EXPECT_EQ(m.lines()[0].runs.front().color, QColor(Qt::red));
    // The run's middle hits the anchor; x 1 falls on the plain "x" run; y 30 lies below the
    // 20-high box, so nothing is found.
    EXPECT_EQ(m.anchorAt(box, QPointF(run.x + run.width / 2, 10)), "Delete");
    EXPECT_EQ(m.anchorAt(box, QPointF(1, 10)), "");
    EXPECT_EQ(m.anchorAt(box, QPointF(run.x + run.width / 2, 30)), "");
}

}  // namespace
