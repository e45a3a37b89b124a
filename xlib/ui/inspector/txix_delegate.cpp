// The inspector's delegate: the drawing, measuring and in-place editors of its cells.

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <cmath>

#include "platform/reflection/property.h"
#include "xlib/ui/inspector/ix_contrast.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/ix_node_data.h"
#include "xlib/ui/inspector/ix_value_text.h"
#include "xlib/ui/inspector/txix.h"

using kq::refl::PropertyKind;
using kq::ui::txNode;

namespace {

// True only in the value column, for a node whose property is a Color and whose shown text is not
// empty. Paint uses it both to reserve room for the swatch and to draw it. The node must not be
// null.
bool isColorValue(const txNode* node, int column) {
    return column == 1 && node->DataPointer && node->DataPointer->kind() == PropertyKind::Color &&
           !node->text(1).isEmpty();
}

// The set editor's menu: one checkable entry per element, rewriting the edit box's "[a,b]".
void addSetMenu(QLineEdit* edit, const kq::refl::EnumInfo& info) {
    // The menu is parented to the edit box, so it lives and dies with the editor.
    auto* menu = new QMenu(edit);
    for (const auto& e : info.entries()) {
        // Entries with value 0 get no action, so they can never be checked or written into the
        // text.
        if (e.value == 0) continue;
        QAction* a = menu->addAction(QString::fromStdString(e.name));
        a->setCheckable(true);
        // The element's value rides along as a qlonglong. The two handlers below work from the
        // action's text only.
        a->setData(QVariant::fromValue<qlonglong>(e.value));
    }
    // Each opening shows the elements of the text as it stands.
    QObject::connect(menu, &QMenu::aboutToShow, edit, [edit, menu] {
        // Brackets and blanks are stripped and empty parts skipped. "[a, ,b]" gives the names a
        // and b, and "" or "[]" leaves every entry unchecked.
        QString text = edit->text().trimmed();
        if (text.startsWith('[')) text = text.mid(1);
        if (text.endsWith(']')) text.chop(1);
        QStringList names;
        for (const QString& n : text.split(',', Qt::SkipEmptyParts)) names << n.trimmed();
        for (QAction* a : menu->actions()) {
            // Matching ignores case, so a typed "A" still checks the entry named "a".
            a->setChecked(names.contains(a->text(), Qt::CaseInsensitive));
        }
    });
    // The text is rebuilt from the checked actions in menu order, not in the order typed. With
    // "[b,a]" showing and a listed first, the result is "[a,b]". Typed names that match no entry
    // are dropped.
    QObject::connect(menu, &QMenu::triggered, edit, [edit, menu](QAction*) {
        QStringList names;
        for (QAction* a : menu->actions()) {
            if (a->isChecked()) names << a->text();
        }
        edit->setText('[' + names.join(',') + ']');
    });
    // A trailing arrow button inside the edit box opens the menu.
    QAction* open = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown),
                                    QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("setmenu"));
    open->setMenu(menu);
    // The menu pops up just under the edit box's bottom-left corner, mapped to global coordinates.
    QObject::connect(open, &QAction::triggered, edit,
                     [edit, menu] { menu->popup(edit->mapToGlobal(QPoint(0, edit->height()))); });
}

}  // namespace

// The inspector is both the Qt parent and the source of every colour, font and hook the delegate
// reads.
txixDelegate::txixDelegate(txix* ix) : QStyledItemDelegate(ix), ix_(ix) {}

// Gives null when the index's item is not a txNode. Every entry point below then does nothing.
txNode* txixDelegate::nodeOf(const QModelIndex& index) const {
    return txNode::of(ix_->itemFromIndex(index));
}

// The swatch takes min(height − 6, 14) pixels plus a 4-pixel gap. A 24-pixel cell gives a 14-pixel
// swatch and moves the text 18 pixels further right. A 16-pixel cell gives 10 + 4 = 14. The swatch
// drawn in paint must use the same size.
QRectF txixDelegate::textRect(const QRect& cell, bool swatch) {
    QRectF r(cell);
    r.setLeft(r.left() + kTextMargin);
    if (swatch) r.setLeft(r.left() + std::min(cell.height() - 6, 14) + 4);
    return r;
}

void txixDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    txNode* node = nodeOf(index);
    if (!node) return;
    const int column = index.column();
    ix_->guarded("paint", [&] {
        // Font, pen and clip are changed below; the restore at the end undoes them for the next
        // cell.
        painter->save();
        // A node of an inspector without a selection look looks like any other.
        const bool selected = (option.state & QStyle::State_Selected) && !ix_->NoSelectStyle();
        const QRect cell = option.rect;

        // Fill: the refusal of the last edit wins, then selection, then the node's own fill.
        QColor fill;
        const txNodeData& data = node->data();
        if (!data.refusedReason.isEmpty()) {
            fill = QColor::fromRgba(ix_->RefusedColor);
        } else if (selected) {
            fill = ix_->DoGetNodeSelectedColor(node);
        } else {
            fill = ix_->DoGetNodeColor(node, option.features & QStyleOptionViewItem::Alternate);
        }
        // Invalid and fully transparent fills are skipped, so alpha-0 colours leave the background
        // showing.
        if (fill.isValid() && fill.alpha() > 0) painter->fillRect(cell, fill);

        // The rule sits on the cell's last pixel row, cell.bottom().
        if (ix_->LineStyle() == kq::ui::ix::lsBottom) {
            // A one-pixel rectangle rather than a line: the same pixels, without the line
            // rasteriser.
            painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1),
                              ix_->DoGetNodeStrokeColor(node));
        }

        const QString text = ix_->NodeText(node, column);
        const QFont font = ix_->nodeFont();
        // What the text is drawn on: the fill, else the control around it.
        const QColor under = fill.isValid() && fill.alpha() == 255 ? fill : ix_->backdrop();
        QColor color =
            selected ? ix_->DoGetNodeSelectedTextColor(node) : ix_->DoGetNodeTextColor(node);
        // A refused value's row keeps its text readable on the refusal's fill.
        if (!data.refusedReason.isEmpty()) color = kq::ui::ixReadableOn(under, color);
        const bool swatch = isColorValue(node, column);
        QRectF box = textRect(cell, swatch);
        // An extended node's name starts at hMargin and is given 10000 pixels. In the plain path
        // nothing clips it, so it can run across the columns to its right.
        if (node->extended && column == 0) {
            box = QRectF(cell.left() + ix_->hMargin, cell.top(), 10000, cell.height());
        }
        // The text height is measured once, on the first paint that finds it still at zero.
        if (ix_->ctextHeight() == 0) ix_->SetcTextHeight(float(QFontMetricsF(font).height()));

        if (swatch) {
            // Same size as the room textRect reserved, centred vertically in the cell.
            const int s = std::min(cell.height() - 6, 14);
            const QRect sw(cell.left() + kTextMargin, cell.top() + (cell.height() - s) / 2, s, s);
            const QString plain = kq::ui::ixPlainText(node->text(1));
            // The plain text, minus its first character, is read as hex ARGB. "#FF0000FF" gives
            // 0xFF0000FF, opaque blue. Text that does not parse gives 0, a fully transparent
            // swatch.
            const uint argb = plain.mid(1).toUInt(nullptr, 16);
            painter->fillRect(sw, QColor::fromRgba(argb));
            painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
            // Shrunk by one pixel so the outline stays inside the s×s square.
            painter->drawRect(sw.adjusted(0, 0, -1, -1));
        }

        // Measured as stored, mark-up included: the measure is about the space a text could
        // need, and it must stay cheap.
        ix_->measureText(node, column, text, box);

        if (kq::ui::ixIsPlain(text)) {
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        } else {
            // Mark-up text, unlike the plain path, is clipped to its own cell.
            painter->setClipRect(cell);
            kq::ui::ixMarkup(text, font).draw(*painter, box, color, under);
        }
        // Remembers the height the node was last drawn at.
        node->data().SetDrawnHeight(static_cast<float>(cell.height()));
        painter->restore();
    });
}

