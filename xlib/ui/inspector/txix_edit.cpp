// The inspector's presets, popup menu, mouse presses and in-place editing.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <algorithm>

#include "platform/reflection/property.h"
#include "xlib/ui/controls/font.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/ix_value_text.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

using kq::ui::txNode;
using namespace kq::ui::ix;

namespace {

// The header font: bold, 11 points, in a fixed family.
void setHeaderFont(txFont& f) {
    f.SetStyle(kq::ui::TFontStyles(kq::ui::TFontStyle::fsBold));
    f.SetFamily(QStringLiteral("Microsoft YaHei UI"));
    f.SetSize(11);
}

}  // namespace

// ---- Presets ----------------------------------------------------------------------------------

void txix::setIXStyle(txIXStyle value) {
    // The value is stored even when it is neither Light nor Dark; such a value then returns
    // without touching any colour or column style. Light sets fewer fields than Dark. Fields only
    // Dark sets, such as the extended-node colours and stroke, keep whatever they held.
    ixStyle_ = value;
    if (value == Light) {
        setBGColor(0xFFFFFFFFu);
        SetBGStyle(bgSingleColor);
        TextColor = 0xFF000000u;
        SelNodeColor = 0xFF87CEEBu;
        SelTextColor = 0xFF000000u;
        TopColor = 0xFFF5F5F5u;
        topFont_->SetColor(0xFF000000u);
        SetLineColor(0xFFD3D3D3u);
        ColSeperatorColor = 0xFF000000u;
    } else if (value == Dark) {
        // These dark greys carry alpha 0 and are kept that way: fully transparent.
        setBGColor(0xFF000000u);
        SetBGStyle(bgSingleColor);
        TextColor = 0xFFFFFFFFu;
        SelNodeColor = 0xFFFF8C00u;
        TopColor = 0x00202020u;
        topFont_->SetColor(0xFFFFFFFFu);
        SetLineColor(0x00141414u);
        SelLineColor = 0x00141414u;
        ColSeperatorColor = 0x00525252u;
        ExtendedNodeColor = 0x00202020u;
        ExtendedNodeTextColor = 0xFFFFFFFFu;
        nodeStrokeColor_ = 0x00141414u;
    } else {
        return;
    }
    // Column styles are reapplied so the new colours reach the columns.
    APplyColumnStyles();
}

// Inspectors of type ixInfo become read-only, full-row-selectable and line-breaking, with no
// selection look. Type ixEdit becomes editable, with bottom rules and level-based selection. Any
// other type is only repainted.
void txix::APplyDefaultStyle() {
    if (ixType_ == ixInfo) {
        setColumnSizing(false);
        readOnly_ = true;
        SetNoSelectStyle(true);
        setExpanderWidth(0);
        setSelectionArea(tsaFull);
        SetFixedHeight(0);
        BRLineBreaks = true;
        SetBGStyle(bgSingleColor);
        setBGColor(0xFFFFFFFFu);
        SetLineColor(0xFFFFFFFFu);
        SelLineColor = 0xFFFFFFFFu;
        SetColTextRight(QString());
        setHeaderFont(*topFont_);
        setBorderVisible(true);
    } else if (ixType_ == ixEdit) {
        readOnly_ = false;
        BRLineBreaks = false;
        SetNoSelectStyle(false);
        setHeaderFont(*topFont_);
        nodeFontSize_ = 11;
        // The node font size changes row heights, so the rows are laid out again.
        scheduleDelayedItemsLayout();
        setBorderVisible(true);
        SetBGStyle(bgSingleColor);
        setBGColor(0xFFFFFFFFu);
        SelNodeColor = 0xFF87CEEBu;
        TextColor = 0xFF000000u;
        SetLineStyle(lsBottom);
        SetLineColor(0xFFA9A9A9u);
        SelLineColor = 0xFFFFFFFFu;
        setSelectionArea(tsaFromLevel);
        setExpanderWidth(18);
    }
    viewport()->update();
}

// ---- Popup menu -------------------------------------------------------------------------------

