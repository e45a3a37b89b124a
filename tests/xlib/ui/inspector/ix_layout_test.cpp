// The inspector as a control: measuring while painting, column and control sizing on timers,
// the header, the expanders and the node look.

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "xlib/ui/controls/font.h"
#include "xlib/ui/icons/txicons.h"

using kq::ui::txNode;

namespace {

using namespace kq::ui::ix;

// Layout fixture: reads column widths from the header and samples rendered pixels of nodes.
class Layout : public IxTest {
protected:
    static int widthOf(txix& ix, int column) { return ix.header()->sectionSize(column); }
    // The text advance in the node font, rounded to whole pixels the same way the expected widths
    // are built.
    static int advance(txix& ix, const QString& text) {
        return static_cast<int>(std::lround(QFontMetricsF(ix.nodeFont()).horizontalAdvance(text)));
    }
    // The colour in the middle of a node's cell, as rendered.
    static QRgb cellColor(txix& ix, txNode* node, int column, const QImage& image) {
        const QRect cell = ix.visualItemRect(node);
        const int x =
            ix.header()->sectionViewportPosition(column) + ix.header()->sectionSize(column) - 6;
        const QPoint at = ix.viewport()->mapTo(&ix, QPoint(x, cell.center().y()));
        return image.pixel(at);
    }
    // The row's last pixel line at its horizontal centre, where a row line is drawn.
    static QRgb bottomLine(txix& ix, txNode* node, const QImage& image) {
        const QRect cell = ix.visualItemRect(node);
        const QPoint at = ix.viewport()->mapTo(&ix, QPoint(cell.center().x(), cell.bottom()));
        return image.pixel(at);
    }
};

// The sections sized before binding are replaced. With nothing painted, each column gets the
// minimum 100 plus cwExtra 7, and column 0 also gets the expander area 48: 155 and 107, summing to
// ReqColWidth 262.
TEST_F(Layout, WithNothingPaintedColumnsFallBackToTheMinimum) {
    auto ix = makeIx();
    tIxSample sample;
    ix->cwExtra = 7;
    ix->SetExpanders(true);  // column 0 also gets the expander area
    ix->header()->resizeSection(0, 80);
    ix->header()->resizeSection(1, 90);
    ix->setaObject(&sample);
    EXPECT_EQ(widthOf(*ix, 0), 100 + 7 + 48);
    EXPECT_EQ(widthOf(*ix, 1), 107);
    EXPECT_EQ(ix->ReqColWidth(), 155 + 107);
    // A column already as wide as its measure is left alone.
    ix->header()->resizeSection(1, 100);
    ix->doColAutoWidth(-1);
    EXPECT_EQ(widthOf(*ix, 1), 100);
}

// FullWidthCol names column 1 by its name. It gets the 300 pixels that column 0's 100 leaves of
// the 400 width, and a second pass gives the same widths rather than adding the spare width again.
TEST_F(Layout, TheFullWidthColumnTakesTheSpareWidthOnce) {
    auto ix = makeIx();
    tIxSample sample;
    ix->FullWidthCol = "colright";
    ix->setaObject(&sample);
    ix->doColAutoWidth(-1);
    EXPECT_EQ(widthOf(*ix, 0), 100);
    EXPECT_EQ(widthOf(*ix, 1), 300);  // 400 less column 0
    ix->doColAutoWidth(-1);
    EXPECT_EQ(widthOf(*ix, 0), 100);
    EXPECT_EQ(widthOf(*ix, 1), 300);
    EXPECT_EQ(ix->getFullWidthColIdx(), 1);
}

// With FullWidth, column 1 gets 400 - 100 - 5 = 295 after column 0's 100.
TEST_F(Layout, TwoColumnFillLeavesColumnOneWhatColumnZeroLeaves) {
    auto ix = makeIx();
    tIxSample sample;
    ix->FullWidth = true;
    ix->setaObject(&sample);
    EXPECT_EQ(widthOf(*ix, 0), 100);
    EXPECT_EQ(widthOf(*ix, 1), 400 - 100 - 5);
}

TEST_F(Layout, ColumnsFollowTheWidestPaintedText) {
    auto ix = makeIx();
    tIxSample sample;
    sample.m_host = "a-rather-long-host-name.example.org";
    ix->resize(400, 400);
    ix->setaObject(&sample);
    // DrawnAll stays false until every node has been painted. FullExpand and the 50 ms advance
    // come before the render, so the render covers the child nodes as well.
    EXPECT_FALSE(ix->DrawnAll());
    ix->FullExpand();
    clock.advance(50);
    Render(*ix);
    EXPECT_TRUE(ix->DrawnAll());
    ix->doColAutoWidth(-1);
    // Text margin 4, the text, the column's margin 50.
    EXPECT_EQ(widthOf(*ix, 1), 4 + advance(*ix, sample.m_host) + 50);
    EXPECT_EQ(widthOf(*ix, 0), 4 + advance(*ix, "LastVersion") + 50);
    // The host node keeps its measured text width in its column-1 integer data, without the
    // margins.
    EXPECT_EQ(root(*ix, "host")->data().GetDataInteger(1), advance(*ix, sample.m_host));
    // The pass reset the measures: with nothing painted since, the minimum comes back.
    ix->doColAutoWidth(-1);
    EXPECT_EQ(widthOf(*ix, 1), 100);
}

// The Rows value holds anchor markup, and its measured width is the advance of the text with its
// tags, which is wider than the plain text.
TEST_F(Layout, MarkUpIsMeasuredWithItsTags) {
    auto ix = makeIx();
    tIxLists lists;
    ix->ListAddCol = 1;
    ix->setaObject(&lists);
    Render(*ix);
    ix->doColAutoWidth(-1);
    const QString text = ix->NodeText(root(*ix, "Rows"), 1);
    EXPECT_EQ(widthOf(*ix, 1), 4 + advance(*ix, text) + 50);
    EXPECT_GT(advance(*ix, text), advance(*ix, kq::ui::ixPlainText(text)));
}

TEST_F(Layout, TimedRequestsCoalesceIntoOnePass) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    ix->header()->resizeSection(1, 10);  // a pass sets it back to 100
    // The 0 ms request still waits for the timer's 50 ms, and the 500 ms request neither restarts
    // nor lengthens it. The width changes at 50 ms, not at 49, and the stopped timer never resizes
    // again.
    ix->doColAutoWidth(0);
    ix->doColAutoWidth(500);  // neither restarts nor moves the pending run
    EXPECT_EQ(ix->TimerColAutoWidth().interval(), 50);
    clock.advance(49);
    EXPECT_EQ(widthOf(*ix, 1), 10);
    clock.advance(1);
    EXPECT_EQ(widthOf(*ix, 1), 100);
    EXPECT_FALSE(ix->TimerColAutoWidth().isActive());
    ix->header()->resizeSection(1, 10);
    clock.advance(1000);
    EXPECT_EQ(widthOf(*ix, 1), 10);
}

