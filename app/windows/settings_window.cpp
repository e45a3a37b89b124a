#include "app/windows/settings_window.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QShowEvent>

#include "app/device/device_host.h"
#include "app/device/kqz_cfg.h"
#include "app/device/kqz_globals.h"
#include "app/windows/main_window.h"
#include "xlib/core/file_replace.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/inspector/ix_types.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogtest.h"

TCFGForm* CFGForm = nullptr;

namespace {

constexpr QSize kClientSize(640, 480);
constexpr int kBarHeight = 40;
constexpr QSize kButtonSize(100, 24);
constexpr int kInspectorMargin = 12;
// Until its automatic height takes over, the inspector is made this high.
constexpr int kInspectorStartHeight = 8000;
constexpr int kMinNodeHeight = 75;
// The refusal note: from the bar's left edge to 12 before OK, in a dark red that reads on white.
constexpr QRect kRefusalNote(12, 8, 416 - 12 - 12, 24);
constexpr QRgb kRefusalColor = 0xFFB00020u;

// A caption button of the button bar: a light face with a thin frame, darker under the pointer.
tToolbarButton* BarButton(QWidget* parent, const QString& text, QPoint at) {
    auto* b = new tToolbarButton(parent);
    b->setGeometry(QRect(at, kButtonSize));
    b->SetText(text);
    b->SetFontSize(13);
    b->Fill()->SetKind(kq::ui::TBrushKind::Solid);
    b->Fill()->SetColor(0xFFF2F4F7u);
    b->Fill()->Hot()->SetColor(0xFFE3E8EEu);
    b->Fill()->Down()->SetColor(0xFFCCD6E2u);
    b->Stroke()->SetKind(kq::ui::TBrushKind::Solid);
    b->Stroke()->SetColor(0xFFA9A9A9u);
    b->Stroke()->SetThickness(1);
    b->xBorder()->SetCorners(kq::ui::AllCorners);
    b->xBorder()->SetRadius(4);
    return b;
}

}  // namespace

TCFGForm::TCFGForm(QWidget* parent) : QWidget(parent), edited_(std::make_unique<tKQZCFG>()) {
    setWindowTitle(QStringLiteral("Settings"));
    resize(kClientSize);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    // The scroll box fills the window; what it scrolls is the inspector above the button bar,
    // the bar kept at the bottom while everything fits.
    sb = new QScrollArea(this);
    sb->setFrameShape(QFrame::NoFrame);
    sb->setWidgetResizable(true);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sb->setGeometry(rect());
    sbContent = new QWidget;
    sbContent->setAutoFillBackground(true);
    sbContent->setPalette(p);
    contentLayout_ = new QVBoxLayout(sbContent);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    contentLayout_->addStretch(1);

    Rectangle1 = new txRectangle(sbContent);
    Rectangle1->SetEnableHot(false);
    Rectangle1->setFixedHeight(kBarHeight);
    Rectangle1->Fill()->SetKind(kq::ui::TBrushKind::None);
    // A thin line along the top edge only.
    Rectangle1->Stroke()->SetKind(kq::ui::TBrushKind::Solid);
    Rectangle1->Stroke()->SetColor(0xFF000000u);
    Rectangle1->Stroke()->SetThickness(0.2f);
    Rectangle1->xBorder()->SetSides(kq::ui::TSide::Top);
    contentLayout_->addWidget(Rectangle1);

    bOK = BarButton(Rectangle1, QStringLiteral("OK"), QPoint(416, 8));
    connect(bOK, &txRectangle::clicked, this, &TCFGForm::bOKClick);
    bCancel = BarButton(Rectangle1, QStringLiteral("Cancel"), QPoint(532, 8));
    connect(bCancel, &txRectangle::clicked, this, &TCFGForm::bCancelClick);
    // Tab reaches the buttons; the scroll box itself takes no focus.
    for (tToolbarButton* b : {bOK, bCancel}) b->setFocusPolicy(Qt::StrongFocus);
    sb->setFocusPolicy(Qt::NoFocus);

    lbRefused = new QLabel(Rectangle1);
    lbRefused->setGeometry(kRefusalNote);
    lbRefused->setObjectName(QStringLiteral("lbRefused"));
    QPalette note = lbRefused->palette();
    note.setColor(QPalette::WindowText, QColor::fromRgba(kRefusalColor));
    lbRefused->setPalette(note);
    lbRefused->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbRefused->hide();

    sb->setWidget(sbContent);
}

