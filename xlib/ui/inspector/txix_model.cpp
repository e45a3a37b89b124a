// The inspector's model: reading the bound object into nodes, the path filter, list and item
// nodes, node texts, re-reading with change marks, the active node and the searches.

#include <QMetaObject>
#include <algorithm>
#include <functional>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "platform/reflection/object_list.h"
#include "platform/reflection/property.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/ix_value_text.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

using kq::refl::PropertyKind;
using kq::ui::txNode;
using namespace kq::ui::ix;

namespace {

// Nesting and size bounds of a tree read from an object graph: object graphs come from
// anywhere, and a loop or a runaway list must not take the program with it.
constexpr int kMaxDepth = 32;
// Counted by nodeCount_ across the whole tree. readProperty reports reaching the bound once, while
// readList reports it each time a list stops on it.
constexpr int kMaxNodes = 200'000;

QString qs(const std::string& s) {
    // The byte count is passed, so the whole string converts, not only up to a first zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt's own classes ("Q" and a capital) are shown by name, not opened.
bool isQtClass(const QMetaObject* cls) {
    const char* n = cls->className();
    // For example "QTimer" counts and "Quote" does not, since 'u' is lower case. n[1] is read only
    // after n[0] matched, so a one-letter name stops at its terminator.
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

// Sorted without letter case, each path once.
QStringList normalisedPaths(QStringList paths) {
    // Paths compare without letter case here, in containsPath and in insertPath, and all three
    // must use the same order for the binary search to hold.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList out;
    for (const QString& p : paths) {
        // After sorting, case-only variants sit next to each other, so comparing with the last
        // kept path is enough to keep just the first of each run.
        if (out.isEmpty() || out.back().compare(p, Qt::CaseInsensitive) != 0) out << p;
    }
    return out;
}

bool containsPath(const QStringList& sorted, const QString& path) {
    // The list must already be sorted by normalisedPaths or insertPath. lower_bound gives the
    // first path not below the one sought, so equality is still checked.
    const auto it = std::lower_bound(
        sorted.begin(), sorted.end(), path,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return it != sorted.end() && it->compare(path, Qt::CaseInsensitive) == 0;
}

void insertPath(QStringList& sorted, const QString& path) {
    // Each path is inserted once at its sorted place, which keeps the list valid for containsPath.
    if (containsPath(sorted, path)) return;
    const auto it = std::lower_bound(
        sorted.begin(), sorted.end(), path,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    sorted.insert(it, path);
}

// <IND x="N"> for a positive pad, nothing otherwise.
QString indentTag(qsizetype pad) {
    // For example a pad of 5 gives <IND x="5">. A pad of zero or less, where the texts already
    // fill ListWidth, adds no tag.
    return pad > 0 ? QStringLiteral("<IND x=\"%1\">").arg(pad) : QString();
}

qsizetype listCount(QObject* list) {
    // XObjectList lists answer directly. Any other object is asked for a "count" property, and
    // only a 64-bit integer counts. A null list, a missing property or a failed read all give 0.
    if (auto* l = qobject_cast<XObjectList*>(list)) return l->count();
    const kq::refl::Value v = txix::GP(list, QStringLiteral("count"));
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<qsizetype>(*n);
    return 0;
}

}  // namespace

// ---- Binding --------------------------------------------------------------------------------

void txix::setaObject(QObject* value) {
    // The old object's destroyed signal is dropped first, or its later destruction would clear the
    // tree of the new object.
    if (destroyedConnection_) disconnect(destroyedConnection_);
    aObject_ = value;
    if (value) {
        destroyedConnection_ = connect(value, &QObject::destroyed, this, &txix::onObjectDestroyed);
    }
    // The active node is reset before clearNodes frees the nodes, so the change callbacks fire
    // while no freed node is referenced.
    clearSelection();
    SetActiveNode(nullptr);
    clearNodes();
    if (value) {
        // Root nodes are built apart from the tree and added in one step: one notification
        // of the view instead of one per node.
        std::vector<txNode*> roots;
        // While readObject runs, newNode collects parentless nodes in this local vector. The
        // pointer is reset before the vector leaves scope, so later top-level nodes go straight
        // into the tree.
        pendingRoots_ = &roots;
        readObject(value, nullptr, 0);
        pendingRoots_ = nullptr;
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(roots.size()));
        for (txNode* n : roots) items.append(n);
        addTopLevelItems(items);
    }
    if (!DisableTestSizing) {
        resize(width(), 10000);
        resize(10000, 10000);
    }
    doAutoSize(-1);
    if (!DisableTestSizing) fitToLayout();
}

void txix::onObjectDestroyed(QObject*) {
    log().Send("Bound object destroyed");
    // Qt has already dropped the connection of the destroyed sender, so only the handle is reset,
    // and the next setaObject does not disconnect a stale connection.
    aObject_ = nullptr;
    destroyedConnection_ = {};
    SetActiveNode(nullptr);
    clearNodes();
}

void txix::clearNodes() {
    // An open editor belongs to a node about to go; it closes without writing.
    if (editor_) {
        // The fields are cleared before the editor is closed, so code reached from closing finds
        // no edit in progress. NoHint means no move to another cell.
        QWidget* e = editor_;
        editor_ = nullptr;
        editNode_ = nullptr;
        QTreeWidget::closeEditor(e, QAbstractItemDelegate::NoHint);
    }
    editNode_ = nullptr;
    pressNode_ = nullptr;
    activeNode_ = nullptr;
    clear();
    // The node bound starts again from zero for the next read, and no change highlight is left to
    // end.
    nodeCount_ = 0;
    if (changeEndTimer_) changeEndTimer_->stop();
}

// ---- Path filter ------------------------------------------------------------------------------

void txix::setExList(const QStringList& paths) {
    // Stored sorted and without duplicates, as containsPath needs.
    exList_ = normalisedPaths(paths);
}

void txix::setIncList(const QStringList& paths) {
    incList_ = normalisedPaths(paths);
}

void txix::ap(const QString& aprop) {
    // One more excluded path, kept in the same sorted order.
    insertPath(exList_, aprop);
}

void txix::addInc(const QString& aprop) {
    insertPath(incList_, aprop);
}

bool txix::isAllowed(const QString& aprop) const {
    // In xEx mode every path is shown except the listed ones. In any other mode only the listed
    // paths are shown, so an empty include list shows nothing.
    if (IncMode == xEx) return !containsPath(exList_, aprop);
    return containsPath(incList_, aprop);
}

QString txix::PropertyPath(const kq::refl::Property& prop, txNode* parent, txNode* replace) const {
    QString path = qs(prop.name());
    // The walk starts at the parent, or at the replaced node's parent. An ancestor holding an
    // object (a list or a list item) adds that object's class name, and any other adds its name
    // text. For example Width under a node named Size gives "Size.Width".
    for (txNode* n = replace ? replace->parentNode() : parent; n; n = n->parentNode()) {
        const QObject* held = n->data().ObjectData;
        const QString part = held ? QString::fromLatin1(held->metaObject()->className())
                                  : kq::ui::ixPlainText(n->text(0));
        path = part + QLatin1Char('.') + path;
    }
    return path;
}

// ---- Reading ----------------------------------------------------------------------------------

txNode* txix::newNode(txNode* parent) {
    // Every node made here counts toward kMaxNodes. addListItem makes its nodes itself and counts
    // them there.
    ++nodeCount_;
    if (parent) return new txNode(parent);
    auto* node = new txNode();
    if (pendingRoots_) {
        pendingRoots_->push_back(node);
    } else {
        addTopLevelItem(node);
    }
    return node;
}

void txix::readObject(QObject* object, txNode* parent, int depth) {
    // Each published property becomes one node under parent, or a root when parent is null, in the
    // order publishedSorted gives.
    for (const kq::refl::Property* p : kq::refl::propertiesOf(*object).publishedSorted()) {
        readProperty(object, *p, parent, nullptr, depth);
    }
}

txNode* txix::ReadProperty(QObject* object, const kq::refl::Property& prop, txNode* parent,
                           txNode* replace) {
    int depth = 0;
    // Depth is the number of ancestors, so a property read later under a node two levels down
    // starts at depth 2 and meets the same nesting bound as one read from the root.
    for (txNode* n = replace ? replace->parentNode() : parent; n; n = n->parentNode()) ++depth;
    return readProperty(object, prop, parent, replace, depth);
}

txNode* txix::readProperty(QObject* object, const kq::refl::Property& prop, txNode* parent,
                           txNode* replace, int depth) {
    // Write-only properties and those without a kind are never shown.
    if (!object || !prop.isReadable() || prop.kind() == PropertyKind::Other) return nullptr;
    // Without a path that could be refused the path is not built.
    const bool filtered = IncMode != xEx || !exList_.isEmpty();
    const QString path = filtered ? PropertyPath(prop, parent, replace) : QString();
    if (filtered && !isAllowed(path)) {
        log().Send("Not Allowed", path, xNormal);
        return nullptr;
    }
    // Re-reading reuses a node and makes none, so only new nodes are held to the bound.
    if (!replace && nodeCount_ >= kMaxNodes) {
        if (nodeCount_ == kMaxNodes) {
            log().error("Too many nodes", kMaxNodes, xError);
            // Lifting the count past kMaxNodes makes the equality test fail from then on, and
            // every later new node is refused without another report.
            ++nodeCount_;  // reported once
        }
        return nullptr;
    }
    txNode* node = replace ? replace : newNode(parent);
    const QString name = qs(prop.name());
    // A replaced node keeps its name and its children.
    if (!replace) node->setText(0, name);
    // With the property and its owner stored, UpdateValues and isOnPath can read the value again
    // later.
    node->DataPointer = &prop;
    node->DataObject = object;
    if (log().Enabled()) log().Send("Read Property", name, xNormal);

    kq::refl::Value value;
    try {
        value = prop.read(*object);
    } catch (const std::exception& e) {
        log().error("ReadProperty " + prop.name(), e.what(), xError);
        // On a failed read the node keeps only its name, and a replaced node keeps its last value
        // text.
        return node;
    }

    if (prop.kind() == PropertyKind::Class || prop.kind() == PropertyKind::List) {
        node->data().readOnly = true;  // objects are opened, never edited as a value
        QObject* held = nullptr;
        if (const auto* o = std::get_if<QObject*>(&value)) held = *o;
        // With no object held the node shows no value. On a re-read the subtree is left as it was.
        if (!held || replace) return node;
        auto* list = qobject_cast<XObjectList*>(held);
        // When ShowLists is off, a list object is shown like any other object, by its class name
        // and its properties.
        if (list && ShowLists) {
            readList(node, list, depth);
        } else if (isQtClass(held->metaObject())) {
            node->setText(1, kq::ui::ixEscape(held->objectName()));
        } else {
            node->setText(
                1, QLatin1Char('(') + QString::fromLatin1(held->metaObject()->className()) + ')');
            // Children would sit at depth + 1, so with kMaxDepth at 32 a property at depth 31
            // shows its class name but is not opened.
            if (depth + 1 >= kMaxDepth) {
                log().error("Nesting too deep", PropertyPath(prop, parent, replace), xError);
            } else if (!isOnPath(held, parent)) {
                readObject(held, node, depth + 1);
            }
        }
        return node;
    }

    const std::string text = kq::ui::ixValueText(prop, value);
    // Empty value text leaves column 1 as it was.
    if (!text.empty()) node->setText(1, kq::ui::ixEscape(qs(text)));
    // Variant values are shown but never edited, like properties without a setter.
    if (!prop.isWritable() || prop.kind() == PropertyKind::Variant) node->data().readOnly = true;
    return node;
}

bool txix::isOnPath(const QObject* object, txNode* parent) const {
    // An object that already shows above would open itself again without end.
    if (object == aObject_) return true;
    for (txNode* n = parent; n; n = n->parentNode()) {
        if (n->DataObject == object || n->data().ObjectData == object) return true;
        // Nodes of object properties do not store the object they show, so their property is read
        // again to compare the held object.
        if (n->DataPointer && n->DataObject) {
            const kq::refl::Value v = n->DataPointer->read(*n->DataObject);
            if (const auto* o = std::get_if<QObject*>(&v); o && *o == object) return true;
        }
    }
    return false;
}

void txix::readList(txNode* node, XObjectList* list, int depth) {
    txNodeData& d = node->data();
    d.ObjectData = list;
    d.objectList = list;
    d.isListObject = true;
    d.readOnly = true;
    if (ExtendedListNode) node->extended = true;
    // When the node already has children, items already among its direct children are skipped, so
    // a second call adds only the new items.
    const bool hadItems = node->childCount() > 0;
    for (qsizetype i = 0; i < list->count(); ++i) {
        QObject* item = list->itemAt(i);
        if (hadItems && item && FindObjectNode(item, node)) continue;
        if (nodeCount_ >= kMaxNodes) {
            log().error("Too many nodes", kMaxNodes, xError);
            break;
        }
        // The list position becomes the item's objectIndex, which removeItemNode renumbers after a
        // removal.
        addItemNode(node, item, static_cast<int>(i), depth);
    }
}

txNode* txix::addItemNode(txNode* listNode, QObject* item, int index, int depth) {
    txNode* child = newNode(listNode);
    txNodeData& d = child->data();
    d.ObjectData = item;
    d.objectList = listNode->data().ObjectData;
    d.objectIndex = index;
    d.isListItem = true;
    d.readOnly = true;
    // The item's properties sit two levels below the list property (list node, then item node),
    // hence depth + 2.
    if (ShowListObjects && item && depth + 2 < kMaxDepth) readObject(item, child, depth + 2);
    return child;
}

// ---- Node texts -------------------------------------------------------------------------------

QString txix::NodeText(txNode* node, int column) {
    QString text = node->text(column);
    // Only CR LF pairs become <BR>, and a lone CR stays in the text.
    if (BRLineBreaks && text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
    }
    txNodeData& d = node->data();
    // Only list and list-item nodes get the generic name and the link markup below.
    if (!d.isListObject && !d.isListItem) return text;

    QString name;
    if (onGetGenericName) {
        guarded("onGetGenericName", [&] { onGetGenericName(this, d.ObjectData, column, name); });
        // The name is escaped, so a name from the callback shows literally among the markup added
        // here.
        name = kq::ui::ixEscape(name);
    }
    if (d.isListObject) {
        QString count;
        QString add;
        if (column == ListCountCol) {
            count = QString::number(listCount(d.ObjectData)) + QStringLiteral(" items");
        }
        if (column == ListAddCol) {
            // The link is padded right toward ListWidth characters. For example, with ListWidth
            // 30, a 3-character ListAdd, count "4 items" and no name, the pad is 30 - 3 - 7 - 0 =
            // 20.
            const qsizetype pad = ListWidth - ListAdd.size() - count.size() - name.size();
            add = QStringLiteral("<a href=\"add\"><FONT color=\"gcLightGreen\">") + indentTag(pad) +
                  ListAdd + QStringLiteral("</FONT></a>");
        }
        QString result = name;
        if (!name.isEmpty()) result += QStringLiteral("  ");
        result += count + add;
        // When nothing was built for this column, the node's own text stays.
        if (!result.isEmpty()) text = result;
    } else {
        if (!name.isEmpty()) text = name;
        if (column == ListRemoveCOl) {
            // The pad is measured against text as it stands, markup included. The href "Delete" is
            // what DoNodeAnchorClick matches.
            const qsizetype pad = ListWidth - ListRemove.size() - text.size();
            text += QStringLiteral("<a href=\"Delete\"><FONT  color=\"gcred\">") + indentTag(pad) +
                    ListRemove + QStringLiteral("</FONT></a>");
        }
    }
    return text;
}

// ---- Lists ------------------------------------------------------------------------------------

std::unique_ptr<QObject> txix::CreateListObject(const QMetaObject& cls) {
    kq::refl::CreateResult made = kq::refl::classRegistry().create(cls.className(), &cls);
    // The registry is asked first, by class name. The fallback is Qt's newInstance, which gives
    // null when the class has no invokable constructor.
    if (made.object) return std::move(made.object);
    // A class the registry does not know may still have an invokable default constructor.
    return std::unique_ptr<QObject>(cls.newInstance());
}

const QMetaObject* txix::GetListType(QObject* objectList) {
    auto* list = qobject_cast<XObjectList*>(objectList);
    // Null for any object that is not an XObjectList.
    return list ? &list->itemClass() : nullptr;
}

QObject* txix::AddtoObjectList(QObject* objectList) {
    auto* list = qobject_cast<XObjectList*>(objectList);
    if (!list) return nullptr;
    std::unique_ptr<QObject> item = CreateListObject(list->itemClass());
    if (!item) return nullptr;
    // The pointer is taken before ownership moves into the list. It is returned only when the list
    // takes the item.
    QObject* raw = item.get();
    log().Send("NewItem", QString::fromLatin1(raw->metaObject()->className()), xNormal);
    return list->append(std::move(item)) ? raw : nullptr;
}

int txix::RemoveFromObjectList(QObject* objectList, QObject* item) {
    auto* list = qobject_cast<XObjectList*>(objectList);
    if (!list) return -1;
    for (qsizetype i = 0; i < list->count(); ++i) {
        if (list->itemAt(i) == item) {
            list->removeAt(i);
            // The return is the count left, which may be 0 after removing the last item. Callers
            // test only against -1 for failure.
            return static_cast<int>(list->count());
        }
    }
    return -1;
}

kq::refl::Value txix::GP(QObject* object, const QString& propName) {
    try {
        // Any exception, a null object or an unknown property all end in an empty value, never a
        // throw.
        if (!object) return std::monostate{};
        const kq::refl::Property* p = kq::refl::propertiesOf(*object).find(propName.toStdString());
        return p ? p->read(*object) : kq::refl::Value{};
    } catch (...) {
        return std::monostate{};
    }
}

bool txix::SP(QObject* object, const QString& propName, const kq::refl::Value& value) {
    try {
        if (!object) return false;
        const kq::refl::Property* p = kq::refl::propertiesOf(*object).find(propName.toStdString());
        // True only when the property exists and its write reports Ok.
        return p && p->write(*object, value) == kq::refl::SetStatus::Ok;
    } catch (...) {
        return false;
    }
}

void txix::removeItemNode(txNode* node) {
    // Nothing may keep pointing at the node or below it.
    for (txNode* n = activeNode_; n; n = n->parentNode()) {
        if (n == node) {
            SetActiveNode(nullptr);
            break;
        }
    }
    for (txNode* n = pressNode_; n; n = n->parentNode()) {
        if (n == node) pressNode_ = nullptr;
    }
    if (editNode_) {
        for (txNode* n = editNode_; n; n = n->parentNode()) {
            if (n == node) clearNodesEditor();
        }
    }
    txNode* parent = node->parentNode();
    // Deleting the item also takes it out of its parent's children.
    delete node;
    // The items after it moved up one place.
    if (parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            txNode* c = parent->childNode(i);
            // Each list item's index becomes its row again. For example, removing row 1 of three
            // moves the old row 2 to index 1.
            if (c->data().isListItem) c->data().objectIndex = i;
        }
    }
}

void txix::clearNodesEditor() {
    // Closes an open editor without writing, as clearNodes does.
    if (!editor_) return;
    QWidget* e = editor_;
    editor_ = nullptr;
    editNode_ = nullptr;
    QTreeWidget::closeEditor(e, QAbstractItemDelegate::NoHint);
}

txNode* txix::addListItem(txNode* listNode, QObject* list) {
    // The item is appended to the list first, and a node is made only when that succeeds.
    QObject* item = AddtoObjectList(list);
    if (!item) return nullptr;
    auto* child = new txNode(listNode);
    ++nodeCount_;
    txNodeData& d = child->data();
    d.isListItem = true;
    d.readOnly = true;
    d.objectList = list;
    d.ObjectData = item;
    // The new child is the parent's last row, so its index is childCount - 1. It is counted here
    // because newNode is not used.
    d.objectIndex = listNode->childCount() - 1;
    // Its properties are read from depth 0, so the nesting bound counts from the new item.
    if (ShowListObjects) readObject(item, child, 0);
    log().Send("made", QString::fromLatin1(item->metaObject()->className()), xNormal);
    return child;
}

void txix::DoNodeAnchorClick(txNode* node, int column, const QString& anchor) {
    if (!node) return;
    log().Send("Anchor", anchor, xNormal);
    (void)column;
    txNodeData& d = node->data();
    // "add" and "Delete" are the hrefs written by NodeText.
    if (anchor == QLatin1String("add") && d.isListObject) {
        QObject* list = d.ObjectData;
        txNode* child = addListItem(node, list);
        if (!child) return;
        // The new item has no name yet, so its node is labelled as unnamed until a handler renames
        // it.
        child->setText(0, QStringLiteral("<i>unnamed</i>"));
        node->setExpanded(true);
        SetActiveNode(child);
        if (onGenericAdded) {
            guarded("onGenericAdded",
                    [&] { onGenericAdded(this, child->data().ObjectData, list, child); });
        }
        doAutoSize(10);
    } else if (anchor == QLatin1String("Delete") && d.isListItem) {
        log().Send("Removal");
        // The node goes only if the list actually removed the item.
        if (RemoveFromObjectList(d.objectList, d.ObjectData) != -1) removeItemNode(node);
        doAutoSize(10);
    }
}

void txix::DoAddItem(txNode* node) {
    if (!node) return;
    // Called on an item, the add goes to the list node above it.
    txNode* listNode = node->data().isListItem ? node->parentNode() : node;
    if (!listNode) return;
    QObject* list = listNode->data().ObjectData;
    // With goDoandNotify the inspector adds the item and then tells the handler. Otherwise the
    // handler gets a null item and the list node, and does the adding itself.
    if (ListAddOption == goDoandNotify) {
        log().Send("additem goDoandNotify");
        if (listNode->data().isListObject && list) {
            if (txNode* child = addListItem(listNode, list)) {
                listNode->setExpanded(true);
                SetActiveNode(child);
                if (onGenericAdded) {
                    guarded("onGenericAdded",
                            [&] { onGenericAdded(this, child->data().ObjectData, list, child); });
                }
            }
        }
    } else {
        log().Send("additem notify");
        if (onGenericAdded) {
            guarded("onGenericAdded", [&] { onGenericAdded(this, nullptr, list, listNode); });
        }
    }
    doColAutoWidth(0);
}

void txix::DoDeleteItem(txNode* node) {
    if (!node) return;
    QObject* list = node->data().objectList;
    if (ListDeleteOption == goDoandNotify) {
        log().Send("Removal");
        // When the node is removed, the handler gets null rather than a pointer to the freed node.
        txNode* left = node;
        if (list && node->data().isListItem &&
            RemoveFromObjectList(list, node->data().ObjectData) != -1) {
            removeItemNode(node);
            left = nullptr;
        }
        if (onGenericDeleted) {
            guarded("onGenericDeleted", [&] { onGenericDeleted(this, nullptr, list, left); });
        }
    } else if (onGenericDeleted) {
        // Without goDoandNotify, nothing is removed here: the handler gets the item and its
        // still-present node.
        QObject* item = node->data().ObjectData;
        guarded("onGenericDeleted", [&] { onGenericDeleted(this, item, list, node); });
    }
    doColAutoWidth(0);
}

// ---- Re-reading -------------------------------------------------------------------------------

void txix::UpdateValues() {
    log().Send("Update Values");
    bool anyChanged = false;
    for (txNode* node : allNodes()) {
        try {
            const QString before = node->text(1);
            if (node->DataObject && node->DataPointer) {
                const PropertyKind kind = node->DataPointer->kind();
                if (log().Enabled()) log().Send("Updating " + node->text(0).toStdString());
                // Object and list nodes are skipped, so their subtrees are never rebuilt. Only
                // value texts are re-read in place.
                if (kind != PropertyKind::Class && kind != PropertyKind::List) {
                    readProperty(node->DataObject, *node->DataPointer, nullptr, node, 0);
                }
            }
            // A node counts as changed only when its value text differs from the one before the
            // read.
            if (node->text(1) != before) {
                node->data().SetChanged(true);
                anyChanged = true;
            }
        } catch (const std::exception& e) {
            log().error("UpdateValues " + node->text(0).toStdString(), e.what(), xError);
        }
    }
    if (anyChanged) noteChanged();
    setUpdatesEnabled(false);
    setUpdatesEnabled(true);
    viewport()->update();
}

void txix::TimedUpdateValues() {
    // Restarting the timer on each call makes a burst of calls end in one timeout 600 ms after the
    // last.
    updateTimer_->start(600);
}

void txix::noteChanged() {
    // The highlight ends at the first paint after its 10 seconds: make sure there is one.
    if (!changeEndTimer_->isActive()) changeEndTimer_->start(11'000);
}

void txix::onChangeEndTimer() {
    viewport()->update();
    // The next highlight to end, if any is left.
    std::int64_t next = -1;
    // ChangedTime is in days, and 86,400,000 turns days into milliseconds. For example, a mark set
    // 4 s ago has 11,000 - 4,000 = 7,000 ms left.
    const double now = clock().now().days;
    for (txNode* node : allNodes()) {
        txNodeData& d = node->data();
        if (!d.changedFlag() || !d.GetChanged()) continue;
        const auto passed = static_cast<std::int64_t>(
            std::llround(std::fabs(now - d.ChangedTime.days) * 86'400'000.0));
        // At least 1 ms, so a mark past its time still gets one more paint.
        const std::int64_t left = std::max<std::int64_t>(1, 11'000 - passed);
        if (next < 0 || left < next) next = left;
    }
    // When no marks are left, next stays -1 and the timer is not started again.
    if (next > 0) changeEndTimer_->start(static_cast<int>(next));
}

// ---- Active node ------------------------------------------------------------------------------

void txix::SetActiveNode(txNode* value) {
    // The node is stored before any callback, so handlers reading GetActiveObject see the new
    // node.
    activeNode_ = value;
    if (onActiveNodeCHange) guarded("onActiveNodeCHange", [&] { onActiveNodeCHange(this, value); });
    if (value) {
        QObject* object = GetActiveObject();
        // The object callback fires only when the object differs from the last one. activeObject_
        // changes after it, so the handler still sees the old value there.
        if (object != activeObject_) {
            if (OnActiveObjectChange) {
                guarded("OnActiveObjectChange", [&] { OnActiveObjectChange(this, object); });
            }
            activeObject_ = object;
        }
    } else {
        activeObject_ = nullptr;
        if (OnActiveObjectChange) {
            guarded("OnActiveObjectChange", [&] { OnActiveObjectChange(this, nullptr); });
        }
    }
}

QObject* txix::GetActiveObject() const {
    if (!activeNode_) return nullptr;
    // A property node gives the object owning the property. List and item nodes give the object
    // they hold.
    if (activeNode_->DataObject) return activeNode_->DataObject;
    return activeNode_->data().ObjectData;
}

QObject* txix::GetActiveObjectList() const {
    if (!activeNode_ || !activeNode_->data().isListObject) return nullptr;
    return activeNode_->data().objectList;
}

QObject* txix::GetActiveObjectListItem() const {
    if (!activeNode_ || !activeNode_->data().isListItem) return nullptr;
    return activeNode_->data().ObjectData;
}

QObject* txix::GetSelectedObject() const {
    if (!activeNode_) return nullptr;
    // When the active node holds an object, the answer comes from the current row, which may be
    // another node than the active one.
    if (activeNode_->data().ObjectData) {
        const txNode* focused = txNode::of(currentItem());
        return focused ? focused->data().ObjectData.data() : nullptr;
    }
    return activeNode_->DataObject;
}

// ---- Searches ---------------------------------------------------------------------------------

std::vector<txNode*> txix::allNodes() const {
    std::vector<txNode*> out;
    // Parents come before their children, and roots in row order. nodeCount_ only sizes the
    // reservation.
    out.reserve(static_cast<std::size_t>(nodeCount_));
    std::function<void(txNode*)> walk = [&](txNode* n) {
        out.push_back(n);
        for (int i = 0; i < n->childCount(); ++i) walk(n->childNode(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(nodeAt(i));
    return out;
}

namespace {

// The search pattern shared by the finds: at each level a sibling that matches ends the level;
// otherwise a find in its subtree becomes the level's answer while the scan goes on.
txNode* searchLevel(const std::vector<txNode*>& siblings,
                    const std::function<bool(txNode*)>& matches) {
    // For example, with siblings A and B: if A's subtree finds X and B's subtree finds Y, Y is
    // returned. If B itself matches, B is returned instead.
    txNode* found = nullptr;
    for (txNode* sib : siblings) {
        if (matches(sib)) return sib;
        std::vector<txNode*> children;
        children.reserve(static_cast<std::size_t>(sib->childCount()));
        for (int i = 0; i < sib->childCount(); ++i) children.push_back(sib->childNode(i));
        if (txNode* f = searchLevel(children, matches)) found = f;
    }
    return found;
}

}  // namespace

std::vector<txNode*> txix::rootNodes() const {
    std::vector<txNode*> roots;
    roots.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) roots.push_back(nodeAt(i));
    return roots;
}

QString txix::GetNodeHash(txNode* node) const {
    // A null node means the active node.
    txNode* n = node ? node : activeNode_;
    if (!n) return QString();
    QString hash;
    // The hash joins the display texts of all columns, markup included, so nodes with equal texts
    // share a hash.
    for (int c = 0; c < colCount(); ++c) hash += const_cast<txix*>(this)->NodeText(n, c);
    return hash;
}

txNode* txix::FIndNodeHash(const QString& hash) const {
    return searchLevel(rootNodes(), [&](txNode* n) {
        if (GetNodeHash(n) != hash) return false;
        log().Send("Match", hash, xNormal);
        return true;
    });
}

txNode* txix::SelectNodeHash(const QString& hash) {
    // The active node is set first, then the current row.
    txNode* n = FIndNodeHash(hash);
    if (!n) return nullptr;
    SetActiveNode(n);
    setCurrentItem(n);
    log().Send("reselecting: " + n->text(0).toStdString(), hash, xNormal);
    return n;
}

void txix::Reload(QObject* newObject, bool keepSel) {
    QString hash;
    if (keepSel && activeNode_) {
        // Taken before setaObject frees the nodes. The rebuilt tree is then searched for a node
        // with the same texts.
        hash = GetNodeHash(activeNode_);
        log().Send("ActiveNodeHash", hash, xNormal);
    }
    setaObject(newObject);
    FullExpand();
    if (keepSel && !hash.isEmpty()) {
        if (!SelectNodeHash(hash)) log().Send("Did not find hashed node");
    }
}

txNode* txix::Find(QObject* object) const {
    if (!object) log().Send("aobjectdata nil");
    log().Send("FIND");
    // Both the object a node holds and the owner of its property match, so a property node of the
    // object can be the answer. With a null object, any node holding no object matches.
    txNode* found = searchLevel(rootNodes(), [&](txNode* n) {
        const bool hit = n->data().ObjectData == object || n->DataObject == object;
        if (hit) log().Send("found in do nodes", n->text(1), xNormal);
        return hit;
    });
    log().Send("here");
    log().Send("found", found ? found->text(0) : QStringLiteral("NIL"), xNormal);
    return found;
}

txNode* txix::FindObjectNode(QObject* object, txNode* start) const {
    // Only direct children of start are searched, or the roots when start is null, comparing the
    // object each holds.
    const int n = start ? start->childCount() : topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        txNode* c = start ? start->childNode(i) : nodeAt(i);
        if (c->data().ObjectData == object) return c;
    }
    return nullptr;
}

txNode* txix::FindObjectPropNode(txNode* node, const kq::refl::Property* prop) const {
    // Matches by property identity among direct children only.
    const int n = node ? node->childCount() : topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        txNode* c = node ? node->childNode(i) : nodeAt(i);
        if (c->DataPointer == prop) return c;
    }
    return nullptr;
}

txNode* txix::SelectFirstObject(const QMetaObject& cls) {
    txNode* found = searchLevel(rootNodes(), [&](txNode* n) {
        const txNodeData& d = n->data();
        // Only list and list-item nodes are tested, and the class must be exactly cls, not a
        // subclass.
        return (d.isListObject || d.isListItem) && d.ObjectData &&
               d.ObjectData->metaObject() == &cls;
    });
    if (!found) {
        log().Send(std::string("Did not find") + cls.className());
        return nullptr;
    }
    log().Send("Selecting", found->text(0), xNormal);
    setCurrentItem(found);
    SetActiveNode(found);
    return found;
}

QString txix::FullPropName() const {
    QString s;
    // Going up from the active node, each step adds " > " and a plain name, so the active node's
    // name comes first and the root's last.
    for (txNode* n = activeNode_; n; n = n->parentNode()) {
        s += QStringLiteral(" > ") + kq::ui::ixPlainText(n->text(0));
    }
    if (!RootName.isEmpty()) s = RootName + (s.isEmpty() ? QString() : QStringLiteral(" > ")) + s;
    return s;
}

void txix::SetIXType(txixType value) {
    ixType_ = value;
    // Only ixInfo and ixEdit set readOnly_ (true and false). Other types leave it unchanged.
    if (value == ixInfo || value == ixEdit) readOnly_ = value == ixInfo;
}