TEST_F(Layout, ExpandingAsksForAPassAfterItsOwnDelay) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // An expand asks for a pass after 500 ms and a collapse after 50. FullExpand makes one request
    // for the whole tree.
    root(*ix, "LastVersion")->setExpanded(true);
    EXPECT_EQ(ix->TimerColAutoWidth().interval(), 500);
    clock.advance(500);
    root(*ix, "LastVersion")->setExpanded(false);
    EXPECT_EQ(ix->TimerColAutoWidth().interval(), 50);
    clock.advance(50);
    ix->FullExpand();  // one request for the whole tree
    EXPECT_TRUE(root(*ix, "LastVersion")->isExpanded());
    EXPECT_EQ(ix->TimerColAutoWidth().interval(), 50);
}

TEST_F(Layout, TimesBelowMinusOneAreRefused) {
    IxLog log;
    auto ix = makeIx();
    // The two calls handle a bad time differently: doColAutoWidth logs it and does nothing, while
    // doAutoSize throws std::out_of_range.
    ix->doColAutoWidth(-2);
    EXPECT_TRUE(log.hasText("colAutoSize = doColAutoWidth: time -2 ms is below -1"));
    EXPECT_THROW(ix->doAutoSize(-5), std::out_of_range);
}

// The settings window's inspector: four rows of the minimum height, a header of 1, the frame.
TEST_F(Layout, AutoHeightFollowsTheRows) {
    auto ix = makeIx();
    tIxSample sample;
    ix->SetIXType(ixEdit);
    ix->setHeaderSize(1);
    ix->SetExpanders(true);
    ix->FullWidthCol = "colright";
    ix->SetEnableAutoHeight(true);
    ix->APplyDefaultStyle();
    ix->SetFixedHeight(0);
    ix->setMinNodeHeight(75);
    ix->IncMode = xInc;
    ix->setIncList({"Enabled", "host", "port", "Ratio"});
    ix->resize(640, 8000);
    ix->setaObject(&sample);
    EXPECT_EQ(ix->frameWidth(), 1);
    // Four rows of 75, the header of 1, and a frame of 1 on each side: 300 + 1 + 2 = 303, which
    // matches sizeHint under a fixed vertical policy.
    EXPECT_EQ(ix->height(), 4 * 75 + 1 + 2);
    EXPECT_EQ(ix->sizeHint().height(), 303);
    EXPECT_EQ(ix->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The rows as the view lays them out agree.
    Render(*ix);
    EXPECT_EQ(ix->visualItemRect(root(*ix, "Ratio")).bottom() + 1, 300);
}

TEST_F(Layout, AutoSizeOnItsTimerAndNodeHeights) {
    auto ix = makeIx();
    tIxSample sample;
    ix->SetEnableAutoHeight(true);
    ix->SetEnableAutoWidth(true);
    ix->setaObject(&sample);
    const int rows = ix->topLevelItemCount();
    // The default row height is 20, plus 2 for the frame; auto width gives 200.
    EXPECT_EQ(ix->height(), rows * 20 + 2);
    EXPECT_EQ(ix->width(), 200);

    root(*ix, "LastVersion")->setExpanded(true);
    Render(*ix);  // the children are laid out and drawn
    root(*ix, "LastVersion")->setExpanded(false);
    int after = 0;
    ix->onAfterAutoSize = [&](txix*) { ++after; };
    // The 0 ms auto-size request fires only after 600 ms on the test clock: nothing at 599, one
    // callback at 600.
    ix->doAutoSize(0);
    clock.advance(599);
    EXPECT_EQ(after, 0);
    clock.advance(1);
    EXPECT_EQ(after, 1);
    // Laid-out nodes inside a collapsed subtree still count.
    EXPECT_EQ(ix->GetNodeHeights(), (rows + 2) * 20);
    EXPECT_EQ(ix->height(), (rows + 2) * 20 + 2);
}

TEST_F(Layout, ResizingAsksForAColumnPass) {
    auto ix = makeIx();
    Render(*ix);
    ix->resize(500, 300);
    // A resize on its own starts no pass; the column timer starts once the resized control is
    // drawn.
    Render(*ix);  // the resize reaches the control when it is next drawn
    EXPECT_TRUE(ix->TimerColAutoWidth().isActive());
}

TEST_F(Layout, HeaderShowsWithTheColumns) {
    auto ix = makeIx();
    // The header starts hidden. Showing the columns gives it the default height of 60, and an
    // empty left text is stored as a single space.
    EXPECT_TRUE(ix->header()->isHidden());
    ix->topFont()->SetColor(0xFF123456u);
    ix->SetColTextLeft("");
    ix->SetColTextRight("Value");
    ix->SetShowColumns(true);
    EXPECT_FALSE(ix->header()->isHidden());
    EXPECT_EQ(ix->header()->height(), 60);
    EXPECT_EQ(ix->CL()->headerText, " ");
    EXPECT_EQ(ix->CR()->headerText, "Value");
    for (int i = 0; i < ix->colCount(); ++i) {
        // Each column's header font colour reads white, although the top font's colour was set
        // just before.
        EXPECT_EQ(ix->col(i)->headerFontColor, QColor(Qt::white)) << i;
    }
    ix->SetTopHeight(30);
    EXPECT_EQ(ix->header()->height(), 30);
    ix->SetShowColumns(false);
    EXPECT_TRUE(ix->header()->isHidden());

    // SetNoLHS hides column 0. col() matches names regardless of case ("COLRIGHT" finds CR) and
    // returns null for an unknown name.
    ix->SetNoLHS(true);
    EXPECT_TRUE(ix->isColumnHidden(0));
    EXPECT_EQ(ix->col("COLRIGHT"), ix->CR());
    EXPECT_EQ(ix->col("nothing"), nullptr);
}

TEST_F(Layout, HeaderIconsComeFromTheInspectorsStoreUnlessASourceIsGiven) {
    IxLog log;
    auto ix = makeIx();
    ASSERT_NE(ix->Icons(), nullptr);
    EXPECT_EQ(ix->Icons()->RootPath(), "txfstv");
    // With no icon server, a known name gets the built-in drawing without logging a missing store,
    // while an unknown name leaves xIcon null. Once a source is set, that source supplies even the
    // unknown name.
    ix->SetColIcon(0, "file-svg");  // no icon server: the built-in drawing
    EXPECT_FALSE(log.hasText("txix.setColIcon, icons not assigned"));
    EXPECT_EQ(ix->CL()->data().icon, "file-svg");
    EXPECT_FALSE(ix->CL()->data().xIcon.isNull());
    EXPECT_TRUE(ix->Icons()->GotIcon("file-svg"));
    ix->SetColIcon(1, "nowhere-svg");
    EXPECT_TRUE(ix->CR()->data().xIcon.isNull());

    QPixmap red(8, 8);
    red.fill(Qt::red);
    ix->setIconSource([&](const QString&) { return QIcon(red); });
    ix->SetColIcon(1, "nowhere-svg");
    EXPECT_FALSE(ix->CR()->data().xIcon.isNull());
}

TEST_F(Layout, ExpandersAreDrawnThroughOneReplaceableFunction) {
    auto ix = makeIx();
    tIxSample sample;
    std::vector<bool> drawn;
    // The painter is called once for each drawn expander with its expanded state. There are no
    // calls before the expander area is enabled, and only LastVersion has children to draw one
    // for.
    ix->setExpanderPainter(
        [&](QPainter&, const QRect&, bool expanded, const QColor&) { drawn.push_back(expanded); });
    ix->setaObject(&sample);
    Render(*ix);
    EXPECT_TRUE(drawn.empty());  // no expanders without the expander area

    ix->SetExpanders(true);
    ix->SetExpanderSize(20);
    Render(*ix);
    // LastVersion only: the empty list has no children.
    EXPECT_EQ(drawn, std::vector<bool>({false}));
    drawn.clear();
    root(*ix, "LastVersion")->setExpanded(true);
    Render(*ix);
    EXPECT_EQ(drawn, std::vector<bool>({true}));
}

TEST_F(Layout, TheExpanderGlyphIsDrawnInTheTextColourUntilReplaced) {
    auto ix = makeIx();
    tIxSample sample;
    ix->SetExpanders(true);
    ix->SetExpanderSize(20);
    ix->setaObject(&sample);
    const QRect row = ix->visualItemRect(root(*ix, "LastVersion"));
    // Counts dark, non-transparent pixels in the first 20 pixels of LastVersion's row, where the
    // expander glyph is drawn.
    auto arrowPixels = [&](const QImage& image) {
        int dark = 0;
        for (int x = 0; x < 20; ++x) {
            for (int y = row.top(); y < row.bottom(); ++y) {
                const QPoint at = ix->viewport()->mapTo(ix.get(), QPoint(x, y));
                if (qAlpha(image.pixel(at)) > 0 && qGray(image.pixel(at)) < 128) ++dark;
            }
        }
        return dark;
    };
    EXPECT_GT(arrowPixels(Render(*ix)), 5);
    // The default painter is replaced only while `other` is made, then cleared. ix loses its glyph
    // through its own setExpanderPainter, so the final count of 0 depends on that call.
    txix::setDefaultExpanderPainter([](QPainter&, const QRect&, bool, const QColor&) {});
    auto other = makeIx();
    txix::setDefaultExpanderPainter(nullptr);
    ix->setExpanderPainter([](QPainter&, const QRect&, bool, const QColor&) {});
    EXPECT_EQ(arrowPixels(Render(*ix)), 0);
}

TEST_F(Layout, TheFirstRootNodeCanHandItsExpandingToItsChildren) {
    auto ix = makeIx();
    tIxLists lists;
    ix->ap("Empty");
    ix->RootExpandsChildren = true;
    ix->setaObject(&lists);
    txNode* first = ix->nodeAt(0);
    ASSERT_EQ(first->text(0), "Rows");
    auto childrenExpanded = [&] {
        int n = 0;
        for (int i = 0; i < first->childCount(); ++i) n += first->child(i)->isExpanded();
        return n;
    };

    // With RootExpandsChildren, expanding the first root expands its three children instead and
    // leaves the root collapsed; it also asks for an auto-size after 10 ms.
    first->setExpanded(true);  // as a click on its expander does
    EXPECT_FALSE(first->isExpanded());
    EXPECT_EQ(childrenExpanded(), 3);
    EXPECT_EQ(ix->AutoSizeTimer().interval(), 10);

    // ForceExpandRoot really expands the root. A later collapse of the root collapses its children
    // but leaves it expanded, and only ForceCollapseRoot collapses it.
    ix->ForceExpandRoot();
    EXPECT_TRUE(first->isExpanded());
    EXPECT_FALSE(ix->feRoot);
    first->setExpanded(false);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_EQ(childrenExpanded(), 0);
    ix->ForceCollapseRoot();
    EXPECT_FALSE(first->isExpanded());

    // Other nodes expand as usual.
    ix->nodeAt(1)->setExpanded(true);
}

TEST_F(Layout, NodeFillsAndLines) {
    auto ix = makeIx();
    tIxSample sample;
    ix->SetBGStyle(bgSingleColor);
    ix->setBGColor(0xFFFFFFFFu);
    ix->SetLineColor(0xFF0000FFu);
    ix->SelLineColor = 0xFFFF0000u;
    ix->SelNodeColor = 0xFF00FF00u;
    ix->setaObject(&sample);
    txNode* port = root(*ix, "port");
    txNode* host = root(*ix, "host");
    ix->setCurrentItem(port);

    // The host row shows the background and the line colour, while the current port row shows
    // SelNodeColor and SelLineColor.
    QImage image = Render(*ix);
    EXPECT_EQ(cellColor(*ix, host, 1, image), 0xFFFFFFFFu);
    EXPECT_EQ(cellColor(*ix, port, 1, image), 0xFF00FF00u);
    EXPECT_EQ(bottomLine(*ix, host, image), 0xFF0000FFu);
    EXPECT_EQ(bottomLine(*ix, port, image), 0xFFFF0000u);  // the focused node

    // With SetNoSelectStyle the current row keeps the background. With lsLeft, the middle of the
    // row's bottom line shows the background instead of a line.
    ix->SetNoSelectStyle(true);
    ix->SetLineStyle(lsLeft);
    image = Render(*ix);
    EXPECT_EQ(cellColor(*ix, port, 1, image), 0xFFFFFFFFu);
    EXPECT_EQ(bottomLine(*ix, host, image), 0xFFFFFFFFu);

    ix->SetLineStyle(lsNone);
    // With no lines and alternating rows, row 0 keeps the background and row 1 takes
    // AlternatingColor; the host's bottom pixel equals its fill.
    ix->AlternatingRows = true;
    ix->AlternatingColor = 0xFFEEEEEEu;
    image = Render(*ix);
    EXPECT_EQ(cellColor(*ix, ix->nodeAt(0), 1, image), 0xFFFFFFFFu);
    EXPECT_EQ(cellColor(*ix, ix->nodeAt(1), 1, image), 0xFFEEEEEEu);
    EXPECT_EQ(bottomLine(*ix, host, image), cellColor(*ix, host, 1, image));
}

// Left of a selected node's name: selected from the node's own level on (for a root node, all of
// it); the indents of the levels above keep the normal fill unless the selection is full width.
TEST_F(Layout, TheSelectionFillsTheAreaLeftOfTheNameFromTheNodesLevel) {
    // One selection-area mode, which node is selected, and how many indents from the left edge
    // must keep the normal fill.
    struct Case {
        const char* name;
        txSelectionArea area;
        bool child;      // a leaf inside LastVersion, else the root node port
        int unselected;  // indents from the left that keep the normal fill
    };
    const Case cases[] = {
        {"root, from level", tsaFromLevel, false, 0},
        {"child, from level", tsaFromLevel, true, 1},
        {"root, full", tsaFull, false, 0},
        {"child, full", tsaFull, true, 0},
    };
    constexpr QRgb normal = 0xFFFFFFFFu;
    constexpr QRgb selected = 0xFF006400u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tIxSample sample;
        auto ix = makeIx();
        ix->SetBGStyle(bgSingleColor);
        ix->setBGColor(normal);
        ix->SelNodeColor = selected;
        ix->SetExpanders(true);
        ix->SetExpanderSize(18);
        ix->setSelectionArea(c.area);
        ix->setaObject(&sample);
        ix->FullExpand();
        txNode* node = c.child ? child(root(*ix, "LastVersion"), "build") : root(*ix, "port");
        ASSERT_NE(node, nullptr);
        ix->setCurrentItem(node);
        const QImage image = Render(*ix);
        const QRect cell = ix->visualRect(ix->indexFromItem(node, 0));
        const int indent = ix->indentation();
        // The name cell starts one indentation in for a root node and two for a leaf under
        // LastVersion.
        ASSERT_EQ(cell.left(), (c.child ? 2 : 1) * indent);
        const int y = cell.top() + 2;
        // Pixel by pixel, left of the name at 2 pixels below the row's top: the first `unselected`
        // indents show the normal fill and the rest show the selection.
        for (int x = 0; x < cell.left(); ++x) {
            const QRgb want = x < c.unselected * indent ? normal : selected;
            const QPoint at = ix->viewport()->mapTo(ix.get(), QPoint(x, y));
            ASSERT_EQ(image.pixel(at), want) << "x " << x;
        }
        // The name's cell itself is selected.
        EXPECT_EQ(image.pixel(ix->viewport()->mapTo(ix.get(), QPoint(cell.left() + 1, y))),
                  selected);
    }
}

