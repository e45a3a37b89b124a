#include "app/windows/main_window.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPalette>
#include <QShowEvent>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/device/kqz.h"
#include "app/device/kqz_cfg.h"
#include "app/device/kqz_globals.h"
#include "app/windows/artwork.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/update/txappupdateui.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

TMF* MF = nullptr;

namespace {

constexpr int kTitleHeight = 50;
constexpr int kStatusHeight = 23;
constexpr int kToolMargin = 12;
constexpr QSize kClientSize(1230, 643);
constexpr QSize kLayoutPanelSize(225, 184);
const QColor kFormColor(0xF4, 0xF6, 0xF8);

// Icon-only toolbar button of the title bar, the status bar and the layout panel.
tToolbarButton* IconButton(QWidget* parent, const QString& art, QSize size, float iconSize) {
    auto* b = new tToolbarButton(parent);
    b->resize(size);
    b->SetBitmap(kq::windows::Svg(art));
    b->SetBitmapSize(iconSize);
    b->Fill()->Hot()->SetColor(0xFFE3E8EEu);
    b->Fill()->Down()->SetColor(0xFFCCD6E2u);
    b->xBorder()->SetCorners(kq::ui::AllCorners);
    b->xBorder()->SetRadius(4);
    return b;
}

// A container rectangle keeps one look: the pointer over it must not bring up the hot fill.
void Container(txRectangle& r) {
    r.SetEnableHot(false);
}

// A container drawn without fill and without stroke.
void ClearLook(txRectangle& r) {
    Container(r);
    r.Fill()->SetKind(kq::ui::TBrushKind::None);
    r.Stroke()->SetKind(kq::ui::TBrushKind::None);
}

txlabel* Label(QWidget* parent, const QString& text, float size, bool bold) {
    auto* l = new txlabel(parent);
    l->xFont()->SetSize(size);
    if (bold) l->SetBold(true);
    l->SetxText(text);
    return l;
}

}  // namespace

TMF::TMF(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("KQ3 Switch"));
    resize(kClientSize);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kFormColor);
    setPalette(p);

    BuildTitleBar();
    BuildSwitchArea();
    BuildStatusBar();

    lbError = Label(this, QStringLiteral("lbError"), 14, false);
    lbError->SetFontColor(0xFF8B0000u);  // dark red
    lbError->hide();

    BuildLayoutPanel();

    // Hidden developer controls; Label1 shows the reply of a read from the status text.
    Panel1 = new QWidget(this);
    Panel1->hide();
    Button1 = new tToolbarButton(Panel1);
    Button1->SetText(QStringLiteral("Button1"));
    connect(Button1, &txRectangle::clicked, this, &TMF::Button1Click);
    Button2 = new tToolbarButton(Panel1);
    Button2->SetText(QStringLiteral("Button2"));
    Label1 = Label(Panel1, QStringLiteral("Label1"), 12, false);
    connect(Label1, &txlabel::clicked, this, &TMF::Label1Click);

    showtimer = new QTimer(this);
    showtimer->setInterval(200);
    connect(showtimer, &QTimer::timeout, this, &TMF::showtimerTimer);

    FormCreate();
    AlignControls();
    FormResize();
}

TMF::~TMF() {
    StopPoller();
    RemoveButtons();
    if (MF == this) MF = nullptr;
}

void TMF::FormCreate() {
    buttons.clear();
    rTB->hide();
    rs->Stroke()->SetKind(kq::ui::TBrushKind::None);
    img->hide();
}

void TMF::BuildTitleBar() {
    rtop = new txRectangle(this);
    ClearLook(*rtop);
    rtop->SetSides({});
    connect(rtop, &txRectangle::clicked, this, &TMF::rtopClick);

    lbTitle = Label(rtop, QStringLiteral("..."), 16, true);
    lbTitle->setvAlign(kq::ui::xtCenter);
    // Clicks on the title text belong to the title bar.
    lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

    bCFG = IconButton(rtop, QStringLiteral("settings"), QSize(30, kTitleHeight), 22);
    bCFG->setToolTip(QStringLiteral("Settings"));
    connect(bCFG, &txRectangle::clicked, this, &TMF::bCFGClick);
    bUpdate = IconButton(rtop, QStringLiteral("reload"), QSize(30, kTitleHeight), 22);
    bUpdate->setToolTip(QStringLiteral("Read the state now"));
    connect(bUpdate, &txRectangle::clicked, this, &TMF::bUpdateClick);
}