TCFGForm::~TCFGForm() {
    if (CFGForm == this) CFGForm = nullptr;
}

void TCFGForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sb->setGeometry(rect());
}

void TCFGForm::keyPressEvent(QKeyEvent* event) {
    // An open edit takes the first Escape (it is dropped); one reaching the window is Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCFGForm::showSettings() {
    show();
    raise();
    activateWindow();
}

void TCFGForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TCFGForm::FormShow() {
    ++Tag;
    takeSettings();
    if (Tag == 1) {
        init();
    } else if (ix) {
        // Back for the keyboard where it started: the inspector, a row current.
        if (!ix->currentItem() && ix->topLevelItemCount() > 0) {
            ix->setCurrentItem(ix->topLevelItem(0));
        }
        ix->setFocus(Qt::OtherFocusReason);
    }
    fitColumns();
}

void TCFGForm::fitColumns() {
    if (!ix) return;
    // A pass that ran while the window was hidden had nothing painted to fit and left the names
    // at the minimum width. Every opening fits the texts as they stand, and keeps them measured
    // so that a pass coming before the first paint (the layout's resize asks for one) keeps
    // the same columns.
    ix->measureShown();
    ix->doColAutoWidth(-1);
    ix->measureShown();
}

void TCFGForm::takeSettings() {
    if (CFG) edited_->assign(*CFG);
    showNote(QString());
    // Shows the copy's values; the refusals of edits dropped earlier go with their nodes.
    if (ix) ix->reload();
}

void TCFGForm::init() {
    if (!CFG) {
        kq::log::zorvOf(*this).error("init", QStringLiteral("no device settings"));
        return;
    }
    ix = CreateIX(edited_.get());
    // The host goes into the device's URL as it is: it must be a host and nothing more.
    ix->onCheckValue = [](kq::ui::txNode* node, QString& text) {
        if (node->text(0) != QLatin1String("host")) return QString();
        const kq::device::DeviceHost checked = kq::device::checkDeviceHost(text);
        if (checked.problem.isEmpty()) text = checked.host;
        return checked.problem;
    };
    // From the keyboard: the inspector first, its first row current, then OK and Cancel.
    QWidget::setTabOrder(ix, bOK);
    QWidget::setTabOrder(bOK, bCancel);
    if (ix->topLevelItemCount() > 0) ix->setCurrentItem(ix->topLevelItem(0));
    // Made during the show: shown now (not by the layout later), so that it can take the focus.
    ix->show();
    ix->setFocus(Qt::OtherFocusReason);
    // A refusal edited away takes its note with it.
    ix->onFinishEditing = [this](txix*) {
        if (lbRefused->isVisible() && !HasRefusedValue()) showNote(QString());
    };
}

txix* TCFGForm::CreateIX(QObject* aobject) {
    using namespace kq::ui::ix;
    auto* x = new txix(sbContent);
    // Aligned to the top of the scroll box, 12 from every side.
    auto* place = new QVBoxLayout;
    place->setContentsMargins(kInspectorMargin, kInspectorMargin, kInspectorMargin,
                              kInspectorMargin);
    place->addWidget(x);
    contentLayout_->insertLayout(0, place);

    // Editable values, names and values without header texts, the value column taking the
    // spare width, the height following the rows.
    x->SetIXType(ixEdit);
    x->SetColTextLeft(QString());
    x->SetColTextRight(QString());
    x->SetExpanders(true);
    x->setHeaderSize(1);
    x->FullWidthCol = QStringLiteral("colright");
    x->EnableColAutoWidth = true;
    x->SetEnableAutoHeight(true);

    // The edit preset, then white nodes with dark green selection and light grey lines.
    x->APplyDefaultStyle();
    x->setBGColor(0xFFFFFFFFu);
    x->SelTextColor = 0xFFFFFFFFu;
    x->TextColor = 0xFF000000u;
    x->SelNodeColor = 0xFF006400u;
    x->ExtendedNodeColor = 0xFFFFFFFFu;
    x->SetLineStyle(lsBottom);
    x->SetLineColor(0xFFD3D3D3u);
    x->SetFontSize(12);

    // The page scrolls through the scroll box, never through the inspector.
    x->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    x->verticalScrollBar()->setEnabled(false);
    x->setSelectionArea(tsaFromLevel);
    x->DisableWheel = true;

    // Rows as high as their text, at least 75.
    x->SetFixedHeight(0);
    x->setMinNodeHeight(kMinNodeHeight);
    x->ExtendedListNode = true;
    x->AllowGenericRename = false;
    x->ShowListObjects = false;
    x->DisableTestSizing = true;

    // The class group and the display name are not for the user.
    x->ap(QStringLiteral("AOG"));
    x->ap(QStringLiteral("name"));

    x->resize(width() - 2 * kInspectorMargin, kInspectorStartHeight);
    x->setaObject(aobject);
    return x;
}

