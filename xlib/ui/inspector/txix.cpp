// The inspector as a control: construction and defaults, columns, look setters, the frame and
// the expanders. Reading is in txix_model.cpp, sizing in txix_sizing.cpp, presets, menu and
// editing in txix_edit.cpp, the keyboard and the editors' colours in txix_keys.cpp, the colours
// from the styler in txix_styler.cpp, the cells' delegate in txix_delegate.cpp and the column
// header in txix_header.cpp.

#include "xlib/ui/inspector/txix.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "xlib/ui/controls/font.h"
#include "xlib/ui/icons/txicons.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "zorv/client/tlogtest.h"

using kq::ui::systemClock;
using kq::ui::txClock;
using kq::ui::txColumn;
using kq::ui::txNode;
using namespace kq::ui::ix;

namespace {

// Indent of a level when no expander area is set.
constexpr int kLevelIndent = 12;

// Empty: the inspector's icon glyphs.
txix::ExpanderPainter& defaultExpanderPainter() {
    static kq::NoDestructor<txix::ExpanderPainter> painter;
    return *painter;
}

QFont fontOf(const txFont& f, const QFont& base) {
    QFont q = base;
    if (!f.Family().isEmpty()) q.setFamily(f.Family());
    if (f.Size() > 0) q.setPixelSize(std::max(1, static_cast<int>(f.Size())));
    q.setBold(f.Style().testFlag(kq::ui::TFontStyle::fsBold));
    q.setItalic(f.Style().testFlag(kq::ui::TFontStyle::fsItalic));
    q.setUnderline(f.Style().testFlag(kq::ui::TFontStyle::fsUnderline));
    return q;
}

}  // namespace

txix::txix(QWidget* parent, txClock* clock)
    : QTreeWidget(parent), clock_(clock ? clock : &systemClock()) {
    cwExtra = 0;
    SetcTextHeight(0);
    init();
}

txix::~txix() {
    // Handlers of the tree's own signals must not reach a half-destroyed inspector.
    disconnect(this, nullptr, this, nullptr);
    if (destroyedConnection_) disconnect(destroyedConnection_);
}

tlogtest& txix::log() const {
    if (!log_) log_ = &kq::log::zorvOf(*this);
    return *log_;
}

void txix::logFailure(const char* title, const std::exception& e) const {
    log().error(title, e.what(), xError);
}