void TMF::BuildSwitchArea() {
    // Widgets cannot turn, so the switch area is shown through a graphics view that can: it
    // covers the area's turned outline, and the area itself keeps its own, unturned size.
    rsView = new QGraphicsView(this);
    rsView->setFrameShape(QFrame::NoFrame);
    rsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view repaints parts of itself on its own (a hovered button): it paints the form's
    // colour under them, so the switch area shows no fill of its own.
    rsView->setBackgroundBrush(kFormColor);
    rsView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    auto* scene = new QGraphicsScene(rsView);
    rsView->setScene(scene);
    rs = new txRectangle();
    rs->setAttribute(Qt::WA_TranslucentBackground);
    QPalette rp = rs->palette();
    rp.setColor(QPalette::Window, kFormColor);
    rs->setPalette(rp);
    Container(*rs);
    rs->Fill()->SetKind(kq::ui::TBrushKind::None);
    rsProxy = scene->addWidget(rs);

    // The template every switch button copies.
    img = new tImageControl(rs);
    img->SetBitmap(kq::windows::Svg(QStringLiteral("unit")));
    img->resize(785, 77);
    Rectangle1 = new txRectangle(img);
    ClearLook(*Rectangle1);
    Rectangle1->setGeometry((785 - 131) / 2, (77 - 50) / 2, 131, 50);
    const QByteArray socket = kq::windows::Svg(QStringLiteral("socket"));
    b1 = new tToolbarButton(Rectangle1);
    b2 = new tToolbarButton(Rectangle1);
    int x = 0;
    for (auto [b, text, size] : {std::tuple{b1, "1", 15.0f}, std::tuple{b2, "2", 13.0f}}) {
        b->setGeometry(x, 0, 57, 50);
        x += 57;
        b->SetText(QString::fromLatin1(text));
        b->SetFontSize(size);
        b->SetBold(true);
        b->SetFontColor(0xFFFFFFFFu);
        b->SetBitmap(socket);
        b->SetBitmapPosition(tToolbarButton::bpTop);
        b->Fill()->Down()->SetColor(0xFF90EE90u);  // light green
    }
}

void TMF::BuildStatusBar() {
    sb = new txRectangle(this);
    Container(*sb);
    sb->Fill()->SetKind(kq::ui::TBrushKind::None);
    // A thin black line along the top edge only.
    sb->Stroke()->SetKind(kq::ui::TBrushKind::Solid);
    sb->Stroke()->SetColor(0xFF000000u);
    sb->Stroke()->SetThickness(0.2f);
    sb->xBorder()->SetSides(kq::ui::TSide::Top);

    lbs = Label(sb, QStringLiteral("Ready"), 12, false);
    lbs->setvAlign(kq::ui::xtCenter);
    lbs->setCursor(Qt::PointingHandCursor);
    connect(lbs, &txlabel::clicked, this, &TMF::Label1Click);

    btnScaleTB = IconButton(sb, QStringLiteral("expand"), QSize(30, kStatusHeight), 16);
    btnScaleTB->setToolTip(QStringLiteral("Layout"));
    connect(btnScaleTB, &txRectangle::clicked, this, &TMF::btnScaleTBClick);
}

