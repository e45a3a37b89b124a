/*
 * Implements the update-button controller. createButton builds a button from the stored hot and
 * text colours, wires its click and picks its state through IntUpdateNeeded from the engine that
 * xAppUpdate() returns. The state kept in tag_ drives btnClick: it asks for the update,
 * acknowledges a past one, or opens the version window. showForm makes that window once, holds it
 * by a guarded pointer and gives it a lambda that reads the controller's colours when the window
 * builds its inspectors. The colour setters store their value for a button made later and apply it
 * at once to an existing one.
 */
#include "xlib/ui/update/txappupdateui.h"

#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/update/app_update_form.h"
#include "zorv/client/tlogtest.h"

// Cleared by the destructor only while it still points at that controller.
txAppUpdateUI* AUI = nullptr;

namespace {

constexpr int kButtonRadius = 15;

QString buildCaption(txAppUpdateCFG& cfg) {
    return QStringLiteral("Build ") + QString::number(cfg.ThisVersion().Build());
}

}  // namespace

txAppUpdateUI::txAppUpdateUI() = default;

txAppUpdateUI::~txAppUpdateUI() {
    // form_ is guarded, so a window that is already destroyed reads as null and the delete does
    // nothing; the button is not deleted here.
    delete form_.data();
    // A different controller already stored in AUI is left in place.
    if (AUI == this) AUI = nullptr;
}

txButton* txAppUpdateUI::Btn() const {
    return btn_.data();
}

TAppUpdateFormVCL* txAppUpdateUI::Form() const {
    return form_.data();
}

txButton* txAppUpdateUI::createButton(QWidget* aParent) {
    auto* b = new txButton(aParent);
    // Only the radius: the border's corner set stays empty, so the corners stay square.
    b->xBorder()->SetRadius(kButtonRadius);
    b->Fill()->Normal()->SetKind(kq::ui::TBrushKind::None);
    b->Fill()->Hot()->SetKind(kq::ui::TBrushKind::Solid);
    b->Fill()->Hot()->SetColor(hotColor_);
    b->Fill()->Down()->SetColor(hotColor_);
    b->lbl->SetFontColor(textColor_);
    b->Stroke()->SetColor(0xFFFFFFFFu);
    b->Stroke()->SetKind(kq::ui::TBrushKind::None);
    // The normal fill starts active, so the button shows no fill until it is hovered.
    b->Fill()->SetActive(b->Fill()->Normal());
    b->SetText(QStringLiteral("Update Available"));
    b->SetAutoSize(true);
    connect(b, &txRectangle::clicked, this, &txAppUpdateUI::btnClick);
    // Must be set before IntUpdateNeeded, which returns at once while btn_ is null.
    btn_ = b;
    if (xAppUpdate()) {
        IntUpdateNeeded();
    } else {
        kq::log::zorvOf(*this).Send(std::string("xAppUpdate not assigned"), xNormal);
        b->hide();
    }
    return b;
}

void txAppUpdateUI::setState(const QString& caption, int tag) {
    btn_->SetText(caption);
    tag_ = tag;
    btn_->show();
    // Sizing comes after the new caption, so the width follows it, for example from "Update
    // Available" down to "Build 42".
    btn_->DoAutoSize();
}

void txAppUpdateUI::IntUpdateNeeded() {
    txAppUpdate* engine = xAppUpdate();
    // Nothing changes when there is no button or no engine.
    if (!btn_ || !engine) return;
    // NeedsUpdate is tested first, so a pending update wins over a past one.
    if (engine->NeedsUpdate()) {
        setState(QStringLiteral("Update Available"), kUpdateAvailable);
    } else if (engine->cfg()->WasUpdated()) {
        setState(QStringLiteral("I got updated!"), kWasUpdated);
    } else {
        // The plain look: the caption alone, on the background colour.
        btn_->Fill()->Normal()->SetKind(kq::ui::TBrushKind::None);
        btn_->Fill()->Normal()->SetColor(BGColor);
        btn_->lbl->SetFontColor(textColor_);
        btn_->Stroke()->SetKind(kq::ui::TBrushKind::None);
        setState(buildCaption(*engine->cfg()), kPlain);
    }
}

void txAppUpdateUI::btnClick() {
    kq::log::zorvOf(*this).Send(std::string("btn click"), xNormal);
    txAppUpdate* engine = xAppUpdate();
    switch (tag_) {
        case kUpdateAvailable:
            if (!engine) return;
            engine->setcancelled(false);
            UpdateRequested = true;
            // The restarted program comes up in view.
            engine->cfg()->setTempParam("noHide=1");
            // Sent only after the cancel flag, UpdateRequested and the temporary parameter are
            // set.
            engine->RequestUpdate();
            break;
        case kWasUpdated:
            if (!engine) return;
            // Cleared and saved so that later starts pick the plain state instead of state 2.
            engine->cfg()->setWasUpdated(false);
            engine->cfg()->Save();  // a failure is logged by Save
            btn_->SetText(buildCaption(*engine->cfg()));
            tag_ = kPlain;
            break;
        case kPlain:
            showForm();
            break;
        default:
            break;
    }
}

void txAppUpdateUI::showForm() {
    // Null both on first use and after the window was destroyed, so a deleted window is made
    // again.
    if (!form_) {
        // Asked when the window builds its inspectors; this object frees the window first.
        auto look = [this] {
            return kq::ui::AppUpdateFormLook{DarkMode(), BGColor, HeadingColor, TextColor()};
        };
        form_ = new TAppUpdateFormVCL(look, btn_ ? btn_->window() : nullptr);
    }
    // Raising and activating also bring an already open window to the front.
    form_->show();
    form_->raise();
    form_->activateWindow();
}

void txAppUpdateUI::SetDarkMode(bool value) {
    darkMode_ = value;
    // The text and hot colours go through their setters so an existing button updates; BGColor and
    // HeadingColor are only stored and are read by the plain state and the next inspectors.
    if (value) {
        BGColor = 0x00222222u;
        SetTextColor(0xFFFFFFFFu);
        HeadingColor = 0xFFFFA500u;
        setHotColor(0x00121212u);
    } else {
        BGColor = 0xFFFFFFFFu;
        SetTextColor(0xFF000000u);
        HeadingColor = 0xFF4682B4u;
        setHotColor(0xFF87CEEBu);
    }
}

void txAppUpdateUI::setHotColor(kq::ui::ArgbValue value) {
    hotColor_ = value;
    if (btn_) btn_->Fill()->Hot()->SetColor(value);
}

void txAppUpdateUI::SetTextColor(kq::ui::ArgbValue value) {
    textColor_ = value;
    if (btn_) btn_->lbl->SetFontColor(value);
}

// The text is ignored.
bool txAppUpdateUI::Ask(const QString&) {
    return false;
}
