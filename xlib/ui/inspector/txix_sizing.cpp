// The inspector's sizing: column widths from the texts measured while painting, the control's
// own width and height, the timers that coalesce requests, and expanding and collapsing.

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/reflection/property.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

using kq::ui::txColumn;
using kq::ui::txNode;

namespace {

// Rejects times below -1 with std::out_of_range naming the caller. The schedulers read the values
// this way: -1 means run now, 0 means start the timer with its tag member's interval, and a
// positive value is a delay in milliseconds. For example, doAutoSize(-2) throws "doAutoSize: time
// -2 ms is below -1".
void checkTime(int ms, const char* what) {
    if (ms < -1) {
        throw std::out_of_range(std::string(what) + ": time " + std::to_string(ms) +
                                " ms is below -1");
    }
}

}  // namespace

// Records one cell's measured text width in two places: the node's per-column integer data, and
// the column's CW through AddCW, which also gets the text box. It then marks the node done, which
// is the flag DrawnAll checks.
void txix::measureText(txNode* node, int column, const QString& text, const QRectF& textRect) {
    const QFontMetricsF fm(nodeFont());
    // No wrapping and no mark-up: tags count as text.
    const int w = static_cast<int>(std::lround(fm.horizontalAdvance(text)));
    txNodeData& d = node->data();
    d.SetDataInteger(column, w);
    // col() may return null. The node data is still updated and marked done in that case.
    if (txColumn* c = col(column)) c->data().AddCW(w, textRect);
    d.SetDoneCW(true);
}

// Measures every visible column of every node whose cell currently has a layout rectangle. Nodes
// inside collapsed parents are skipped, so whatever they last stored is kept.
void txix::measureShown() {
    for (txNode* node : allNodes()) {
        for (int c = 0; c < colCount(); ++c) {
            if (isColumnHidden(c)) continue;
            const QRect cell = visualRect(indexFromItem(node, c));
            if (cell.isEmpty()) continue;  // not laid out: inside a collapsed node
            // The delegate's text box differs only for a colour cell: column 1 of a Color property
            // that shows text.
            const bool swatch = c == 1 && node->DataPointer &&
                                node->DataPointer->kind() == kq::refl::PropertyKind::Color &&
                                !node->text(1).isEmpty();
            QRectF box = txixDelegate::textRect(cell, swatch);
            // An extended node's first column is measured in a box 10000 wide that starts after
            // hMargin, rather than in the delegate's cell-bounded text box.
            if (node->extended && c == 0) {
                box = QRectF(cell.left() + hMargin, cell.top(), 10000, cell.height());
            }
            measureText(node, c, NodeText(node, c), box);
        }
    }
}

// Work runs inside guarded under the label "colAutoSize" and does nothing before initDone_ is set.
// Only -1 refits at once. Any other value starts the column timer, and only if it is not already
// running.
void txix::doColAutoWidth(int aTimed) {
    guarded("colAutoSize", [&] {
        if (!initDone_) return;
        checkTime(aTimed, "doColAutoWidth");
        if (aTimed != -1) {
            // One pending run at a time: a later request neither restarts nor moves it.
            if (!timerColAutoWidth_->isActive()) {
                timerColAutoWidth_->start(aTimed == 0 ? colTimerTag_ : aTimed);
            }
            return;
        }
        colAutoWidthNow();
    });
}