void TMF::BuildLayoutPanel() {
    rTB = new txRectangle(this);
    Container(*rTB);
    rTB->resize(kLayoutPanelSize);
    rTB->Fill()->SetColor(0xDCE0E0E0u);
    rTB->Stroke()->SetKind(kq::ui::TBrushKind::None);
    rTB->xBorder()->SetSides({});

    tbH = new QSlider(Qt::Horizontal, rTB);
    tbH->setRange(0, 400);
    tbH->setGeometry(12, 12, 160, 24);
    connect(tbH, &QSlider::valueChanged, this, &TMF::tbHTracking);
    tbY = new QSlider(Qt::Vertical, rTB);
    tbY->setRange(0, 400);
    tbY->setGeometry(189, 12, 24, 160);
    connect(tbY, &QSlider::valueChanged, this, &TMF::tbYTracking);

    btnFlip = IconButton(rTB, QStringLiteral("rotate180"), QSize(30, 30), 22);
    btnFlip->move(12, 52);
    connect(btnFlip, &txRectangle::clicked, this, &TMF::btnFlipClick);
    btnScale = IconButton(rTB, QStringLiteral("screen"), QSize(30, 30), 22);
    btnScale->move(52, 52);
    btnFit = IconButton(rTB, QStringLiteral("screen"), QSize(30, 30), 22);
    btnFit->move(92, 52);

    lh = Label(rTB, QStringLiteral("lh"), 12, false);
    lh->move(12, 150);
}

// The aligned controls: title bar on top, status bar and error line at the bottom, the layout
// panel anchored to the bottom right.
void TMF::AlignControls() {
    const int W = width();
    const int H = height();
    rtop->setGeometry(0, 0, W, kTitleHeight);
    // Right-aligned tool buttons stack leftwards from the right edge; hidden ones take no room.
    int right = W;
    for (tToolbarButton* b : {bCFG, bUpdate}) {
        if (!b->isVisibleTo(this)) continue;
        right -= kToolMargin + b->width();
        b->move(right, 0);
        right -= kToolMargin;
    }
    // The update button follows its caption in width and takes the title bar's full height,
    // so its hover fill covers the bar from top to bottom.
    if (updateButton && updateButton->isVisibleTo(this)) {
        right -= updateButton->width();
        updateButton->setGeometry(right, 0, updateButton->width(), kTitleHeight);
    }
    // The title takes what is left of the bar, a margin from the buttons.
    lbTitle->SetxText(
        title_.fitted(QFontMetricsF(lbTitle->DrawFont()), right - kToolMargin - kToolMargin));
    lbTitle->move(kToolMargin, 0);
    lbTitle->resize(lbTitle->sizeHint().width(), kTitleHeight);

    sb->setGeometry(0, H - kStatusHeight, W, kStatusHeight);
    lbs->move(kToolMargin, 0);
    lbs->resize(lbs->sizeHint().width(), kStatusHeight);
    btnScaleTB->move(W - 4 - btnScaleTB->width(), 0);

    int bottom = H - kStatusHeight;
    if (lbError->isVisibleTo(this)) {
        const int h = lbError->sizeHint().height();
        bottom -= 4 + h;
        lbError->setGeometry(4, bottom, W - 8, h);
    }
    rTB->move(W - kLayoutPanelSize.width() - 8, H - kStatusHeight - kLayoutPanelSize.height() - 8);
    rTB->raise();
}

void TMF::resizeEvent(QResizeEvent*) {
    AlignControls();
    FormResize();
}

void TMF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    ++Tag;
    if (Tag == 1) showtimer->start();
}

void TMF::showtimerTimer() {
    showtimer->stop();
    createUpdateButton();
    start();
}

void TMF::createUpdateButton() {
    if (!AUI) AUI = new txAppUpdateUI;
    AUI->SetTextColor(0xFF000000u);
    AUI->BGColor = 0xFF0000FFu;
    AUI->setHotColor(0xFF87CEEBu);
    updateButton = AUI->createButton(rtop);
    updateButton->SetAutoSize(true);
    // A re-size to a new caption (after a click) lays the title bar out again.
    updateButton->installEventFilter(this);
    AlignControls();
}

bool TMF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == updateButton && event->type() == QEvent::Resize &&
        updateButton->height() != kTitleHeight)
        AlignControls();
    return QWidget::eventFilter(watched, event);
}

