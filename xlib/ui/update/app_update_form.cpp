/*
 * Shows a three-tab window about the application's updates: tables for the running and previous
 * version, a release notes page, and status and settings tables bound to the update engine's
 * configuration. On the first show raised by the program itself, it builds the tables, binds them
 * to the engine and sizes the window to the version tables, then recentres it over the given
 * widget. While the settings tab is current, a timer refreshes the status values and replays a
 * small animation that stops on its last frame. placeStatus keeps the status and settings tables
 * stacked and as wide as the scroll viewport, and it runs again whenever the window, either table
 * or that viewport is resized.
 */
#include "xlib/ui/update/app_update_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/ui/controls/font.h"
#include "xlib/ui/inspector/ix_types.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

using kq::ui::tLoadingAnimation;
using kq::ui::txColumn;

namespace {

// What the update thread keeps for itself against update loops: neither a setting nor the
// status the window shows.
constexpr const char* kEngineMemory[] = {"UpdateTime", "RefusedTime", "RefusedSize",
                                         "RestartTrial"};

// The starting size, also used to keep the check button a fixed distance from the right edge (see
// resizeEvent).
constexpr QSize kClientSize(712, 622);
constexpr int kPageMargin = 12;
constexpr QSize kCheckSize(164, 22);
constexpr QPoint kCheckAt(536, 8);
// Left and right margin of the status and settings tables inside the scroll viewport.
constexpr int kStatusSide = 25;
constexpr int kStatusTop = 4;
constexpr int kSettingsGap = 30;
constexpr int kTableHeader = 32;
// The starting width and height of each version table, before auto-sizing replaces them.
constexpr int kVersionStart = 500;

// ArgbValue is passed as a QRgb, which keeps alpha in the top byte, so 0xFF000000 is opaque black.
QColor argb(kq::ui::ArgbValue c) {
    return QColor::fromRgba(c);
}

// The heading font of the status and settings tables.
void headingFont(txix& x, kq::ui::ArgbValue color) {
    txFont* f = x.topFont();
    f->SetFamily(QStringLiteral("Microsoft YaHei UI"));
    f->SetSize(11);
    f->SetStyle(kq::ui::TFontStyle::fsBold);
    f->SetColor(color);
}

// Makes the header text of the first two columns opaque black; a missing column is skipped.
void headerFontsBlack(txix& x) {
    for (int i = 0; i < 2; ++i) {
        if (txColumn* c = x.col(i)) c->headerFontColor = argb(0xFF000000u);
    }
}

}  // namespace

tLoadingAnimation::tLoadingAnimation(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the table header underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(kFrameMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

void tLoadingAnimation::start() {
    // Each start replays from frame 0, even if the previous run has not finished yet.
    ++starts_;
    frame_ = 0;
    timer_.start();
    update();
}

void tLoadingAnimation::step() {
    // Stops on the last frame rather than wrapping around, so the animation plays once per start.
    if (++frame_ >= kFrames - 1) {
        frame_ = kFrames - 1;
        timer_.stop();  // no loop: the last frame stays
    }
    update();
}

void tLoadingAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Four squares in a two-by-two grid; each frame fills a little more of the sequence.
    const qreal cell = std::min(width(), height()) / 2.0;
    const qreal pad = cell * 0.15;
    // progress goes from 0 to 1, and square i brightens while progress*4 runs from i to i+1. For
    // example, at progress 0.5 squares 0 and 1 are fully lit, while squares 2 and 3 stay at 0.25
    // alpha.
    const qreal progress = qreal(frame_) / (kFrames - 1);
    // The grid cells in lighting order: top-left, top-right, bottom-right, bottom-left.
    static constexpr int kOrder[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const qreal lit = std::clamp(progress * 4 - i, 0.0, 1.0);
        QColor c(0x46, 0x82, 0xB4);
        c.setAlphaF(float(0.25 + 0.75 * lit));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(kOrder[i][0] * cell + pad, kOrder[i][1] * cell + pad,
                                 cell - 2 * pad, cell - 2 * pad),
                          2, 2);
    }
}

