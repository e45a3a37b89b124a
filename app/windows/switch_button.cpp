#include "app/windows/switch_button.h"

#include <QPointer>

#include "app/device/kqz.h"
#include "app/device/kqz_globals.h"
#include "app/windows/main_window.h"
#include "zorv/client/tlogtest.h"

namespace {
constexpr kq::ui::ArgbValue kLabelColor = 0xFFF0F3F6u;  // light, on the dark unit picture
}  // namespace

tSWB::tSWB(TMF& owner) {
    const tImageControl& model = *owner.img;
    img = new tImageControl(owner.rs);
    img->SetBitmap(model.Bitmap());
    img->SetKeepAspect(true);
    img->resize(model.size());
    // Its own resize does not lay the buttons out: the window calls ImgResize when it is done.

    Rb = new txRectangle(img);
    Rb->SetEnableHot(false);  // a holder: no hot look of its own
    Rb->Fill()->SetKind(kq::ui::TBrushKind::None);
    Rb->Stroke()->SetKind(kq::ui::TBrushKind::None);

    b1 = MakePositionButton(*owner.b1, QStringLiteral("1"));
    b2 = MakePositionButton(*owner.b2, QStringLiteral("2"));

    lbl = new txlabel(img);
    lbl->xFont()->SetSize(22);
    lbl->SetBold(true);
    lbl->SetFontColor(kLabelColor);
    lbl->setvAlign(kq::ui::xtLeading);
    lbl->setAttribute(Qt::WA_TransparentForMouseEvents);

    img->show();
}

tSWB::~tSWB() {
    delete img;
}

tToolbarButton* tSWB::MakePositionButton(const tToolbarButton& model, const QString& text) {
    auto* b = new tToolbarButton(Rb);
    b->SetBitmap(model.Bitmap());
    b->SetBitmapSize(model.BitmapSize());
    b->SetBitmapPosition(tToolbarButton::bpTop);
    // The first template's font serves both buttons.
    b->SetFontColor(model.FontColor());
    b->SetFontSize(model.FontSize());
    b->SetBold(model.Bold());
    b->Stroke()->SetKind(kq::ui::TBrushKind::None);
    b->Fill()->Normal()->SetColor(0xFFFFA500u);
    b->Fill()->Normal()->SetKind(kq::ui::TBrushKind::None);
    b->Fill()->Hot()->SetColor(0xFFADFF2Fu);
    b->Fill()->Down()->SetColor(model.Fill()->Down()->color());
    b->SetDownFontColor(0xFF000000u);
    b->xBorder()->SetCorners(kq::ui::AllCorners);
    b->xBorder()->SetRadius(6);
    b->SetText(text);
    connect(b, &txRectangle::clicked, this, &tSWB::btnClick);
    return b;
}

void tSWB::SetSel(int value) {
    sel_ = value;
    kq::log::zorvOf(*this).Send("Sel", value, xNormal);
    b1->SetDown(value == 1);
    b2->SetDown(value == 2);
    // The fill of the normal look stays off whatever the position.
    b1->Fill()->Normal()->SetKind(kq::ui::TBrushKind::None);
    b2->Fill()->Normal()->SetKind(kq::ui::TBrushKind::None);
}

void tSWB::btnClick() {
    // A second click while the first is in flight does nothing (the buttons are disabled, so
    // this guards only a click that was already queued).
    if (Busy() || !KQZ) return;
    const QString unit = QString::number(idx);
    // The pressed look changes only with the next state the device reports.
    const bool asked = KQZ->Ask([unit](tKQZ& p) { return p.Toggle(unit); },
                                [button = QPointer<tSWB>(this)](const QString&) {
                                    if (button) button->SetBusy(false);
                                });
    if (asked) SetBusy(true);
}

void tSWB::SetBusy(bool busy) {
    // A disabled position button paints itself faded.
    for (tToolbarButton* b : {b1, b2}) b->setEnabled(!busy);
    if (busy) {
        img->setCursor(Qt::BusyCursor);
    } else {
        img->unsetCursor();
    }
}

void tSWB::ImgResize() {
    const QRectF P = img->PaintRect();
    dw = float(P.width());
    dh = float(P.height());
    const double h = 0.6 * P.height();
    const double w = 0.25 * P.width();
    const double x = P.x() + (P.width() - w) / 1.4;
    const double y = P.y() + (P.height() - h) / 2;
    Rb->setGeometry(qRound(x), qRound(y), qRound(w), qRound(h));

    // Left-aligned in Rb, below a top margin of 3.
    const int bw = qRound(w / 2);
    const int bh = std::max(0, Rb->height() - 3);
    b1->setGeometry(0, 3, bw, bh);
    b2->setGeometry(bw, 3, bw, bh);
    const bool onTop = b1->height() >= kBitmapOnTopHeight;
    for (tToolbarButton* b : {b1, b2}) {
        b->SetBitmapSize(float(b->height()) / 2);
        b->SetFontSize(float(b->height()) / (onTop ? 3 : 2));
        b->SetBitmapPosition(onTop ? tToolbarButton::bpTop : tToolbarButton::bpLeft);
    }

    lbl->move(qRound(P.x()) + 4, qRound(P.y()));
    lbl->resize(lbl->sizeHint().width(), qRound(P.height()));
}