// Turns the CW values gathered while painting into column widths, then resets CW so the next paint
// starts a new round. FullWidth mode splits the width between two columns; otherwise every visible
// column is sized from its CW.
void txix::colAutoWidthNow() {
    if (!EnableColAutoWidth) return;
    const QScrollBar* vsb = verticalScrollBar();
    // The vertical scroll bar takes space only while it is shown.
    const int barWidth = vsb && vsb->isVisible() ? vsb->width() : 0;
    if (FullWidth && colCount() >= 2) {
        txColData& left = col(0)->data();
        if (left.GetWidth() != left.CW) left.SetWidth(left.CW + expanderWidth_);
        left.ResetCW();
        // Column 1 takes what is left. With width 400, a left width of 150 and a visible 16 px
        // bar, it becomes 400 - 150 - 16 - 5 = 229.
        col(1)->data().SetWidth(static_cast<int>(width() - left.GetWidth() - barWidth - 5.0));
        return;
    }
    // A shown header's text is never cut: its column is at least as wide as the header needs.
    if (headerSize_ > 0 && header_ && !header_->isHidden()) {
        for (const auto& c : columns_) {
            if (isColumnHidden(c->index()) || c->headerText.trimmed().isEmpty()) continue;
            // Header need: two horizontal margins plus the mark-up width rounded up. With
            // ColHMargin 4 and text 50.2 px wide this is 8 + 51 = 59. An icon adds a square of
            // headerSize_ minus two vertical margins, never negative, plus one more margin.
            int need =
                2 * ColHMargin +
                static_cast<int>(std::ceil(kq::ui::ixMarkup(c->headerText, c->headerFont).width()));
            if (!c->data().xIcon.isNull())
                need += std::max(0, headerSize_ - 2 * ColVMargin) + ColHMargin;
            // This only raises CW, so a cell wider than its header keeps its own width.
            if (need > c->data().CW) c->data().CW = need;
        }
    }
    double sum = 0;
    for (const auto& c : columns_) {
        txColData& d = c->data();
        const bool visible = !isColumnHidden(c->index());
        if (visible && d.GetWidth() != d.CW) {
            // Each visible width becomes CW plus cwExtra, and column 0 also gets room for the
            // expander. Hidden columns keep their width but still have CW reset.
            d.SetWidth(d.CW + cwExtra + (c->index() == 0 ? expanderWidth_ : 0));
        }
        if (visible) sum += d.GetWidth();
        d.ResetCW();
    }
    // The required width is recorded before any stretch, so it reflects what the content needs,
    // not the spare space.
    SetReqColWidth(sum);
    const double avail = width() - barWidth;
    const int idx = getFullWidthColIdx();
    // Spare space goes to one column only and never shrinks it: with 500 px available and a sum of
    // 420, that column grows by 80.
    if (idx != -1 && avail > sum) {
        txColData& d = col(idx)->data();
        d.SetWidth(static_cast<int>(d.GetWidth() + (avail - sum)));
    }
}

namespace {

// The layout that places `w`, searched from its parent's top layout; null when none does.
QLayout* layoutPlacing(QLayout* layout, const QWidget* w) {
    // Depth-first search through nested layouts. Items that are not layouts give a null layout(),
    // which ends that branch at the check above.
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return layout;
        if (QLayout* found = layoutPlacing(item->layout(), w)) return found;
    }
    return nullptr;
}

}  // namespace

// Makes the layout that holds this widget drop its cached size and recompute positions now. It
// does nothing when there is no parent layout or none of its layouts places this widget.
void txix::fitToLayout() {
    QWidget* parent = parentWidget();
    if (!parent || !parent->layout()) return;
    QLayout* placing = layoutPlacing(parent->layout(), this);
    if (!placing) return;
    // The test size is the layout's to undo: at once, not at its next pass.
    placing->invalidate();
    parent->layout()->activate();
}

// The control's width becomes the sum of the visible column widths. It is stored in autoSize_ so
// sizeHint reports it, and updateGeometry tells the layout to ask again.
void txix::doAutoWidth(int) {
    if (!initDone_ || !enableAutoWidth_) return;
    int w = 0;
    for (const auto& c : columns_) {
        if (!isColumnHidden(c->index())) w += c->data().GetWidth();
    }
    if (w != width()) {
        autoSize_.setWidth(w);
        resize(w, height());
        updateGeometry();
    }
}