void txix::InitMenu() {
    // Captions of "-" become separators. Right-clicks only pop the menu up once enableMenu_ is set
    // here, so pm_ exists whenever it is shown.
    pm_ = new QMenu(this);
    for (const char* caption :
         {"Expand All", "Collapse All", "-", "Show Columns", "Col auto width", "-", "Bigger Text",
          "Normal Text", "Smaller Text", "-", "Dont click", "-", "Add Item", "Delete Item"}) {
        pmAdd(QString::fromLatin1(caption));
    }
    enableMenu_ = true;
}

QAction* txix::pmAdd(const QString& acaption) {
    if (acaption == QLatin1String("-")) return pm_->addSeparator();
    QAction* item = pm_->addAction(acaption);
    // The item's name: its caption in lower case without blanks ("colautowidth").
    item->setObjectName(acaption.toLower().remove(QLatin1Char(' ')));
    // The lambda keeps the action, so one handler can serve every item by its name.
    connect(item, &QAction::triggered, this, [this, item] { pmclick(item); });
    return item;
}

void txix::pmclick(QAction* item) {
    guarded("pmclick", [&] {
        const QString name = item->objectName().toLower();
        log().Send("pmClick", name, xNormal);
        if (name == QLatin1String("expandall")) {
            FullExpand();
        } else if (name == QLatin1String("collapseall")) {
            FullCollapse();
        } else if (name == QLatin1String("showcolumns")) {
            SetShowColumns(!showColumns_);
        } else if (name == QLatin1String("colautowidth")) {
            // From the values as they stand, not from whatever was painted since the last pass.
            measureShown();
            doColAutoWidth(-1);
        } else if (name == QLatin1String("biggertext") || name == QLatin1String("smallertext")) {
            // From the size the texts are drawn in (an inspector without a font size of its own
            // draws in the control's font), never below a readable size.
            const int drawn = drawnFontSize();
            // A font size of 0 means the inspector has none of its own. The first change adopts
            // the drawn size as both current and normal. Drawn at 9: bigger gives 11, smaller
            // gives max(kMinReadableFontSize, 7).
            if (fontSize_ == 0) NormalFontSize = fontSize_ = drawn;
            const bool bigger = name == QLatin1String("biggertext");
            SetFontSize(bigger ? drawn + 2 : std::max(kMinReadableFontSize, drawn - 2));
            log().Send(bigger ? "Biggertext" : "smallertext", fontSize_, xNormal);
        } else if (name == QLatin1String("normaltext")) {
            SetFontSize(NormalFontSize);
        } else if (name == QLatin1String("additem")) {
            // activeNode_ is the node under the last mouse press.
            DoAddItem(activeNode_);
        } else if (name == QLatin1String("deleteitem")) {
            DoDeleteItem(activeNode_);
        }
        // "dontclick" does nothing.
    });
}

// ---- Mouse ------------------------------------------------------------------------------------

txNode* txix::nodeAtPos(const QPoint& viewportPos) const {
    return txNode::of(itemAt(viewportPos));
}

// Gives an empty anchor for no node, for a column of −1 (a point outside every column) or for
// plain text. NodeText is not const, hence the cast.
QString txix::anchorAt(txNode* node, int column, const QPoint& viewportPos) const {
    if (!node || column < 0) return QString();
    const QString text = const_cast<txix*>(this)->NodeText(node, column);
    if (kq::ui::ixIsPlain(text)) return QString();
    const QRect cell = visualRect(indexFromItem(node, column));
    const QRectF box = txixDelegate::textRect(cell, false);
    return kq::ui::ixMarkup(text, nodeFont()).anchorAt(box, viewportPos);
}

void txix::mousePressEvent(QMouseEvent* event) {
    // The base class handles the press first, so selection and the current item are up to date.
    QTreeWidget::mousePressEvent(event);
    guarded("mousedown", [&] {
        const QPoint pos = event->position().toPoint();
        txNode* node = nodeAtPos(pos);
        pressPos_ = pos;
        // Press position, node and column are kept so the release can tell a click from a drag.
        pressNode_ = node;
        pressColumn_ = columnAt(pos.x());
        if (node) {
            SetActiveNode(node);
        } else {
            log().Send("No node");
        }
        if (event->button() == Qt::RightButton && enableMenu_) {
            pm_->popup(viewport()->mapToGlobal(pos));
        }
    });
}

