// The inspector's column header.

#include <QPainter>

#include "xlib/ui/inspector/ix_contrast.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"

txixHeader::txixHeader(txix* ix) : QHeaderView(Qt::Horizontal, ix), ix_(ix) {
    setSectionsMovable(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    setSectionsClickable(false);
    // Only the sections' own fills are drawn; elsewhere the control shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QSize txixHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(ix_->headerSize());
    return size;
}

void txixHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    ix_->guarded("header", [&] {
        kq::ui::txColumn* column = ix_->col(logicalIndex);
        if (!column) return;
        painter->save();
        if (column->headerFillSolid) painter->fillRect(rect, column->headerFill);
        // The text starts after the margin, or after the icon and a second margin.
        int textLeft = rect.left() + ix_->ColHMargin;
        const QIcon& icon = column->data().xIcon;
        if (!icon.isNull()) {
            const int s = rect.height() - 2 * ix_->ColVMargin;
            if (s > 0) {
                const QRect box(rect.left() + ix_->ColHMargin, rect.top() + ix_->ColVMargin, s, s);
                icon.paint(painter, box, Qt::AlignCenter);
                textLeft = rect.left() + 2 * ix_->ColHMargin + s;
            }
        }
        const QRectF textBox(textLeft, rect.top(), 10000, rect.height());
        painter->setClipRect(rect);
        // The header text reads on the header's fill (or the control under it), whatever
        // colour the header font was last given.
        const QColor under = column->headerFillSolid && column->headerFill.alpha() == 255
                                 ? column->headerFill
                                 : ix_->backdrop();
        kq::ui::ixMarkup(column->headerText, column->headerFont)
            .draw(*painter, textBox, kq::ui::ixReadableOn(under, column->headerFontColor), under);
        painter->restore();
    });
}
