#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

class txix;

namespace kq::ui {
class txNode;
}  // namespace kq::ui

// The inspector's one delegate: draws a node's cell (fill, bottom line, text in the inspector's
// mark-up), measures the painted text for the column sizing, answers the node heights and makes
// the in-place editors by property kind.
class txixDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit txixDelegate(txix* ix);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The inspector writes accepted values itself (txix::commitData); nothing goes to the model.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where the text of a cell is drawn (and measured from): the cell less a small left margin,
    // and for a colour value less the swatch in front of it.
    static QRectF textRect(const QRect& cell, bool swatch);
    // The text of an editor: edit box, memo or combo box.
    static QString editorText(const QWidget* editor);
    static void setEditorText(QWidget* editor, const QString& text);

    // Left margin of cell texts.
    static constexpr int kTextMargin = 4;

private:
    kq::ui::txNode* nodeOf(const QModelIndex& index) const;

    txix* ix_;
};