// Height is every laid-out row plus the header plus 2 px: 180 px of rows and a 20 px header give
// 202. Unlike the width, it is applied even when unchanged.
void txix::doAutoHeight(int) {
    if (!initDone_ || !enableAutoHeight_) return;
    zorv().Send("Doing auto height", height(), xNormal);
    const int h = GetNodeHeights() + headerSize_ + 2;
    autoSize_.setHeight(h);
    resize(width(), h);
    updateGeometry();
}

// Same coalescing as doColAutoWidth. The order matters: column widths are settled first because
// doAutoWidth sums them, then the height, and the callback sees the final size.
void txix::doAutoSize(int atimed) {
    checkTime(atimed, "doAutoSize");
    if (atimed != -1) {
        if (!autoSizeTimer_->isActive()) {
            autoSizeTimer_->start(atimed == 0 ? autoSizeTimerTag_ : atimed);
        }
        return;
    }
    doColAutoWidth(-1);
    doAutoWidth();
    doAutoHeight();
    if (onAfterAutoSize) guarded("onAfterAutoSize", [&] { onAfterAutoSize(this); });
}

// A Fixed policy makes the layout use sizeHint, and so autoSize_, as the only width. Expanding
// lets the layout stretch the control again.
void txix::SetEnableAutoWidth(bool on) {
    enableAutoWidth_ = on;
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    setSizePolicy(policy);
}

void txix::SetEnableAutoHeight(bool on) {
    enableAutoHeight_ = on;
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    setSizePolicy(policy);
}

// autoSize_ overrides the tree's own hint only per enabled axis and only once a positive size has
// been stored.
QSize txix::sizeHint() const {
    QSize size = QTreeWidget::sizeHint();
    if (enableAutoWidth_ && autoSize_.width() > 0) size.setWidth(autoSize_.width());
    if (enableAutoHeight_ && autoSize_.height() > 0) size.setHeight(autoSize_.height());
    return size;
}