void txix::init() {
    try {
        // 1. One-shot timers, each stopped before its work.
        timerColAutoWidth_ =
            clock_->newTimer([this] { guarded("colAutoSize", [&] { doColAutoWidth(-1); }); });
        autoSizeTimer_ = clock_->newTimer([this] { guarded("autoSize", [&] { doAutoSize(-1); }); });
        updateTimer_ =
            clock_->newTimer([this] { guarded("UpdateValues", [&] { UpdateValues(); }); });
        changeEndTimer_ =
            clock_->newTimer([this] { guarded("changes", [&] { onChangeEndTimer(); }); });

        // 2. The icon store of the set "txfstv": connected, listed and asked for the inspector's
        //    icons when the settings name an icon server (in the program on the icon thread: the
        //    expanders draw the cached or built-in glyphs until the set's arrive). A store that
        //    fails leaves the built-in glyphs; the inspector goes on.
        expanderPainter_ = defaultExpanderPainter();
        guarded("init", [&] {
            icons_ = std::make_unique<txIcons>();
            icons_->onReady = txNotifyEvent(this, &txix::IconsReady);
            icons_->onIconArrived = [this](txIcon& icon) { IconArrived(icon); };
            kq::ui::loadInspectorIcons(*icons_);
        });

        // 3. The tree itself: one delegate for drawing, measuring and editing, our header.
        EnableColAutoWidth = true;
        header_ = new txixHeader(this);
        setHeader(header_);
        delegate_ = new txixDelegate(this);
        setItemDelegate(delegate_);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::EditKeyPressed);
        setUniformRowHeights(false);
        // No focus frame: the current row shows as the selection (see focusInEvent).
        setAllColumnsShowFocus(false);
        setSortingEnabled(false);
        setTextElideMode(Qt::ElideNone);
        setMouseTracking(true);
        // A one-pixel frame on every side, drawn by event() in the border colour when on.
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        // The style paints nothing of its own under the nodes: the delegate fills them.
        QPalette pal = palette();
        pal.setColor(QPalette::Highlight, Qt::transparent);
        pal.setColor(QPalette::AlternateBase, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
        viewport()->setAutoFillBackground(false);
        connect(this, &QTreeWidget::itemExpanded, this, &txix::onExpanded);
        connect(this, &QTreeWidget::itemCollapsed, this, &txix::onCollapsed);

        // 4. List settings and size.
        ShowLists = true;
        ShowListObjects = true;
        ListAdd = QStringLiteral("Add");
        ListRemove = QStringLiteral("Remove");
        ListAddCol = -1;
        ListRemoveCOl = -1;
        ListCountCol = 1;
        SetTopHeight(60);
        ColHMargin = 9;
        ColVMargin = 9;
        resize(1000, 200);
        IncMode = xEx;

        // 5-6. Two columns, "colleft" and "colright", shown with the columns.
        setColumnCount(2);
        columns_.push_back(std::make_unique<txColumn>(this, 0, QStringLiteral("colleft")));
        columns_.push_back(std::make_unique<txColumn>(this, 1, QStringLiteral("colright")));
        header_->setSectionResizeMode(QHeaderView::Interactive);
        header_->setMinimumSectionSize(0);  // the sizing passes decide, down to nothing
        AllowGenericRename = true;

        // 7. The header font; a change is copied to the headers of columns 0 and 1.
        topFont_ = new txFont(this);
        topFont_->onChanged = [this] {
            for (int i = 0; i < 2 && i < colCount(); ++i) {
                txColumn* c = col(i);
                c->headerFont = fontOf(*topFont_, font());
                c->headerFontColor = QColor::fromRgba(topFont_->color());
            }
            header_->viewport()->update();
        };

        // 8. Colours.
        SetLineColor(0xFF000000u);
        SelLineColor = 0xFF000000u;
        SetBGStyle(bgTrans);
        setBGColor(0xFFFFFFFFu);
        TextColor = 0xFF000000u;
        SelTextColor = 0xFF000000u;
        SelNodeColor = 0xFFFFFFFFu;
        col(0)->data().AllowShow = true;
        col(1)->data().AllowShow = true;

        // 9-10. Interaction and nodes.
        setColumnSizing(true);
        readOnly_ = true;
        expanderSize_ = 48;
        nodeStrokeColor_ = 0xFF000000u;
        SetFixedHeight(0);
        setSelectionArea(tsaFull);

        // 11. No border until a preset or an owner turns it on; no header.
        setBorderVisible(false);
        setHeaderSize(0);

        // 12. Lines under the nodes; no scroll bars (owners scroll the page around it).
        SetLineStyle(lsBottom);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without its bar the view never scrolls sideways: columns wider than the view are cut
        // at its right edge, and bringing a value cell into view (an edit starting) does not
        // move every column.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (value != 0 && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
                horizontalScrollBar()->setValue(0);
            }
        });
        applyExpanderLook();

        // 13.
        ChangedColor = 0xFF90EE90u;
        InitMenu();
        initDone_ = true;
        APplyColumnStyles();
    } catch (const std::exception& e) {
        logFailure("init", e);
    }
}

// ---- Columns ----------------------------------------------------------------------------------

txColumn* txix::col(const QString& name) const {
    for (const auto& c : columns_) {
        if (c->name().compare(name, Qt::CaseInsensitive) == 0) return c.get();
    }
    return nullptr;
}

txColumn* txix::col(int i) const {
    if (i < 0 || i >= colCount()) return nullptr;
    return columns_[static_cast<std::size_t>(i)].get();
}