void txix::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    guarded("mouseup", [&] {
        const QPoint pos = event->position().toPoint();
        // Only a left-button release after a press on a node counts.
        if (event->button() != Qt::LeftButton || !pressNode_) return;
        txNode* node = nodeAtPos(pos);
        const int column = columnAt(pos.x());
        if (node != pressNode_ || column != pressColumn_) return;
        // Same cell, and moved no more than the platform's drag distance: anything else is a drag.
        if ((pos - pressPos_).manhattanLength() > QApplication::startDragDistance()) return;
        const QString anchor = anchorAt(node, column, pos);
        if (!anchor.isEmpty()) {
            DoNodeAnchorClick(node, column, anchor);
            return;
        }
        // A single click on a cell (not on its expander) starts an edit where one may open.
        const QRect cell = visualRect(indexFromItem(node, column));
        if (cell.contains(pos) && CanEdit(node, column)) {
            // AllEditTriggers is not one of the pass-through triggers in edit, so CanEdit is
            // checked there.
            edit(indexFromItem(node, column), AllEditTriggers, event);
        }
    });
}

void txix::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // Every move re-lays out the cell's mark-up to find an anchor under the pointer.
    const bool overAnchor = !anchorAt(nodeAtPos(pos), columnAt(pos.x()), pos).isEmpty();
    viewport()->setCursor(overAnchor ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// ---- Editing ----------------------------------------------------------------------------------

bool txix::CanEdit(txNode* node, int column) const {
    // Values need a writable property, an object, and a node not marked read-only. Names can only
    // be edited on list items when AllowGenericRename is set. Other columns never edit.
    if (!node || readOnly_) return false;
    if (column == 1) {
        const txNodeData& d = node->data();
        return !d.readOnly && node->DataObject && node->DataPointer &&
               node->DataPointer->isWritable();
    }
    if (column == 0) return node->data().isListItem && AllowGenericRename;
    return false;
}

bool txix::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // These two triggers go to the base class without the CanEdit check.
    if (trigger == NoEditTriggers || trigger == CurrentChanged) {
        return QTreeWidget::edit(index, trigger, event);
    }
    if (!CanEdit(txNode::of(itemFromIndex(index)), index.column())) return false;
    return QTreeWidget::edit(index, trigger, event);
}

void txix::openedEditor(txNode* node, int column, QWidget* editor) {
    guarded("custom", [&] {
        // The editor, node and column are what commitData and closeEditor check against later.
        editor_ = editor;
        editNode_ = node;
        editColumn_ = column;
        log().Send("custom", column, xNormal);
        if (column != 1) {
            log().Send("Custom col 0");
            return;
        }
        giveEditorReadableColors(node, editor);
        // editStartText_ is the text the editor starts from. commitData compares with it to tell
        // whether anything changed.
        editStartText_ = kq::ui::ixPlainText(node->text(1));
        if (node->DataPointer && node->DataObject) {
            const kq::refl::Value v = node->DataPointer->read(*node->DataObject);
            editStartText_ = QString::fromStdString(kq::ui::ixValueText(*node->DataPointer, v));
        }
        if (onEdit) guarded("onEdit", [&] { onEdit(editStartText_); });
        log().Send("GetinplaceEditor", QString::fromLatin1(editor->metaObject()->className()),
                   xNormal);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            log().Send("combo", items.join(QLatin1Char(',')), xNormal);
            combo->setEnabled(true);
            // Picking an entry is the whole edit: it is taken at once.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                if (editor_ == combo) StopEditing(true);
            });
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // textChanged also fires while setEditorData fills the box; fillingEditor_ keeps that
            // from reaching onEditing.
            connect(edit, &QLineEdit::textChanged, this, [this] {
                if (fillingEditor_ || !onEditing) return;
                guarded("onEditing", [&] { onEditing(GetEditValue()); });
            });
            log().Send("edit", edit->text(), xNormal);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
            log().Send("memo", memo->toPlainText(), xNormal);
            // Enter takes the lines, Shift+Enter starts a new one, Tab moves on (eventFilter).
            memo->setTabChangesFocus(true);
            memo->setToolTip(
                QStringLiteral("Enter: take \u00B7 Shift+Enter: new line \u00B7 Esc: cancel"));
            memo->installEventFilter(this);
        }
    });
}

