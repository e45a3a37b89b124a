#pragma once

// Side data of the property inspector's tree: per node, what list or list item it stands for,
// whether its value changed recently, whether its texts were measured and how high it was
// drawn; per column, the widest text measured while painting, from which the inspector sizes
// the column.
//
// Each node and each column owns its side data, so the data ends with its node or column: a
// rebuilt tree leaks nothing, and a later node never inherits an entry of a destroyed one even
// when it reuses its address. NodeMan() reaches the data of any node or column, and knows every
// live column of every inspector in the process (ResetCW). UI thread only, no lock.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <vector>

#include "platform/reflection/reflection_fwd.h"
#include "platform/reflection/tdatetime.h"

class QObject;
class QTreeWidget;

namespace kq::ui {
class txClock;
class txColumn;
class txNode;
}  // namespace kq::ui

// Per-column arrays shared by node and column data: one entry per column of the tree, resized
// to the tree's column count before every access (new entries empty), so a column added to the
// tree gets its entry on the next access. An index outside 0 .. ColCount - 1 throws
// std::out_of_range. The inspector writes each measured text width into DataInteger; nothing
// reads the arrays.
class txTreeItemData {
public:
    virtual ~txTreeItemData() = default;
    // The tree the node or column belongs to; null when it belongs to none.
    virtual QTreeWidget* tv() const = 0;
    int ColCount() const;

    QObject* GetDataObject(int col);
    void SetDataObject(int col, QObject* value);
    int GetDataInteger(int col);
    void SetDataInteger(int col, int value);
    QString GetDataString(int col);
    void SetDataString(int col, const QString& value);

private:
    void fit(int col);

    std::vector<QObject*> dataObject_;
    std::vector<int> dataInteger_;
    std::vector<QString> dataString_;
};

// Side data of one tree node.
class txNodeData : public txTreeItemData {
public:
    explicit txNodeData(kq::ui::txNode* owner) : node(owner) {}

    QTreeWidget* tv() const override;

    // The node this data belongs to.
    kq::ui::txNode* const node;
    // On a list node the list, on an item node the item.
    QPointer<QObject> ObjectData;
    // The list a list node shows or an item node belongs to.
    QPointer<QObject> objectList;
    // An item node's position in its list, from 0.
    std::int32_t objectIndex = 0;
    bool isListObject = false;
    bool isListItem = false;
    // The value column cannot be edited.
    bool readOnly = false;

    // The value changed within the last 10 whole seconds. Reading past them clears the flag.
    bool GetChanged();
    // Stores the flag and stamps ChangedTime with the current time, also for false.
    void SetChanged(bool value);
    bool changedFlag() const { return changed_; }
    TDateTime ChangedTime;

    // A text of this node has been measured at least once.
    bool DoneCW = false;
    void SetDoneCW(bool value) { DoneCW = value; }
    // Height of the rectangle the node was last drawn in; -1 before the first drawing.
    float DrawnHeight = -1.0f;
    void SetDrawnHeight(float value) { DrawnHeight = value; }
    float DrawnWidth = 0.0f;

    // The last edit of the value was refused: the text given and why. Empty when the last edit
    // was taken (or none was made).
    QString refusedText;
    QString refusedReason;

private:
    const kq::ui::txClock& clock() const;
    bool changed_ = false;
};

// Side data of one tree column.
class txColData : public txTreeItemData {
public:
    explicit txColData(kq::ui::txColumn* col);
    ~txColData() override;
    txColData(const txColData&) = delete;
    txColData& operator=(const txColData&) = delete;

    QTreeWidget* tv() const override;

    kq::ui::txColumn* const col;
    // The widest space a text measured in this column needed since the last reset (pixels).
    std::int32_t CW = 100;
    // The value CW is reset to.
    std::int32_t MinCW = 100;
    // Added to every measured text width.
    std::int32_t cwMargin = 50;
    // CW before the last setCW.
    std::int32_t LastCW = 0;
    // The column's width when the data was made.
    std::int32_t NewWidth = 0;
    // The header icon's name, and the icon (none until an icon source gives one).
    QString icon;
    QIcon xIcon;
    // The column is shown while the inspector shows its columns.
    bool AllowShow = false;

    // The column's current width, truncated; setting it sizes the column.
    std::int32_t GetWidth() const;
    void SetWidth(std::int32_t value);

    // Records the space a measured text needs: its indent within the column (textRect's left
    // edge less the column's), its width and the margin. CW keeps the largest need; a need of
    // exactly 0 counts as 25.
    void AddCW(int awidth, const QRectF& textRect);
    void ResetCW() { CW = MinCW; }
    void setCW(std::int32_t value) {
        LastCW = CW;
        CW = value;
    }
};

// The store that reaches the side data of nodes and columns.
class txNodeMan {
public:
    txNodeData& data(kq::ui::txNode& node) const;
    txColData& data(kq::ui::txColumn& col) const;
    // Resets CW of every live column of every inspector in the process.
    void ResetCW();
    // Live column data (each registers itself while it exists).
    int columnCount() const { return static_cast<int>(columns_.size()); }

private:
    friend class txColData;
    std::vector<txColData*> columns_;
};

// The process's store.
txNodeMan& NodeMan();

namespace kq::ui {

// The property inspector's tree node and column. A node shows one property (or a list, or a
// list item) and owns its side data; a column is one column of the tree with its name, header
// look and side data. They live with their data: each holds its data and the data answers
// through it (its tree, its column's place).
class txNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 16;

    // Every node may be edited as far as the view is concerned; the inspector decides per node
    // and column (txix::CanEdit).
    txNode() : QTreeWidgetItem(kType), data_(this) { setFlags(kFlags); }
    explicit txNode(txNode* parent) : QTreeWidgetItem(parent, kType), data_(this) {
        setFlags(kFlags);
    }

    // The item's per-column data stays reachable beside the side data below.
    using QTreeWidgetItem::data;
    // The node's side data, made with the node and ending with it.
    txNodeData& data() { return data_; }
    const txNodeData& data() const { return data_; }

    // The object whose property the node shows (null for list item nodes and once the object is
    // gone), and that property.
    QPointer<QObject> DataObject;
    const kq::refl::Property* DataPointer = nullptr;
    // Drawn in the extended style (list nodes with ExtendedListNode).
    bool extended = false;

    txNode* parentNode() const { return static_cast<txNode*>(parent()); }
    txNode* childNode(int i) const { return static_cast<txNode*>(child(i)); }

    // The node behind a tree item, when it is one of ours.
    static txNode* of(QTreeWidgetItem* item) {
        return item && item->type() == kType ? static_cast<txNode*>(item) : nullptr;
    }

private:
    static constexpr Qt::ItemFlags kFlags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    txNodeData data_;
};

class txColumn {
public:
    txColumn(QTreeWidget* tree, int index, QString name);

    QTreeWidget* tree() const { return tree_; }
    int index() const { return index_; }
    const QString& name() const { return name_; }
    txColData& data() { return data_; }

    QString headerText;
    // Header look: fill (drawn when solid), font and text colour.
    QColor headerFill = Qt::white;
    bool headerFillSolid = false;
    QFont headerFont;
    QColor headerFontColor = Qt::black;
    // Body (the column's space below and behind the nodes).
    QColor bodyFill = Qt::white;
    bool bodyFillSolid = false;
    // Node font size in this column; 0 takes the tree's.
    int bodyFontSize = 0;

private:
    QTreeWidget* tree_;
    int index_;
    QString name_;
    txColData data_;
};

}  // namespace kq::ui
