#pragma once

#include <QHeaderView>

class txix;

// The inspector's column header: each column's header is drawn from its own fill and font, the
// text (in the inspector's mark-up) after the optional header icon, left-aligned and centred
// vertically.
class txixHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit txixHeader(txix* ix);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;

private:
    txix* ix_;
};