txColumn* txix::NewCol(const QString& atext, const QString& aname, bool aAllowShow, int awidth) {
    const int index = colCount();
    setColumnCount(index + 1);
    columns_.push_back(std::make_unique<txColumn>(this, index, aname));
    txColumn* c = columns_.back().get();
    c->headerText = atext;
    c->data().AllowShow = aAllowShow;
    if (awidth != -1) c->data().SetWidth(awidth);
    APplyColumnStyles();
    return c;
}

void txix::SetColIcon(int acol, const QString& aIcon) {
    guarded("SetColIcon", [&] {
        txColumn* c = col(acol);
        if (!c) throw std::out_of_range("column " + std::to_string(acol) + " does not exist");
        if (!iconSource_ && !icons_) {
            log().error("txix.setColIcon, icons not assigned");
            return;
        }
        c->data().icon = aIcon;
        if (iconSource_) {
            c->data().xIcon = iconSource_(aIcon);
        } else {
            // Fetched into the store first; the drawing is the store's or the built-in one,
            // drawn at the size the header shows it.
            icons_->GetIcon(aIcon.toStdString());
            c->data().xIcon = kq::ui::iconAtShownSize(icons_.get(), aIcon.toStdString());
        }
        header_->viewport()->update();
    });
}

int txix::getFullWidthColIdx() const {
    if (FullWidthCol.isEmpty()) return -1;
    const txColumn* c = col(FullWidthCol);
    return c ? c->index() : -1;
}

// ---- Look setters -----------------------------------------------------------------------------

void txix::SetBGStyle(txBGStyle value) {
    bgStyle_ = value;
    const bool solid = value == bgSingleColor;
    nodeFillSolid_ = solid;
    for (int i = 0; i < 2 && i < colCount(); ++i) {
        col(i)->bodyFillSolid = solid;
        col(i)->headerFillSolid = solid;
    }
    viewport()->update();
    if (header_) header_->viewport()->update();
    update();
}

void txix::setBGColor(kq::ui::ArgbValue value) {
    bgColor_ = value;
    nodeFillColor_ = value;
    for (int i = 0; i < 2 && i < colCount(); ++i) {
        col(i)->bodyFill = QColor::fromRgba(value);
        col(i)->headerFill = QColor::fromRgba(value);
    }
    SetBGStyle(bgStyle_);
}

void txix::SetLineColor(kq::ui::ArgbValue value) {
    lineColor_ = value;
    nodeStrokeColor_ = value;
    viewport()->update();
}

void txix::SetBorderColor(kq::ui::ArgbValue value) {
    borderColor_ = value;
    strokeColor_ = value;
    update();
}

void txix::setBorderVisible(bool on) {
    borderVisible_ = on;
    update();
}

void txix::SetNoLHS(bool value) {
    noLHS_ = value;
    setColumnHidden(0, value);
}

void txix::SetColTextLeft(const QString& value) {
    colTextLeft_ = value;
    if (txColumn* c = col(0)) c->headerText = value.isEmpty() ? QStringLiteral(" ") : value;
    header_->viewport()->update();
}

void txix::SetColTextRight(const QString& value) {
    colTextRight_ = value;
    if (txColumn* c = col(1)) c->headerText = value.isEmpty() ? QStringLiteral(" ") : value;
    header_->viewport()->update();
}

void txix::SetTopHeight(int value) {
    topHeight_ = value;
    if (showColumns_) setHeaderSize(value);
}

void txix::setHeaderSize(int value) {
    const int before = headerSize_;
    headerSize_ = std::max(0, value);
    if (!header_) return;
    if (headerSize_ > 0) {
        header_->setFixedHeight(headerSize_);
        header_->show();
    } else {
        header_->hide();
    }
    updateGeometries();
    // A control as high as its rows grows and shrinks with its header: no row is pushed out.
    if (headerSize_ != before && enableAutoHeight_ && initDone_) doAutoHeight();
}

