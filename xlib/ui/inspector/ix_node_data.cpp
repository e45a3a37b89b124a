/*
 * Implements the side data of inspector nodes and columns. This covers per-column arrays that
 * follow the tree's column count, a node's recent-change flag timed against a clock taken from the
 * tree when it provides one, and a column's record of measured text widths. Column data registers
 * itself with the process-wide NodeMan when constructed and removes itself when destroyed, so
 * NodeMan().ResetCW reaches only live columns. Both kinds of data find their tree through their
 * owner (the node's tree widget, or the column's tree).
 */
#include "xlib/ui/inspector/ix_node_data.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/text/no_destructor.h"
#include "xlib/ui/inspector/ix_clock.h"

using kq::ui::systemClock;
using kq::ui::txClock;
using kq::ui::txColumn;
using kq::ui::txNode;

int txTreeItemData::ColCount() const {
    const QTreeWidget* tree = tv();
    return tree ? tree->columnCount() : 0;
}

// Resizes before checking, so the arrays grow or shrink with the tree's columns. Data without a
// tree has 0 columns, so every access throws.
void txTreeItemData::fit(int col) {
    const auto n = static_cast<std::size_t>(ColCount());
    dataObject_.resize(n, nullptr);
    dataInteger_.resize(n, 0);
    dataString_.resize(n);
    if (col < 0 || static_cast<std::size_t>(col) >= n) {
        throw std::out_of_range("column index " + std::to_string(col) + " out of range (" +
                                std::to_string(n) + " columns)");
    }
}

QObject* txTreeItemData::GetDataObject(int col) {
    fit(col);
    return dataObject_[static_cast<std::size_t>(col)];
}
void txTreeItemData::SetDataObject(int col, QObject* value) {
    fit(col);
    dataObject_[static_cast<std::size_t>(col)] = value;
}
int txTreeItemData::GetDataInteger(int col) {
    fit(col);
    return dataInteger_[static_cast<std::size_t>(col)];
}
void txTreeItemData::SetDataInteger(int col, int value) {
    fit(col);
    dataInteger_[static_cast<std::size_t>(col)] = value;
}
QString txTreeItemData::GetDataString(int col) {
    fit(col);
    return dataString_[static_cast<std::size_t>(col)];
}
void txTreeItemData::SetDataString(int col, const QString& value) {
    fit(col);
    dataString_[static_cast<std::size_t>(col)] = value;
}

QTreeWidget* txNodeData::tv() const {
    return node ? node->treeWidget() : nullptr;
}

const txClock& txNodeData::clock() const {
    // The tree supplies the clock when it implements txClockSource; otherwise the system clock is
    // used.
    if (const auto* source = dynamic_cast<const kq::ui::txClockSource*>(tv()))
        return source->clock();
    return systemClock();
}

bool txNodeData::GetChanged() {
    if (!changed_) return false;
    // Whole seconds, from the difference rounded to milliseconds so that day fractions do not
    // turn 11 s into 10.999.
    const double days = std::fabs(clock().now().days - ChangedTime.days);
    // Days are converted to milliseconds, rounded, then divided by 1000 with truncation to whole
    // seconds. For example, 10.4 s gives 10400 ms and 10 s, so the flag holds. 10.9995 s gives
    // 11000 ms and 11 s, so the flag expires.
    const auto seconds = std::llround(days * 86'400'000.0) / 1000;
    if (seconds <= 10) return true;
    // Once expired, the flag stays false, and later reads return without consulting the clock.
    changed_ = false;
    return false;
}

void txNodeData::SetChanged(bool value) {
    changed_ = value;
    ChangedTime = clock().now();
}

txColData::txColData(txColumn* column) : col(column) {
    MinCW = 100;
    // setCW copies the default 100 into LastCW, and the next line sets LastCW to 0.
    setCW(100);
    LastCW = 0;
    cwMargin = 50;
    NewWidth = col ? GetWidth() : 0;
    // The class cannot be copied, so each registered pointer belongs to exactly one live object
    // and the destructor's erase removes it.
    NodeMan().columns_.push_back(this);
}

txColData::~txColData() {
    std::erase(NodeMan().columns_, this);
}

QTreeWidget* txColData::tv() const {
    return col ? col->tree() : nullptr;
}

std::int32_t txColData::GetWidth() const {
    const QTreeWidget* tree = tv();
    // A column index past the tree's column count reads as width 0 and makes SetWidth do nothing.
    if (!tree || col->index() >= tree->columnCount()) return 0;
    return tree->header()->sectionSize(col->index());
}

void txColData::SetWidth(std::int32_t value) {
    QTreeWidget* tree = tv();
    if (!tree || col->index() >= tree->columnCount()) return;
    tree->header()->resizeSection(col->index(), std::max(0, value));
}

void txColData::AddCW(int awidth, const QRectF& textRect) {
    float left = 0;
    if (const QTreeWidget* tree = tv(); tree && col->index() < tree->columnCount()) {
        left = static_cast<float>(tree->header()->sectionViewportPosition(col->index()));
    }
    // For example, text at x 40 in a section starting at 20, with a width of 80 and a margin of
    // 50, needs 150 and raises a CW of 100 to 150.
    float need = static_cast<float>(textRect.left()) - left + static_cast<float>(awidth + cwMargin);
    if (need == 0.0f) need = 25.0f;
    // CW only grows here, until ResetCW. A fractional need is truncated.
    if (need > static_cast<float>(CW)) CW = static_cast<std::int32_t>(need);
}

txNodeData& txNodeMan::data(txNode& node) const {
    return node.data();
}

txColData& txNodeMan::data(txColumn& col) const {
    return col.data();
}

void txNodeMan::ResetCW() {
    for (txColData* c : columns_) c->ResetCW();
}

txNodeMan& NodeMan() {
    // The store is never destroyed, so column data destroyed late in the process can still
    // unregister.
    static kq::NoDestructor<txNodeMan> store;  // lives to the end of the process
    return *store;
}

// data_ is the last member, so tree_ and index_ are already set when txColData's constructor calls
// GetWidth through this column.
txColumn::txColumn(QTreeWidget* tree, int index, QString name)
    : tree_(tree), index_(index), name_(std::move(name)), data_(this) {}
