#pragma once

// The property inspector's tree node and column. A node shows one property (or a list, or a
// list item) and owns its side data; a column is one column of the tree with its name, header
// look and side data.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTreeWidgetItem>

#include "platform/reflection/reflection_fwd.h"
#include "xlib/ui/inspector/ix_node_data.h"

class QTreeWidget;

namespace kq::ui {

class txNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 16;

    // Every node may be edited as far as the view is concerned; the inspector decides per node
    // and column (txix::CanEdit).
    txNode() : QTreeWidgetItem(kType), data_(this) { setFlags(kFlags); }
    explicit txNode(txNode* parent) : QTreeWidgetItem(parent, kType), data_(this) {
        setFlags(kFlags);
    }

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