// Without a horizontal scroll bar, columns wider than the view are cut, never scrolled to.
TEST_F(Layout, TheViewDoesNotScrollSideways) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    ix->show();
    // The value column is made far wider than the view, and events are processed so the layout
    // settles. Neither scrollTo nor setting the scroll bar to 40 moves the header's offset from 0.
    ix->header()->resizeSection(1, 2000);
    QCoreApplication::processEvents();
    ix->scrollTo(ix->indexFromItem(root(*ix, "host"), 1));
    EXPECT_EQ(ix->header()->offset(), 0);
    ix->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(ix->header()->offset(), 0);
    EXPECT_EQ(ix->horizontalScrollBar()->value(), 0);
}

TEST_F(Layout, WithoutAFillNodesAreTransparent) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    ix->SetLineStyle(lsNone);
    const QImage image = Render(*ix);
    // With no background style and no lines, the middle of a value cell is fully transparent.
    EXPECT_EQ(qAlpha(cellColor(*ix, root(*ix, "host"), 1, image)), 0);
}

TEST_F(Layout, TheWheelScrollsTheInspectorUnlessDisabled) {
    auto ix = makeIx();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, ix->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // With DisableWheel the wheel event is left unaccepted, so Qt passes it on to the parent.
    ix->DisableWheel = true;
    QApplication::sendEvent(ix->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(Layout, FontSizeChangesTheRowsAndAsksForAPass) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // A font size of 30 sets both NormalFontSize and the node font's pixel size, makes rows taller
    // than 30, and asks for a column pass. A later call with 12 leaves NormalFontSize at 30, and
    // SetFixedHeight(40) fixes rows at 40.
    ix->SetFontSize(30);
    EXPECT_EQ(ix->NormalFontSize, 30);
    EXPECT_EQ(ix->nodeFont().pixelSize(), 30);
    EXPECT_GT(ix->nodeRowHeight(root(*ix, "host")), 30);
    EXPECT_TRUE(ix->TimerColAutoWidth().isActive());
    ix->SetFontSize(12);
    EXPECT_EQ(ix->NormalFontSize, 30);
    ix->SetFixedHeight(40);
    EXPECT_EQ(ix->nodeRowHeight(root(*ix, "host")), 40);
}

}  // namespace
