#pragma once

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMargins>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/windows/image_control.h"
#include "app/windows/switch_button.h"
#include "app/windows/title_text.h"
#include "app/windows/toolbar_button.h"
#include "xlib/ui/controls/label.h"
#include "xlib/ui/controls/rectangle.h"

// The main window "KQ3 Switch": a title bar with the device's identity, the settings and
// reload buttons and the update button, the switch area with one switch button per unit of the
// device, a status bar with the raw state reply, an error line, and a small layout panel. It
// creates, wires and restarts the device poller KQZ. Everything here runs on the UI thread; the
// poller's events arrive as hand-overs.
//
//     MF = new TMF;   // after the device settings (CFG) and the hand-over service exist
//     MF->show();     // 200 ms after the first show: the update button (AUI), then start
//     ...             // on quit, before the hand-over service closes:
//     MF->StopPoller();
class txButton;
class tKQZ;

class TMF : public QWidget {
    Q_OBJECT

public:
    explicit TMF(QWidget* parent = nullptr);
    ~TMF() override;  // stops the poller first

    // (Re)connects, without waiting for anything: retires the previous poller (its requests in
    // flight are abandoned), removes the switch buttons, creates a new poller from CFG and asks
    // the device's identity (Connect). The settings window's OK calls it too.
    void start();
    // Asks "csinfo" on the poller's request thread. When the answer is handed over, the title
    // shows info + " (" + mac + ")" and the poller polls (or the state is read once when polling
    // is off); or the title shows "Not connected" and the poller asks again in the background
    // until the device answers (Connected).
    void Connect();
    // The identity asked by the last start has not been handed over yet.
    bool Identifying() const { return identifying_; }
    // Stops and frees the poller (bounded); the window's end calls it.
    void StopPoller();

    // The poller's events.
    void StateChanged(const QString& aState);
    void DoError(QObject* Sender);
    // The device answered a background "csinfo" at last: the title shows it, and when the
    // poller does not poll (polling off) the state is read once here.
    void Connected(QObject* Sender);
    // Brings the switch buttons in line with the poller's unit list.
    void UpdateButtons();

    // Layout of the window and of the switch area.
    void FormResize();
    void rsResize();

    // User actions.
    void Label1Click();  // click on the status text: read the state now
    void bUpdateClick();
    void bCFGClick();
    void rtopClick();
    void btnScaleTBClick();
    void btnFlipClick();
    void Button1Click();
    void tbHTracking();
    void tbYTracking();
    void showtimerTimer();
    // Makes the update-button controller AUI and its button at the right of the title bar.
    void createUpdateButton();

    // Set by the windows built on top of this one: the settings window (bCFG), and a listener
    // of clicks on the title bar (which open the version window once AUI exists). Unset, those
    // clicks only do what the window itself does.
    std::function<void()> onSettingsClick;
    std::function<void()> onTitleClick;

    // Rotation of the switch area in degrees (0 or 90).
    double rsRotation() const { return rsRotation_; }
    void SetRsRotation(double angle);
    // Outer margins of the switch area (left, top, right, bottom) and its padding.
    QMargins rsMargins{25, 70, 25, 70};
    static constexpr int kRsPadding = 4;

    // Controls.
    txRectangle* rtop;
    txlabel* lbTitle;
    tToolbarButton* bCFG;
    tToolbarButton* bUpdate;
    txRectangle* rs;        // its size is its own, unturned size
    QGraphicsView* rsView;  // shows rs, turned by rsRotation; placed over its outline
    QGraphicsProxyWidget* rsProxy;
    tImageControl* img;  // template picture, hidden
    txRectangle* Rectangle1;
    tToolbarButton* b1;  // template position buttons
    tToolbarButton* b2;
    txRectangle* sb;
    txlabel* lbs;
    tToolbarButton* btnScaleTB;
    txlabel* lbError;
    txRectangle* rTB;
    QSlider* tbH;
    QSlider* tbY;
    tToolbarButton* btnFlip;
    tToolbarButton* btnScale;
    tToolbarButton* btnFit;
    txlabel* lh;
    QWidget* Panel1;
    tToolbarButton* Button1;
    tToolbarButton* Button2;
    txlabel* Label1;
    QTimer* showtimer;
    // The update button, made 200 ms after the first show.
    txButton* updateButton = nullptr;

    // One switch button per unit, in creation order.
    std::vector<std::unique_ptr<tSWB>> buttons;
    bool updating = false;
    // Counts the shows.
    int Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildTitleBar();
    void BuildSwitchArea();
    void BuildStatusBar();
    void BuildLayoutPanel();
    void AlignControls();
    void StackPictures();
    void RemoveButtons();
    // The title: the poller's device, or "Not connected".
    void ShowDevice(bool connected);
    // The identity's answer (empty: none) for `poller`, handed over from its request thread.
    void Identified(tKQZ* poller, const QString& reply);
    // Reads the state on the poller's request thread (polling off).
    void ReadStateOnce(tKQZ* poller);

    kq::windows::TitleText title_;  // what lbTitle shows, fitted left of the buttons
    double rsRotation_ = 0;
    bool identifying_ = false;
};

// The program's main window; created and freed by the start-up.
extern TMF* MF;