QString txix::GetEditValue() const {
    if (!editor_) return QString();
    // A combo gives an empty value here; only text editors report their contents.
    if (qobject_cast<const QComboBox*>(editor_.data())) return QString();
    return txixDelegate::editorText(editor_);
}

void txix::SetEditValue(const QString& s) {
    if (!editor_) return;
    // Combos are left untouched.
    if (qobject_cast<QLineEdit*>(editor_.data()) || qobject_cast<QPlainTextEdit*>(editor_.data())) {
        txixDelegate::setEditorText(editor_, s);
    }
}

// Works from the current item, which need not be the node being edited.
std::optional<kq::refl::PropertyKind> txix::EditKind() const {
    const txNode* focused = txNode::of(currentItem());
    if (!focused || !focused->DataPointer) return std::nullopt;
    return focused->DataPointer->kind();
}

const kq::refl::Property* txix::EditProp() const {
    const txNode* focused = txNode::of(currentItem());
    return focused ? focused->DataPointer : nullptr;
}

void txix::commitData(QWidget* editor) {
    // Only the inspector's own, still-open edit is committed.
    if (editor != editor_ || !editNode_) return;
    guarded("commit", [&] {
        txNode* node = editNode_;
        const QString text = txixDelegate::editorText(editor);
        if (editColumn_ == 1) {
            const bool differs = text != editStartText_;
            // Unchanged text is never written back. onFinishEditing runs either way, but
            // onValChanged runs only after a write succeeded.
            const bool written = differs && WriteValue(node, text);
            // Taking back the value the property holds is an edit too: a refusal shown
            // from an earlier edit goes.
            if (!differs) clearRefusal(node);
            if (onFinishEditing) guarded("onFinishEditing", [&] { onFinishEditing(this); });
            if (written && onValChanged) guarded("onValChanged", [&] { onValChanged(this, node); });
            return;
        }
        if (editColumn_ == 0) {
            log().Send("Editor close");
            // Names are only taken for list items.
            if (!node->data().isListItem) {
                log().error("CLose editor on on list item");
                return;
            }
            QString newName = text;
            log().Send("anewname", newName, xNormal);
            if (onGenericRenamed) {
                guarded("onGenericRenamed", [&] {
                    onGenericRenamed(this, node->data().ObjectData, node->data().objectList,
                                     newName, true);
                });
            }
            log().Send("CanRename", true, xNormal);
            // The new name is escaped before it is shown, as cell texts are drawn as mark-up.
            node->setText(0, kq::ui::ixEscape(newName));
            TimedUpdateValues();
        }
    });
}

void txix::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Node and column are saved, then the fields cleared before the base call. An edit that
    // editNextRow or the base class opens meanwhile can then store its own state without this
    // method wiping it.
    const bool ours = editor == editor_;
    const int column = editColumn_;
    txNode* node = editNode_;
    if (ours) {
        editor_ = nullptr;
        editNode_ = nullptr;
        editColumn_ = -1;
    }
    // Tab and Backtab move on by rows, to the next value that can be edited.
    const bool moveOn = ours && (hint == QAbstractItemDelegate::EditNextItem ||
                                 hint == QAbstractItemDelegate::EditPreviousItem);
    // Moving on passes NoHint, so the base class does not move by itself; editNextRow picks the
    // next editable row instead.
    QTreeWidget::closeEditor(editor, moveOn ? QAbstractItemDelegate::NoHint : hint);
    if (moveOn) {
        guarded("moveOn", [&] { editNextRow(node, hint == QAbstractItemDelegate::EditNextItem); });
        return;
    }
    // Only a revert of the inspector's own editor (Esc, or StopEditing(false)) counts as a cancel.
    if (!ours || hint != QAbstractItemDelegate::RevertModelCache) return;
    guarded("cancel", [&] {
        log().Send("Cancelled");
        if (column == 1) {
            if (onCancelEditing) guarded("onCancelEditing", [&] { onCancelEditing(this); });
            SetActiveNode(nullptr);
        }
    });
}