void txix::SetShowColumns(bool value) {
    showColumns_ = value;
    if (value) {
        setHeaderSize(topHeight_);
        for (const auto& c : columns_) {
            log().Send("column " + c->headerText.toStdString(), c->data().AllowShow, xNormal);
            setColumnHidden(c->index(), !c->data().AllowShow);
        }
        setColumnSizing(true);
    } else {
        setHeaderSize(0);
        setColumnSizing(false);
    }
    APplyColumnStyles();
    doColAutoWidth(0);
}

void txix::setColumnSizing(bool on) {
    columnSizing_ = on;
    header_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void txix::SetFontSize(int value) {
    SetcTextHeight(0);
    setUpdatesEnabled(false);
    if (fontSize_ == 0) NormalFontSize = value;
    fontSize_ = value;
    nodeFontSize_ = value;
    APplyColumnStyles();
    scheduleDelayedItemsLayout();
    setUpdatesEnabled(true);
    doColAutoWidth(0);
}

QColor txix::backdrop() const {
    if (nodeFillSolid_ && qAlpha(bgColor_) == 255) return QColor::fromRgba(bgColor_);
    const QWidget* around = parentWidget() ? parentWidget() : this;
    QColor c = around->palette().color(QPalette::Window);
    if (c.alpha() != 255) c = QColor(Qt::white);
    return c;
}

int txix::drawnFontSize() const {
    return QFontInfo(nodeFont()).pixelSize();
}

QFont txix::nodeFont() const {
    QFont f = font();
    if (nodeFontSize_ > 0) f.setPixelSize(nodeFontSize_);
    return f;
}

void txix::SetcTextHeight(float value) {
    guarded("setCtextHeight", [&] { ctextHeight_ = value; });
}

void txix::SetFixedHeight(int value) {
    fixedHeight_ = value;
    // A fixed height is the same for every row, which lets the view skip asking each one.
    setUniformRowHeights(value > 0);
    scheduleDelayedItemsLayout();
}

void txix::setMinNodeHeight(int value) {
    minNodeHeight_ = std::max(0, value);
    scheduleDelayedItemsLayout();
}

void txix::SetExpanders(bool value) {
    expanders_ = value;
    expanderWidth_ = value ? expanderSize_ : 0;
    applyExpanderLook();
}

void txix::SetExpanderSize(int value) {
    expanderSize_ = value;
    SetExpanders(expanders_);
}

void txix::setExpanderWidth(int value) {
    expanderWidth_ = std::max(0, value);
    applyExpanderLook();
}

void txix::applyExpanderLook() {
    // The expander area is the indent of a level; without one, levels still step in a little.
    setIndentation(expanderWidth_ > 0 ? expanderWidth_ : kLevelIndent);
    setRootIsDecorated(expanders_ && expanderWidth_ > 0);
    viewport()->update();
}

void txix::setExpanderPainter(ExpanderPainter painter) {
    expanderPainter_ = painter ? std::move(painter) : defaultExpanderPainter();
    viewport()->update();
}

void txix::drawIconExpander(QPainter& painter, const QRect& rect, bool expanded,
                            const QColor& color) const {
    // A square glyph of 60 % of the area, centred; a one-colour glyph takes the node's text
    // colour, a picture of several colours keeps its own.
    const int side = std::max(4, std::min(rect.width(), rect.height()) * 3 / 5);
    ExpanderGlyphCache& cached = expanderGlyphs_[expanded ? 1 : 0];
    if (cached.picture.isNull() || cached.side != side || cached.color != color.rgba()) {
        cached.side = side;
        cached.color = color.rgba();
        cached.picture = kq::ui::expanderGlyph(
            icons_.get(),
            expanded ? kq::ui::ExpanderGlyph::Collapse : kq::ui::ExpanderGlyph::Expand,
            QSize(side, side), color.rgba());
    }
    const QPixmap& glyph = cached.picture;
    if (glyph.isNull()) return;
    const QPoint at(rect.left() + (rect.width() - side) / 2,
                    rect.top() + (rect.height() - side) / 2);
    painter.drawPixmap(at, glyph);
}

void txix::IconsReady(QObject*) {
    if (icons_) iconNames_ = kq::ui::inspectorIconsReady(*icons_);
    // The set's glyphs may have arrived: draw the expanders anew.
    for (ExpanderGlyphCache& cached : expanderGlyphs_) cached = {};
    viewport()->update();
}

void txix::IconArrived(txIcon& icon) {
    // A column icon holds a copy of its drawing: it is taken again.
    for (const auto& c : columns_) {
        if (kq::text::lowerAscii(c->data().icon.toStdString()) != icon.key || iconSource_) continue;
        c->data().xIcon = kq::ui::iconAtShownSize(icons_.get(), icon.key);
    }
    for (ExpanderGlyphCache& cached : expanderGlyphs_) cached = {};
    if (header_) header_->viewport()->update();
    viewport()->update();
}

void txix::setDefaultExpanderPainter(ExpanderPainter painter) {
    defaultExpanderPainter() = std::move(painter);
}

void txix::setSelectionArea(txSelectionArea value) {
    selectionArea_ = value;
    viewport()->update();
}

void txix::SetReqColWidth(double value) {
    if (value != reqColWidth_ && onREqColWidthChange) {
        guarded("onREqColWidthChange", [&] { onREqColWidthChange(this, value); });
    }
    reqColWidth_ = value;
}

void txix::APplyColumnStyles() {
    setUpdatesEnabled(false);
    for (const auto& c : columns_) {
        c->bodyFill = QColor::fromRgba(bgColor_);
        c->headerFill = QColor::fromRgba(TopColor);
        c->headerFont = fontOf(*topFont_, font());
        c->headerFontColor = QColor::fromRgba(topFont_->color());
        // The header text ends white: the font's colour is set after the first copy, and the
        // change is passed on to the headers of columns 0 and 1.
        topFont_->SetColor(0xFFFFFFFFu);
        if (topFont_->onChanged) topFont_->onChanged();
        c->bodyFontSize = fontSize_;
    }
    setUpdatesEnabled(true);
    header_->viewport()->update();
    viewport()->update();
}

// ---- Node look --------------------------------------------------------------------------------

QColor txix::DoGetNodeColor(txNode* node, bool alternate) const {
    if (ShowChanges) {
        if (node->data().GetChanged()) return QColor::fromRgba(ChangedColor);
        return nodeFillSolid_ ? QColor::fromRgba(bgColor_) : QColor();
    }
    if (node->extended) return QColor::fromRgba(ExtendedNodeColor);
    if (AlternatingRows && alternate) return QColor::fromRgba(AlternatingColor);
    return nodeFillSolid_ ? QColor::fromRgba(bgColor_) : QColor();
}

QColor txix::DoGetNodeSelectedColor(txNode* node) const {
    if (noSelectStyle_) return nodeFillSolid_ ? QColor::fromRgba(nodeFillColor_) : QColor();
    (void)node;
    return QColor::fromRgba(SelNodeColor);
}

QColor txix::DoGetNodeTextColor(txNode* node) const {
    return QColor::fromRgba(node->extended ? ExtendedNodeTextColor : TextColor);
}

QColor txix::DoGetNodeSelectedTextColor(txNode* node) const {
    (void)node;
    return QColor::fromRgba(noSelectStyle_ ? TextColor : SelTextColor);
}

QColor txix::DoGetNodeStrokeColor(txNode* node) const {
    return QColor::fromRgba(node == currentItem() ? SelLineColor : nodeStrokeColor_);
}

int txix::DoGetNodeHeight(txNode*, int textHeight) const {
    if (fixedHeight_ != 0) return fixedHeight_;
    return std::max(minNodeHeight_, textHeight);
}

int txix::nodeRowHeight(txNode* node) const {
    return nodeRowHeight(node, QFontMetricsF(nodeFont()).height());
}

int txix::nodeRowHeight(txNode* node, qreal lineHeight) const {
    if (fixedHeight_ != 0) return fixedHeight_;
    int lines = 1;
    for (int c = 0; c < colCount(); ++c) {
        if (isColumnHidden(c)) continue;
        const QString text = const_cast<txix*>(this)->NodeText(node, c);
        if (BRLineBreaks || !kq::ui::ixIsPlain(text)) {
            lines = std::max(lines, kq::ui::ixLineCount(text));
        }
    }
    return DoGetNodeHeight(node, static_cast<int>(std::ceil(lineHeight * lines)) + 4);
}

// ---- Frame, background and expanders -----------------------------------------------------------

bool txix::event(QEvent* e) {
    if (e->type() == QEvent::Paint) {
        // The frame and the header's place: the control's fill and, when on, the border line.
        // The viewport fills its own part.
        QPainter p(this);
        if (nodeFillSolid_) {
            p.setClipRegion(QRegion(rect()) - QRegion(viewport()->geometry()));
            p.fillRect(rect(), QColor::fromRgba(bgColor_));
            p.setClipping(false);
        }
        if (borderVisible_) {
            p.setPen(QPen(QColor::fromRgba(strokeColor_), 1));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        return true;
    }
    return QTreeWidget::event(e);
}

bool txix::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Paint) {
        // The control's fill, then each column's body where it differs, behind the nodes.
        const QRect area = static_cast<QPaintEvent*>(e)->rect();
        QPainter p(viewport());
        if (alternatingRowColors() != AlternatingRows) setAlternatingRowColors(AlternatingRows);
        const QColor fill = QColor::fromRgba(bgColor_);
        if (nodeFillSolid_) p.fillRect(area, fill);
        for (const auto& c : columns_) {
            if (!c->bodyFillSolid || isColumnHidden(c->index())) continue;
            if (nodeFillSolid_ && c->bodyFill == fill) continue;
            const int x = header_->sectionViewportPosition(c->index());
            p.fillRect(QRect(x, 0, header_->sectionSize(c->index()), viewport()->height()) & area,
                       c->bodyFill);
        }
    }
    return QTreeWidget::viewportEvent(e);
}