void TMF::FormResize() {
    const double W = width();
    const double H = height();
    double w = W - rsMargins.left() - rsMargins.right();
    double h = H - rsMargins.top() - rsMargins.bottom() - sb->height() - rtop->height();
    if (rsRotation_ != 0) std::swap(w, h);
    const double x = (W - w) / 2;
    const double y = (H - h - sb->height() - rtop->height()) / 2;
    const QSizeF size(std::max(0, qRound(w)), std::max(0, qRound(h)));
    // Turned about its centre, as a rotated control is.
    rsProxy->setRotation(0);
    rsProxy->setPos(qRound(x), qRound(y));
    rsProxy->resize(size);
    rsProxy->setTransformOriginPoint(size.width() / 2, size.height() / 2);
    rsProxy->setRotation(rsRotation_);
    const QRectF outline = rsProxy->sceneBoundingRect();
    rsView->scene()->setSceneRect(outline);
    rsView->setSceneRect(outline);
    rsView->setGeometry(outline.toAlignedRect());
    // The switch area's own resize: run here, since a hidden widget's resize event waits for
    // its first show.
    rsResize();
    lh->SetxText(QString::number(double(rs->width())) + QStringLiteral("x") +
                 QString::number(double(rs->height())));
}

void TMF::SetRsRotation(double angle) {
    rsRotation_ = angle;
}

void TMF::rsResize() {
    const int n = int(buttons.size());
    if (n == 0) return;
    StackPictures();
    for (auto& b : buttons) b->ImgResize();
}

// Pictures share the switch area's height in unit order, from its top down, all of one size
// (whole pixels, so that no picture comes out narrower than its neighbours).
void TMF::StackPictures() {
    const int n = int(buttons.size());
    if (n == 0) return;
    const int h = rs->height() / n;
    const int fullWidth = std::max(0, rs->width() - 2 * kRsPadding);
    const int w = rsRotation_ != 0 ? rs->width() / n : fullWidth;
    for (int i = 0; i < n; ++i)
        buttons[static_cast<std::size_t>(i)]->img->setGeometry(kRsPadding, i * h, w, h);
}

void TMF::RemoveButtons() {
    buttons.clear();
}

void TMF::start() {
    if (!CFG) {
        zorvOf(*this).error("start", QStringLiteral("no device settings"));
        title_.setText(QStringLiteral("Not connected"));
        AlignControls();
        return;
    }
    // The previous poller ends on its own; what it still hands over is dropped.
    tKQZ* poller = kq::device::createKQZ();
    RemoveButtons();
    poller->setWaitMS(CFG->PollMS());
    // A state the replaced poller still hands over belongs to buttons that are gone.
    poller->onChanged = [this, poller](const QString& state) {
        if (poller == KQZ) StateChanged(state);
    };
    poller->onError = txNotifyEvent(this, &TMF::DoError);
    poller->onConnected = txNotifyEvent(this, &TMF::Connected);
    bUpdate->setVisible(!CFG->EnablePolling());
    AlignControls();
    Connect();
}

void TMF::Connect() {
    tKQZ* poller = KQZ;
    if (!poller) {
        ShowDevice(false);
        return;
    }
    // The answer is handed over only while this poller is the current one (Ask).
    identifying_ = poller->Ask([](tKQZ& p) { return p.Doinfo(); },
                               [this, poller](const QString& reply) { Identified(poller, reply); });
}

void TMF::Identified(tKQZ* poller, const QString& reply) {
    identifying_ = false;
    const bool connected = !reply.isEmpty();
    ShowDevice(connected);
    if (!connected) {
        // The device may come up later; its poller asks again on its own thread.
        poller->StartConnecting(CFG->EnablePolling());
    } else if (CFG->EnablePolling()) {
        poller->Start();
    } else {
        ReadStateOnce(poller);
    }
}

void TMF::ReadStateOnce(tKQZ* poller) {
    poller->Ask([](tKQZ& p) { return p.DoGet(); });
}