// The row height counts lines only when BRLineBreaks is set or the text has mark-up. Otherwise one
// line is assumed. With a 15.2-pixel font height and 3 lines: ceil(45.6) = 46, plus 4 = 50 before
// DoGetNodeHeight has its say.
QSize txixDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    txNode* node = nodeOf(index);
    if (!node) return QSize();
    const QFontMetricsF fm(ix_->nodeFont());
    const QString text = ix_->NodeText(node, index.column());
    const int lines = ix_->BRLineBreaks || !kq::ui::ixIsPlain(text) ? kq::ui::ixLineCount(text) : 1;
    const int textHeight = static_cast<int>(std::ceil(fm.height() * lines)) + 4;
    // The view lays rows out by height only; the width is a cheap estimate, not a measure.
    const int width =
        static_cast<int>(fm.averageCharWidth() * static_cast<qreal>(text.size())) + 2 * kTextMargin;
    return QSize(width, ix_->DoGetNodeHeight(node, textHeight));
}

// The property's kind picks the editor only in the value column. Booleans get False/True at
// indices 0 and 1. Enumerations list every entry, value 0 included, unlike the set menu. String
// lists get a multi-line box. Everything else gets a line edit.
QWidget* txixDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    txNode* node = nodeOf(index);
    if (!node) return nullptr;
    const int column = index.column();
    QWidget* editor = nullptr;
    const kq::refl::Property* prop = node->DataPointer;
    if (column == 1 && prop) {
        switch (prop->kind()) {
            case PropertyKind::Boolean: {
                auto* combo = new QComboBox(parent);
                combo->addItems({QStringLiteral("False"), QStringLiteral("True")});
                editor = combo;
                break;
            }
            case PropertyKind::Enumeration: {
                auto* combo = new QComboBox(parent);
                if (const kq::refl::EnumInfo* info = prop->enumInfo()) {
                    for (const auto& e : info->entries()) {
                        combo->addItem(QString::fromStdString(e.name));
                    }
                }
                editor = combo;
                break;
            }
            case PropertyKind::StringList:
                editor = new QPlainTextEdit(parent);
                break;
            case PropertyKind::Set: {
                auto* edit = new QLineEdit(parent);
                if (prop->enumInfo()) addSetMenu(edit, *prop->enumInfo());
                editor = edit;
                break;
            }
            default:
                editor = new QLineEdit(parent);
                break;
        }
    } else {
        editor = new QLineEdit(parent);  // names, and columns without a property
    }
    // Auto-fill keeps the painted cell from showing through the editor.
    editor->setFont(ix_->nodeFont());
    editor->setAutoFillBackground(true);
    // This runs before setEditorData fills the editor. The inspector therefore takes its start
    // text from the property itself, not from the editor.
    ix_->openedEditor(node, column, editor);
    return editor;
}

void txixDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    txNode* node = nodeOf(index);
    if (!node) return;
    // The editor starts from the value as the node shows it, as plain text.
    QString text = kq::ui::ixPlainText(node->text(index.column()));
    if (index.column() == 1 && node->DataPointer && node->DataObject) {
        ix_->guarded("setEditorData", [&] {
            const kq::refl::Value v = node->DataPointer->read(*node->DataObject);
            text = QString::fromStdString(kq::ui::ixValueText(*node->DataPointer, v));
        });
    }
    // Held true while filling, so the line edit's textChanged handler does not report the fill to
    // onEditing as typing.
    ix_->fillingEditor_ = true;
    setEditorText(editor, text);
    ix_->fillingEditor_ = false;
}

// Left empty on purpose: values reach the object through txix::commitData and WriteValue, never
// through the model.
void txixDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void txixDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
    QRect r = option.rect;
    // A string-list box gets at least 80 pixels of height, whatever the row's height.
    if (qobject_cast<QPlainTextEdit*>(editor)) r.setHeight(std::max(r.height(), 80));
    editor->setGeometry(r);
}

QString txixDelegate::editorText(const QWidget* editor) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(editor)) return edit->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(editor)) {
        return memo->toPlainText();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
    // Any other editor type yields an empty text.
    return QString();
}

void txixDelegate::setEditorText(QWidget* editor, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        QString lines = text;
        // CRLF pairs become single newlines before the box takes the lines.
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        memo->setPlainText(lines);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // MatchFixedString ignores case, so "true" selects "True". No match leaves the combo on
        // its current entry, which is the first for a new combo.
        const int i = combo->findText(text, Qt::MatchFixedString);
        if (i >= 0) combo->setCurrentIndex(i);
    }
}