// look is called when the tables are built, giving their colours and the dark or light style;
// centreOn, if given, positions the window.
TAppUpdateFormVCL::TAppUpdateFormVCL(std::function<kq::ui::AppUpdateFormLook()> look,
                                     QWidget* centreOn)
    : QWidget(nullptr), look_(std::move(look)), centreOn_(centreOn) {
    setWindowTitle(QStringLiteral("Version Information"));
    resize(kClientSize);
    if (centreOn) {
        const QRect outer = centreOn->frameGeometry();
        // Puts the window's centre on the outer widget's frame centre, before the window's own
        // frame is known.
        move(outer.center() - rect().center());
    }
    // Each page's scroll box fills the page, whatever size the window takes.
    auto fill = [](QWidget* page, QWidget* box) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);
    };

    pc = new QTabWidget(this);
    pc->setGeometry(
        rect().marginsRemoved(QMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin)));

    pVer = new QWidget;
    sbVer = new QScrollArea(pVer);
    sbVer->setFrameShape(QFrame::NoFrame);
    sbVerContent = new QWidget;
    sbVer->setWidget(sbVerContent);
    fill(pVer, sbVer);
    pc->addTab(pVer, QStringLiteral("Version Info"));

    // Added with no content here.
    pRN = new QWidget;
    pc->addTab(pRN, QStringLiteral("Release Notes"));

    pCFG = new QWidget;
    sbcfg = new QScrollArea(pCFG);
    sbcfg->setFrameShape(QFrame::NoFrame);
    sbcfgContent = new QWidget;
    sbcfg->setWidget(sbcfgContent);
    fill(pCFG, sbcfg);
    // The tables follow the page's width, and the page scrolls when they are higher.
    sbcfg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport resizes reach eventFilter, which re-places the status and settings tables.
    sbcfg->viewport()->installEventFilter(this);
    pc->addTab(pCFG, QStringLiteral("AUto Update"));
    skReload = new tLoadingAnimation(sbcfgContent);
    skReload->hide();

    // Over the tab row, kept at the top right.
    bChecknow = new QPushButton(QStringLiteral("Check for new version now"), this);
    bChecknow->resize(kCheckSize);
    connect(bChecknow, &QPushButton::clicked, this, &TAppUpdateFormVCL::bChecknowClick);

    // ShowTimer binds the tables and then starts SizeTimer, which sizes the window to them.
    ShowTimer = new QTimer(this);
    ShowTimer->setInterval(100);
    ShowTimer->setSingleShot(true);
    connect(ShowTimer, &QTimer::timeout, this, &TAppUpdateFormVCL::ShowTimerTimer);
    SizeTimer = new QTimer(this);
    SizeTimer->setInterval(300);
    SizeTimer->setSingleShot(true);
    connect(SizeTimer, &QTimer::timeout, this, &TAppUpdateFormVCL::SizeTimerTimer);
    auTimer = new QTimer(this);
    auTimer->setInterval(kStatusRefreshMs);
    connect(auTimer, &QTimer::timeout, this, &TAppUpdateFormVCL::auTimerTimer);

    connect(pc, &QTabWidget::currentChanged, this, &TAppUpdateFormVCL::pcChange);
    // Raised because the tab widget was created earlier and would otherwise cover the button.
    bChecknow->raise();
}

TAppUpdateFormVCL::~TAppUpdateFormVCL() = default;

void TAppUpdateFormVCL::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    pc->setGeometry(
        rect().marginsRemoved(QMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin)));
    // Keeps the button 176 pixels from the right edge: at width 712 it sits at x 536, and at width
    // 900 at x 724.
    bChecknow->move(width() - (kClientSize.width() - kCheckAt.x()), kCheckAt.y());
    placeStatus();
}

void TAppUpdateFormVCL::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example on restore, so only a show
    // requested by the program runs FormShow.
    if (!event->spontaneous()) FormShow();
}

void TAppUpdateFormVCL::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    pc->setVisible(true);
}

void TAppUpdateFormVCL::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; any other key goes to the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TAppUpdateFormVCL::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize &&
        (watched == info || watched == cfg || watched == sbcfg->viewport())) {
        placeStatus();
    }
    return QWidget::eventFilter(watched, event);
}

void TAppUpdateFormVCL::FormShow() {
    // Tag counts the shows, so only the first one builds; later shows reuse the existing tables.
    ++Tag;
    if (Tag != 1) return;
    // All before the window appears: built, bound and sized, so that its first picture is the
    // final one.
    CreateUI();
    // Sizing runs only after binding succeeds.
    if (bindInspectors()) SizeTimerTimer();
}