void TMF::ShowDevice(bool connected) {
    if (connected) {
        title_.setDevice(KQZ->Device()->GetInfo(), KQZ->Device()->mac());
    } else {
        title_.setText(QStringLiteral("Not connected"));
    }
    // The device the window now speaks for, in the log too.
    zorvOf(*this).Send("title", title_.full(), xNormal);
    AlignControls();
}

void TMF::Connected(QObject* Sender) {
    // Only the current poller speaks for the device; one being replaced may still report.
    auto* poller = qobject_cast<tKQZ*>(Sender);
    if (!poller || poller != KQZ || poller->kill()) return;
    ShowDevice(true);
    if (!poller->PollsWhenConnected()) ReadStateOnce(poller);
}

void TMF::StopPoller() {
    if (!kq::device::freeKQZ(kq::device::kEndBound))
        zorvOf(*this).error("StopPoller", QStringLiteral("the poller did not end"));
}

void TMF::StateChanged(const QString& aState) {
    lbs->SetxText(aState);
    AlignControls();
    UpdateButtons();
}

void TMF::DoError(QObject* Sender) {
    // The error of the poller that reported it: a poller being replaced may still report.
    auto* poller = qobject_cast<tKQZ*>(Sender);
    if (!poller) poller = KQZ;
    if (!poller) return;
    lbError->SetxText(poller->Error());
    lbError->show();
    AlignControls();
}

void TMF::UpdateButtons() {
    if (updating || !KQZ) return;
    updating = true;
    bool changed = false;
    {
        auto lock = KQZ->lockUnits();
        const TObjectList<tKQZUnit>& units = *KQZ->units();
        // A unit list of another length comes as new records without buttons; the old buttons
        // show units that are gone, so the whole set is built again.
        bool rebuilt = qsizetype(buttons.size()) != units.count();
        for (tKQZUnit* unit : units) rebuilt = rebuilt || !unit->UIObject;
        if (rebuilt && !buttons.empty()) {
            for (tKQZUnit* unit : units) unit->UIObject = nullptr;
            buttons.clear();
            changed = true;
        }
        for (tKQZUnit* unit : units) {
            if (!unit->UIObject) {
                buttons.emplace_back(new tSWB(*this));
                unit->UIObject = buttons.back().get();
                buttons.back()->idx = unit->idx();
                changed = true;
            }
            auto* button = static_cast<tSWB*>(unit->UIObject.data());
            button->SetSel(unit->PC());
            button->lbl->SetxText(QString::number(unit->idx()));
        }
    }
    StackPictures();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) (*it)->ImgResize();
    updating = false;
    if (changed) {
        FormResize();
        rsResize();
    }
}

void TMF::Label1Click() {
    if (!KQZ) return;
    KQZ->Ask([](tKQZ& p) { return p.DoGet(); },
             [this](const QString& reply) {
                 Label1->SetxText(reply);
                 UpdateButtons();
                 rsResize();
             });
}

void TMF::bUpdateClick() {
    if (KQZ) KQZ->Ask([](tKQZ& p) { return p.DoGet(); });
}

void TMF::bCFGClick() {
    if (onSettingsClick) onSettingsClick();
}

void TMF::rtopClick() {
    // Before the update button is made (the first 200 ms) there is no version window yet.
    if (AUI) AUI->showForm();
    if (onTitleClick) onTitleClick();
}

void TMF::btnScaleTBClick() {
    rTB->setVisible(rTB->isHidden());
    btnScaleTB->SetDown(!rTB->isHidden());
    rTB->raise();
}

void TMF::btnFlipClick() {
    SetRsRotation(rsRotation_ == 0 ? 90 : 0);
    FormResize();
}

void TMF::Button1Click() {
    SetRsRotation(rsRotation_ == 0 ? 90 : 0);
}

void TMF::tbHTracking() {
    rsMargins.setLeft(tbH->value() + 25);
    rsMargins.setRight(tbH->value() + 25);
    FormResize();
}

void TMF::tbYTracking() {
    rsMargins.setTop(tbY->value() + 70);
    rsMargins.setBottom(tbY->value() + 70);
    FormResize();
}