void txix::StopEditing(bool accept) {
    if (!editor_) return;
    QWidget* e = editor_;
    if (accept) {
        // The commit comes first, because closeEditor clears the editor, node and column that
        // commitData checks.
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::SubmitModelCache);
    } else {
        closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    }
}

void txix::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    // Leaving the control (not for its own editor) ends an edit in progress, keeping the text.
    if (!editor_) return;
    QWidget* focus = QApplication::focusWidget();
    // Focus moving into the editor or one of its children does not end the edit.
    if (focus && (focus == editor_ || editor_->isAncestorOf(focus))) return;
    StopEditing(true);
}

// Each failure (no object, a veto from onCheckValue, a parse error, a thrown exception, a bad
// status) marks the node refused with the typed text and returns false. Only a fully successful
// write clears the refusal.
bool txix::WriteValue(txNode* node, const QString& text) {
    if (!node) return false;
    const kq::refl::Property* prop = node->DataPointer;
    QObject* object = node->DataObject;
    if (!prop || !object) {
        markRefused(node, text, QStringLiteral("the object is gone"));
        return false;
    }
    QString written = text;
    if (onCheckValue) {
        QString why;
        guarded("onCheckValue", [&] { why = onCheckValue(node, written); });
        if (!why.isEmpty()) {
            markRefused(node, text, why);
            return false;
        }
    }
    const kq::ui::ixParsed parsed = kq::ui::ixParseValue(*prop, written.toStdString());
    if (!parsed.value) {
        markRefused(node, text, QString::fromStdString(parsed.error));
        return false;
    }
    // Starts at Failed, so a throw that is caught leaves no stale Ok behind.
    kq::refl::SetStatus status = kq::refl::SetStatus::Failed;
    try {
        status = prop->write(*object, *parsed.value);
    } catch (const std::exception& e) {
        markRefused(node, text, QString::fromUtf8(e.what()));
        return false;
    }
    if (status != kq::refl::SetStatus::Ok) {
        markRefused(node, text, QString::fromUtf8(kq::refl::describe(status).data()));
        return false;
    }
    clearRefusal(node);
    // The node shows what the property now holds, an empty text included.
    const std::string shown = kq::ui::ixValueText(*prop, prop->read(*object));
    node->setText(1, kq::ui::ixEscape(QString::fromStdString(shown)));
    log().Send(prop->name(), text, xNormal);
    viewport()->update();
    return true;
}

void txix::clearRefusal(txNode* node) {
    txNodeData& d = node->data();
    // Nothing refused means no tooltip reset and no repaint.
    if (d.refusedText.isEmpty() && d.refusedReason.isEmpty()) return;
    d.refusedText.clear();
    d.refusedReason.clear();
    node->setToolTip(1, QString());
    node->setToolTip(0, QString());
    viewport()->update();
}

void txix::markRefused(txNode* node, const QString& text, const QString& reason) {
    txNodeData& d = node->data();
    d.refusedText = text;
    d.refusedReason = reason;
    // Text "abc" with reason "not a number" gives: Not taken: "abc" (not a number).
    const QString tip = QStringLiteral("Not taken: \"%1\" (%2)").arg(text, reason);
    // The tip goes on both columns; paint fills the row with RefusedColor while a reason is
    // stored.
    node->setToolTip(0, tip);
    node->setToolTip(1, tip);
    const std::string name = node->DataPointer ? node->DataPointer->name() : std::string("?");
    log().error("Edit refused " + name, (text + QStringLiteral(": ") + reason).toStdString(),
                xError);
    // onEditRefused runs after the node is marked, so it sees the refusal already stored.
    if (onEditRefused) guarded("onEditRefused", [&] { onEditRefused(this, node, text, reason); });
    viewport()->update();
}