void TAppUpdateFormVCL::CreateUI() {
    using namespace kq::ui::ix;
    // Paints are held back until the build finishes, and re-enabled at the end of CreateUI.
    setUpdatesEnabled(false);
    pc->setCurrentWidget(pVer);
    const kq::ui::AppUpdateFormLook look = look_();
    const txIXStyle style = look.dark ? Dark : Light;

    cfg = new txix(sbcfgContent);
    cfg->APplyDefaultStyle();
    cfg->SetBGStyle(bgSingleColor);
    cfg->setBGColor(look.background);
    cfg->SetLineColor(look.background);
    cfg->SelLineColor = 0xFF0000FFu;
    cfg->SelNodeColor = look.background;
    cfg->onAfterAutoSize = [](txix*) {};
    cfg->SetColTextLeft(QStringLiteral("Settings"));
    cfg->SetColTextRight(QString());
    headingFont(*cfg, look.heading);
    cfg->TextColor = look.text;
    cfg->setBorderVisible(true);
    // In edit mode the settings table lets values be changed.
    cfg->SetIXType(ixEdit);
    cfg->SetFixedHeight(65);
    // The update's record and the switch that nothing consults are not settings to edit.
    for (const char* path : {"AOG", "LastVersion", "WasUpdated", "LastResult", "LastCheck", "Error",
                             "WasUpdated", "Enabled"})
        cfg->ap(QString::fromLatin1(path));
    // The engine's loop guards are kept out of this table as well, just as in the status table.
    for (const char* path : kEngineMemory) cfg->ap(QString::fromLatin1(path));
    cfg->setIXStyle(style);
    cfg->SetFontSize(14);

    info = new txix(sbcfgContent);
    info->SetIXType(ixInfo);
    info->APplyDefaultStyle();
    info->SetBGStyle(bgSingleColor);
    info->setBGColor(look.background);
    info->SetLineColor(look.background);
    info->SelLineColor = look.background;
    info->TextColor = look.text;
    info->SetNoSelectStyle(true);
    info->onAfterAutoSize = [](txix*) {};
    info->SetColTextLeft(QStringLiteral("Status"));
    info->SetColTextRight(QString());
    headingFont(*info, look.heading);
    info->setBorderVisible(true);
    info->SelNodeColor = look.background;
    info->SetFontSize(14);
    info->ShowChanges = true;
    // The status only: the settings are in cfg, the service's address among them.
    for (const char* path : {"Auto", "RestartParams", "LogEnable", "CheckInterval", "LastVersion",
                             "AOG", "RestartParams", "Server"})
        info->ap(QString::fromLatin1(path));
    for (const char* path : kEngineMemory) info->ap(QString::fromLatin1(path));
    info->setIXStyle(style);

    // Both tables install this window as event filter, so a change in their height re-stacks them
    // through placeStatus.
    for (txix* x : {info, cfg}) {
        x->EnableColAutoWidth = true;
        x->SetFixedHeight(kTableHeader);
        x->setHeaderSize(kTableHeader);
        x->SetEnableAutoHeight(true);
        headerFontsBlack(*x);
        x->installEventFilter(this);
    }
    cfg->SelTextColor = 0xFF000000u;
    // The animation sits in the status table's header, as high as the header allows.
    skReload->setParent(info);
    // A 28-pixel square placed 2 pixels in from the top and right, leaving 2 pixels below inside
    // the 32-pixel header.
    const int side = kTableHeader - 4;
    skReload->setGeometry(info->width() - side - 2, 2, side, side);
    skReload->show();
    skReload->raise();
    // Runs now because placeStatus does nothing until both info and cfg exist.
    placeStatus();

    ThisVer = new txix(sbVerContent);
    OldVer = new txix(sbVerContent);
    for (txix* x : {ThisVer, OldVer}) {
        x->resize(kVersionStart, kVersionStart);
        x->SetIXType(ixInfo);
    }
    OldVer->SetNoLHS(true);
    for (txix* x : {ThisVer, OldVer}) {
        x->APplyDefaultStyle();
        x->EnableColAutoWidth = true;
        x->SetEnableAutoHeight(true);
        x->SetEnableAutoWidth(true);
        x->onAfterAutoSize = [](txix*) {};
    }
    ThisVer->move(0, 0);
    // A provisional position; SizeTimerTimer moves the table to the right of ThisVer once the
    // widths are known.
    OldVer->move(100, 0);
    for (const char* path : {"About", "VersionInfoAvailable", "AOG", "Tag", "FilePath"})
        ThisVer->ap(QString::fromLatin1(path));
    // OldVer starts with ThisVer's path list, so both tables keep the same paths before isSet is
    // added.
    OldVer->setExList(ThisVer->exList());
    // The snapshot's own "is set" flag has no row in the running version: hidden, so that the
    // two tables' rows stand side by side.
    OldVer->ap(QStringLiteral("isSet"));
    // Made while the window is open: children made after a show are shown by hand.
    for (txix* x : {info, cfg, ThisVer, OldVer}) x->show();
    styleVersionTable(*ThisVer, look);
    styleVersionTable(*OldVer, look);
    ThisVer->SetColTextRight(QStringLiteral("This version     "));
    OldVer->SetColTextRight(QStringLiteral("Previous version     "));
    setUpdatesEnabled(true);
}

void TAppUpdateFormVCL::styleVersionTable(txix& x, const kq::ui::AppUpdateFormLook& look) {
    x.SetLineColor(look.text);
    x.SetFontSize(12);
    x.FullWidth = false;
    x.setHeaderSize(kTableHeader);
    x.cwExtra = 70;
    x.SetColTextLeft(QStringLiteral(" "));
    x.setIXStyle(look.dark ? kq::ui::ix::Dark : kq::ui::ix::Light);
    headerFontsBlack(x);
}

