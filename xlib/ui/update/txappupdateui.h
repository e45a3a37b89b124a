#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "xlib/ui/controls/kit_types.h"

class txButton;
class TAppUpdateFormVCL;
class QWidget;

// The user's side of the self-update: the update button in the main window's title bar and the
// version window behind it.
//
// The button shows one of three states, chosen once when it is made (IntUpdateNeeded):
//     1  "Update Available"  the update thread found a newer build
//     2  "I got updated!"    the update settings say WasUpdated
//     3  "Build N"           neither; N is the running build's build number
// A click asks for the update (1), acknowledges it (2: WasUpdated is cleared in the settings
// file and the button goes to state 3) or opens the version window (3). Without an update
// thread (xAppUpdate) the button stays hidden. UI thread only.
//
//     AUI = new txAppUpdateUI;
//     AUI->SetTextColor(0xFF000000u);
//     AUI->createButton(titleBar);   // owned by titleBar from then on
class txAppUpdateUI : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("xlib/ui/controls/button.h")
    Q_MOC_INCLUDE("xlib/ui/update/app_update_form.h")
    Q_PROPERTY(txButton* Btn READ Btn)
    Q_PROPERTY(TAppUpdateFormVCL* Form READ Form)
    Q_PROPERTY(bool UpdateRequested MEMBER UpdateRequested)
    Q_PROPERTY(bool DarkMode READ DarkMode WRITE SetDarkMode)
    Q_PROPERTY(quint32 BGColor MEMBER BGColor)
    Q_PROPERTY(quint32 hotcolor READ hotcolor WRITE setHotColor)
    Q_PROPERTY(quint32 TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(quint32 HeadingColor MEMBER HeadingColor)

public:
    // The button's states (its Tag).
    enum State { kNone = 0, kUpdateAvailable = 1, kWasUpdated = 2, kPlain = 3 };

    txAppUpdateUI();
    ~txAppUpdateUI() override;  // frees the version window; the button belongs to its parent

    // Makes the update button in `aParent` (its owner), rounded by radius 15 on square
    // corners, no fill until hovered or pressed (then hotcolor), and sets its state. Without an
    // update thread the button is hidden and that is logged.
    txButton* createButton(QWidget* aParent);
    // Sets the button's caption and state from the update thread and its settings.
    void IntUpdateNeeded();
    // The button's click, by state.
    void btnClick();
    // Makes the version window on first use and shows it without waiting.
    void showForm();

    txButton* Btn() const;
    TAppUpdateFormVCL* Form() const;
    // The button's state, kept as the button's tag.
    int Tag() const { return tag_; }

    bool DarkMode() const { return darkMode_; }
    // Stores the flag and switches to the dark or the light colour preset.
    void SetDarkMode(bool value);
    kq::ui::ArgbValue hotcolor() const { return hotColor_; }
    // The hover and pressed fill; applied at once to an existing button.
    void setHotColor(kq::ui::ArgbValue value);
    kq::ui::ArgbValue TextColor() const { return textColor_; }
    // The caption colour, also the inspectors' text colour; applied at once to the button.
    void SetTextColor(kq::ui::ArgbValue value);
    // There is no question to ask; always false.
    bool Ask(const QString& text);

    bool UpdateRequested = false;
    kq::ui::ArgbValue BGColor = 0;
    kq::ui::ArgbValue HeadingColor = 0;

private:
    void setState(const QString& caption, int tag);

    QPointer<txButton> btn_;
    QPointer<TAppUpdateFormVCL> form_;
    int tag_ = kNone;
    bool darkMode_ = false;
    kq::ui::ArgbValue hotColor_ = 0;
    kq::ui::ArgbValue textColor_ = 0;
};

// The program's update-button controller; made by the main window after its first show.
extern txAppUpdateUI* AUI;