void txix::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    txNode* node = txNode::of(itemFromIndex(index));
    if (!node) return;
    guarded("drawBranches", [&] {
        const bool selected =
            selectionModel() && selectionModel()->isSelected(index) && !noSelectStyle_;
        const auto paint = [&](const QRect& area, const QColor& fill) {
            if (area.isValid() && fill.isValid() && fill.alpha() > 0) painter->fillRect(area, fill);
        };
        if (!node->data().refusedReason.isEmpty()) {
            paint(rect, QColor::fromRgba(RefusedColor));
        } else if (selected && selectionArea_ == tsaFull) {
            paint(rect, DoGetNodeSelectedColor(node));
        } else if (selected) {
            // From the node's level: the indents of the levels above keep the normal fill, the
            // node's own expander area (the last indent; the whole area of a root node) is
            // selected with the rest of the row.
            const int own = std::min(indentation(), rect.width());
            const QRect levels(rect.left(), rect.top(), rect.width() - own, rect.height());
            paint(levels, DoGetNodeColor(node));
            paint(QRect(levels.right() + 1, rect.top(), own, rect.height()),
                  DoGetNodeSelectedColor(node));
        } else {
            paint(rect, DoGetNodeColor(node));
        }
        if (lineStyle_ == lsBottom) {
            painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                              DoGetNodeStrokeColor(node));
        }
        if (expanders_ && expanderWidth_ > 0 && node->childCount() > 0) {
            const int w = indentation();
            const QRect glyph(rect.right() - w + 1, rect.top(), w, rect.height());
            if (expanderPainter_) {
                expanderPainter_(*painter, glyph, node->isExpanded(), DoGetNodeTextColor(node));
            } else {
                drawIconExpander(*painter, glyph, node->isExpanded(), DoGetNodeTextColor(node));
            }
        }
    });
}