// Puts info at (25, 4) and cfg 30 pixels below it, both as wide as the viewport minus 50 (at least
// 0). A 688-pixel viewport gives a width of 638. The content height then reaches cfg's bottom plus
// 4, so the page scrolls when the tables are taller than the viewport.
void TAppUpdateFormVCL::placeStatus() {
    if (!info || !cfg) return;
    const int w = std::max(0, sbcfg->viewport()->width() - 2 * kStatusSide);
    info->setGeometry(kStatusSide, kStatusTop, w, info->height());
    cfg->setGeometry(kStatusSide, info->y() + info->height() + kSettingsGap, w, cfg->height());
    // The animation follows the right edge of info as the table's width changes.
    skReload->move(info->width() - skReload->width() - 2, 2);
    sbcfgContent->resize(sbcfg->viewport()->width(), cfg->y() + cfg->height() + kStatusTop);
}

void TAppUpdateFormVCL::ShowTimerTimer() {
    if (bindInspectors()) SizeTimer->start();
}

bool TAppUpdateFormVCL::bindInspectors() {
    // The version page is shown during binding; cfg and info are bound while the settings page is
    // current, and the version page is made current again last.
    pc->setCurrentWidget(pVer);
    txAppUpdate* engine = xAppUpdate();
    // Without an engine the tables stay unbound, and the caller skips sizing.
    if (!engine) {
        kq::log::zorvOf(*this).error("ShowTimer", QStringLiteral("xAppUpdate not assigned"));
        return false;
    }
    txAppUpdateCFG* settings = engine->cfg();
    // The running version comes as a reference; the previous version comes as a pointer.
    ThisVer->setaObject(&settings->ThisVersion());
    OldVer->setaObject(settings->LastVersion());
    ThisVer->doColAutoWidth(200);
    OldVer->doColAutoWidth(200);
    pc->setCurrentWidget(pCFG);
    cfg->setaObject(settings);
    info->setaObject(settings);
    pc->setCurrentWidget(pVer);
    return true;
}

// Returns early if CreateUI has not built the version tables yet.
void TAppUpdateFormVCL::SizeTimerTimer() {
    if (!ThisVer || !OldVer) return;
    // Columns, width and height follow the texts as painted now (a paint measures them).
    for (txix* x : {ThisVer, OldVer}) {
        // Grabbing the viewport forces a paint, which measures the texts before auto-sizing uses
        // them.
        x->viewport()->grab();
        x->doAutoSize(-1);
    }
    ThisVer->move(0, 0);
    OldVer->move(ThisVer->width(), 0);
    sbVerContent->resize(ThisVer->width() + OldVer->width(),
                         std::max(ThisVer->height(), OldVer->height()));
    const int left = sbVerContent->mapTo(this, QPoint(0, 0)).x();
    const int top = ThisVer->mapTo(this, QPoint(0, 0)).y();
    // The tables' combined width plus their left offset on both sides; for example, an offset of
    // 13 with widths 300 and 250 gives 576.
    const int w = ThisVer->width() + OldVer->width() + 2 * left;
    // The height covers the tables' top, the rows of ThisVer, its header, the page margin and 10
    // more pixels.
    const int h = top + ThisVer->GetNodeHeights() + ThisVer->headerSize() + kPageMargin + 10;
    resize(w, h);
    if (centreOn_) {
        // Centres again with the new frame size, since the resize changed it.
        const QSize outer = frameGeometry().size();
        move(centreOn_->frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

void TAppUpdateFormVCL::pcChange() {
    // Refreshes run only while the settings tab is visible; leaving the tab stops the timer.
    if (pc->currentWidget() == pCFG) {
        auTimer->start();
        // Every value counts, painted yet or scrolled out of view.
        for (txix* x : {info, cfg}) {
            if (!x) continue;
            // Every row is measured, even rows not yet painted or scrolled out of view, so the
            // column widths fit all values.
            x->measureShown();
            x->doColAutoWidth(0);
        }
    } else {
        auTimer->stop();
    }
}

void TAppUpdateFormVCL::auTimerTimer() {
    if (info) info->UpdateValues();
    // Each refresh replays the animation from its first frame.
    skReload->start();
}

void TAppUpdateFormVCL::bChecknowClick() {
    if (txAppUpdate* engine = xAppUpdate()) {
        // The request goes to the engine; without one, the click is only logged.
        engine->RequestUpdate();
    } else {
        kq::log::zorvOf(*this).error("bChecknow", QStringLiteral("xAppUpdate not assigned"));
    }
}