int txix::GetNodeHeights() const {
    // A node counts once it has been laid out: it is in view now (every ancestor expanded) or
    // it was drawn before its parent was collapsed.
    double sum = 0;
    const qreal lineHeight = QFontMetricsF(nodeFont()).height();
    // Depth-first. `shown` is true while every ancestor is expanded, and a DrawnHeight of 0 or
    // more keeps rows that were drawn earlier. The sum is kept in double and truncated once at the
    // end.
    std::function<void(txNode*, bool)> walk = [&](txNode* n, bool shown) {
        const bool laidOut = (shown && !n->isHidden()) || n->data().DrawnHeight >= 0;
        if (laidOut) sum += nodeRowHeight(n, lineHeight);
        const bool childrenShown = shown && n->isExpanded();
        for (int i = 0; i < n->childCount(); ++i) walk(n->childNode(i), childrenShown);
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(nodeAt(i), true);
    return static_cast<int>(sum);
}

// True once measureText has run for each node; also true for an empty tree.
bool txix::DrawnAll() const {
    for (txNode* n : allNodes()) {
        if (!n->data().DoneCW) return false;
    }
    return true;
}

// ---- Expand and collapse ------------------------------------------------------------------------

void txix::setRootExpandedQuietly(bool expanded) {
    // quietExpand_ makes onExpanded and onCollapsed return at once, so this change does not
    // redirect or refit again.
    txNode* first = nodeAt(0);
    if (!first) return;
    quietExpand_ = true;
    first->setExpanded(expanded);
    quietExpand_ = false;
}

// A pending ForceExpandRoot is consumed by whichever expansion comes next, and that expansion then
// refits normally. Expanding the first root node with RootExpandsChildren instead undoes it and
// opens its children.
void txix::onExpanded(QTreeWidgetItem* item) {
    if (quietExpand_) return;
    guarded("expand", [&] {
        txNode* node = txNode::of(item);
        txNode* first = nodeAt(0);
        if (feRoot) {
            feRoot = false;
        } else if (node == first && RootExpandsChildren) {
            // The first root node stays as it was; its children expand instead.
            setUpdatesEnabled(false);
            // Updates stay off so the undo and the child expansions paint once. The quiet flag
            // stops each child's signal from scheduling a refit.
            setRootExpandedQuietly(false);
            quietExpand_ = true;
            for (int i = 0; i < first->childCount(); ++i) first->child(i)->setExpanded(true);
            quietExpand_ = false;
            setUpdatesEnabled(true);
            // One full resize 10 ms later covers all the children just opened.
            doAutoSize(10);
            return;
        }
        // During FullExpand or FullCollapse each node's signal is ignored; they refit once at the
        // end.
        if (!Expanding) doColAutoWidth(500);
    });
}

// Mirrors onExpanded, with two differences: fcRoot applies only to the first node, and the refit
// uses the timer's tag interval.
void txix::onCollapsed(QTreeWidgetItem* item) {
    if (quietExpand_) return;
    guarded("collapse", [&] {
        txNode* node = txNode::of(item);
        txNode* first = nodeAt(0);
        if (node == first) log().Send("DoBeforeCollapseNode");
        if (node == first && fcRoot) {
            fcRoot = false;
        } else if (node == first && RootExpandsChildren) {
            log().Send("Rootexpandschildren");
            setUpdatesEnabled(false);
            setRootExpandedQuietly(true);
            quietExpand_ = true;
            for (int i = 0; i < first->childCount(); ++i) first->child(i)->setExpanded(false);
            quietExpand_ = false;
            setUpdatesEnabled(true);
            doAutoSize(10);
            return;
        }
        if (!Expanding) doColAutoWidth(0);
    });
}

void txix::ForceExpandRoot() {
    txNode* first = nodeAt(0);
    if (!first) return;
    // The flag tells onExpanded to let the root itself open. When the root is already open no
    // signal comes, so the flag is cleared at once; otherwise it would swallow a later, unrelated
    // expansion.
    feRoot = true;
    if (first->isExpanded()) {
        feRoot = false;
        return;
    }
    first->setExpanded(true);
}

void txix::ForceCollapseRoot() {
    txNode* first = nodeAt(0);
    if (!first) return;
    // Same as ForceExpandRoot, for the collapse signal.
    fcRoot = true;
    if (!first->isExpanded()) {
        fcRoot = false;
        return;
    }
    first->setExpanded(false);
}

void txix::FullExpand() {
    // Expanding and quietExpand_ together silence every per-node handler while expandAll runs. A
    // single timed refit follows.
    setUpdatesEnabled(false);
    Expanding = true;
    quietExpand_ = true;
    expandAll();
    // The first root node keeps its own state when it hands expanding to its children.
    if (RootExpandsChildren && nodeAt(0)) nodeAt(0)->setExpanded(false);
    quietExpand_ = false;
    Expanding = false;
    setUpdatesEnabled(true);
    doColAutoWidth(0);
}

void txix::FullCollapse() {
    setUpdatesEnabled(false);
    Expanding = true;
    NodeMan().ResetCW();
    quietExpand_ = true;
    collapseAll();
    // After collapsing everything, the first root node is reopened so its direct children stay in
    // view.
    if (txNode* first = nodeAt(0)) first->setExpanded(true);
    quietExpand_ = false;
    Expanding = false;
    setUpdatesEnabled(true);
    doColAutoWidth(0);
}

void txix::ScrolltoActive() {
    if (!activeNode_) return;
    const QRect r = visualItemRect(activeNode_);
    // Scrolls only when the active row is not wholly inside the viewport, and then centres it.
    if (!viewport()->rect().contains(r)) scrollToItem(activeNode_, PositionAtCenter);
}

// ---- Events that ask for sizing -------------------------------------------------------------

void txix::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    if (!initDone_) return;
    // A burst of resize events requests one refit: the timer is started only when it is idle.
    guarded("resize", [&] { doColAutoWidth(0); });
}

void txix::wheelEvent(QWheelEvent* event) {
    if (DisableWheel) {
        // Not handled here: the page around the inspector scrolls instead.
        event->ignore();
        return;
    }
    QTreeWidget::wheelEvent(event);
}