kq::ui::txNode* TCFGForm::RefusedNode() const {
    if (!ix) return nullptr;
    for (kq::ui::txNode* node : ix->allNodes()) {
        if (!node->data().refusedReason.isEmpty()) return node;
    }
    return nullptr;
}

QString TCFGForm::RefusalText() const {
    const kq::ui::txNode* node = RefusedNode();
    if (!node) return QString();
    const auto& d = node->data();
    return QStringLiteral("%1: \"%2\" is %3").arg(node->text(0), d.refusedText, d.refusedReason);
}

void TCFGForm::showNote(const QString& full) {
    if (full.isEmpty()) {
        lbRefused->clear();
        lbRefused->setToolTip(QString());
        lbRefused->hide();
        return;
    }
    lbRefused->setToolTip(full);
    lbRefused->setText(
        lbRefused->fontMetrics().elidedText(full, Qt::ElideRight, lbRefused->width()));
    lbRefused->show();
}

bool TCFGForm::HasRefusedValue() const {
    return RefusedNode() != nullptr;
}

QString TCFGForm::SaveFailure(const std::string& error) const {
    const QString file = edited_->getfn();
    const QString shown = QDir(kq::settings::executableFolder()).relativeFilePath(file);
    if (kq::core::isWriteProtected(QFile::encodeName(file).toStdString()))
        return QStringLiteral("%1 is read-only").arg(shown);
    // Save says "<what> <full path>: <why>"; the note names the file as the user knows it, and
    // why.
    const QString text = QString::fromStdString(error);
    const QString at = file + QStringLiteral(": ");
    const qsizetype why = text.indexOf(at);
    if (why < 0) return text;
    return shown + QStringLiteral(": ") + text.mid(why + at.size());
}

void TCFGForm::bOKClick() {
    // An edit still open is taken first, as leaving the inspector takes it.
    if (ix) ix->StopEditing(true);
    if (HasRefusedValue()) {
        // The refusal stays in view; nothing is saved or restarted until it is edited away.
        kq::log::zorvOf(*this).warn("OK", QStringLiteral("a value was refused; nothing saved"));
        showNote(QStringLiteral("Not saved. %1").arg(RefusalText()));
        return;
    }
    // Saved first: settings that did not reach the file are not used either, so the panel and
    // the next start agree. Save logs the failure.
    std::string error;
    if (!edited_->Save(error)) {
        showNote(QStringLiteral("Not saved: %1").arg(SaveFailure(error)));
        return;
    }
    showNote(QString());
    if (CFG) CFG->assign(*edited_);
    close();
    if (MF) MF->start();
}

void TCFGForm::bCancelClick() {
    // The copy is dropped: CFG, the file and the connection stay as they are.
    if (ix) ix->StopEditing(false);
    showNote(QString());
    close();
}

namespace kq::windows {

void createSettingsWindow(TMF& mainWindow) {
    if (!CFGForm) CFGForm = new TCFGForm;
    mainWindow.onSettingsClick = [] {
        if (CFGForm) CFGForm->showSettings();
    };
}

void freeSettingsWindow() {
    delete CFGForm;
    CFGForm = nullptr;
}

}  // namespace kq::windows
