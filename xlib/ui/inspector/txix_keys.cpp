// The inspector from the keyboard: Enter, F2 or typing edit the current row's value, Tab and
// Backtab move between values and out of the inspector, the active node follows the current
// row; and the colours every editor takes so that what it edits stays readable.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <algorithm>
#include <vector>

#include "xlib/ui/inspector/ix_contrast.h"
#include "xlib/ui/inspector/txix.h"

using kq::ui::txNode;

void txix::giveEditorReadableColors(txNode* node, QWidget* editor) {
    // The node's text stays painted under the editor: the editor covers it with an opaque face
    // in the selected node's colour. Its text, and the selection it opens with, must read on
    // that face whatever the colours set: the tree's own palette has a transparent highlight.
    QColor face = DoGetNodeSelectedColor(node);
    if (!face.isValid() || face.alpha() != 255) face = QColor(Qt::white);
    const QColor text = kq::ui::ixReadableOn(face, QColor::fromRgba(SelTextColor));
    QColor mark = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    QColor marked;
    if (mark.alpha() != 255 || kq::ui::ixContrast(mark, face) < 1.5) {
        // Inverse video: the text's colour becomes the selection's.
        mark = text;
        marked = face;
    } else {
        marked = kq::ui::ixReadableOn(mark, QColor(Qt::white));
    }
    QPalette pal = editor->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, face);
        pal.setColor(group, QPalette::Window, face);
        pal.setColor(group, QPalette::Button, face);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::PlaceholderText, text);
        pal.setColor(group, QPalette::Highlight, mark);
        pal.setColor(group, QPalette::HighlightedText, marked);
    }
    editor->setPalette(pal);
}

bool txix::EditNode(txNode* node, QKeyEvent* typed) {
    if (!node || editor_) return false;
    const int column = CanEdit(node, 1) ? 1 : CanEdit(node, 0) ? 0 : -1;
    if (column < 0) return false;
    const QModelIndex index = indexFromItem(node, column);
    keyboardMove_ = true;
    setCurrentIndex(index);
    keyboardMove_ = false;
    if (!edit(index, AllEditTriggers, nullptr) || !editor_) return false;
    if (typed) {
        // What was typed replaces the value, as in any cell editor.
        QWidget* target = editor_->focusProxy() ? editor_->focusProxy() : editor_.data();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) memo->selectAll();
        if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
        QKeyEvent copy(typed->type(), typed->key(), typed->modifiers(), typed->text());
        QCoreApplication::sendEvent(target, &copy);
    }
    return true;
}

void txix::keyPressEvent(QKeyEvent* event) {
    // Escape without an open edit is the window's (a dialog closes on it).
    if (event->key() == Qt::Key_Escape && !editor_) {
        event->ignore();
        return;
    }
    txNode* node = txNode::of(currentItem());
    if (node && !editor_ && state() != EditingState) {
        const int key = event->key();
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const bool start = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
                           mods == Qt::NoModifier;
        const QString text = event->text();
        const bool typing = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                            !text.isEmpty() && text.front().isPrint() && key != Qt::Key_Space;
        if ((start || typing) && EditNode(node, typing ? event : nullptr)) {
            event->accept();
            return;
        }
    }
    keyboardMove_ = true;
    QTreeWidget::keyPressEvent(event);
    keyboardMove_ = false;
}

void txix::focusInEvent(QFocusEvent* event) {
    keyboardMove_ = true;
    QTreeWidget::focusInEvent(event);
    keyboardMove_ = false;
    // Coming in by the keyboard, a current row is shown as the selection: there is no focus
    // frame to show it otherwise.
    if (QTreeWidgetItem* item = currentItem(); item && selectedItems().isEmpty()) {
        item->setSelected(true);
    }
}

void txix::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    if (!keyboardMove_ || !current.isValid()) return;
    txNode* node = txNode::of(itemFromIndex(current));
    if (node && node != activeNode_) SetActiveNode(node);
}

bool txix::eventFilter(QObject* watched, QEvent* event) {
    // The string-list editor: Enter takes it and Tab moves on, as in the other editors;
    // Shift+Enter (or Ctrl+Enter) starts a new line. Escape is the delegate's (it cancels).
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor_.data())) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
                        memo->insertPlainText(QStringLiteral("\n"));
                    } else {
                        StopEditing(true);
                    }
                    return true;
                case Qt::Key_Tab:
                case Qt::Key_Backtab: {
                    commitData(memo);
                    closeEditor(memo, key->key() == Qt::Key_Tab
                                          ? QAbstractItemDelegate::EditNextItem
                                          : QAbstractItemDelegate::EditPreviousItem);
                    return true;
                }
                default:
                    break;
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void txix::editNextRow(txNode* from, bool forward) {
    std::vector<txNode*> shown;
    for (txNode* n : allNodes()) {
        bool inView = !n->isHidden();
        for (QTreeWidgetItem* p = n->parent(); inView && p; p = p->parent()) {
            inView = p->isExpanded() && !p->isHidden();
        }
        if (inView) shown.push_back(n);
    }
    const auto at = std::find(shown.begin(), shown.end(), from);
    if (at != shown.end()) {
        if (forward) {
            for (auto it = at + 1; it != shown.end(); ++it) {
                if (CanEdit(*it, 1) && EditNode(*it)) return;
            }
        } else {
            for (auto it = at; it != shown.begin();) {
                --it;
                if (CanEdit(*it, 1) && EditNode(*it)) return;
            }
        }
    }
    // Past the last (or before the first) value: the keyboard leaves the inspector.
    setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    focusNextPrevChild(forward);
}
