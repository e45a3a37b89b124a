#pragma once

#include <QObject>

#include "app/windows/image_control.h"
#include "app/windows/toolbar_button.h"
#include "xlib/ui/controls/label.h"
#include "xlib/ui/controls/rectangle.h"

class TMF;
class tSWB;

// One switch button: the picture of one switching unit in the switch area, with the position
// buttons "1" and "2" laid over it and the unit number at its left. The pressed position follows
// the device only (SetSel); a click on either position button sends a toggle of the unit, on the
// poller's request thread. Until the device has answered, the unit is busy: its position
// buttons are faded and disabled under a busy cursor, and a second click on them does nothing.
// Owned by the main window; its picture lives in the switch area and goes with it.
class tSWB : public QObject {
    Q_OBJECT
    Q_PROPERTY(txlabel* lbl MEMBER lbl CONSTANT)
    Q_PROPERTY(int idx MEMBER idx)
    Q_PROPERTY(int Sel READ Sel WRITE SetSel)
    Q_PROPERTY(QObject* tbu MEMBER tbu)
    Q_PROPERTY(float dw MEMBER dw)
    Q_PROPERTY(float dh MEMBER dh)
    Q_PROPERTY(bool md MEMBER md)

public:
    // Builds the parts from the window's template picture and template position button.
    explicit tSWB(TMF& owner);
    ~tSWB() override;

    int Sel() const { return sel_; }
    // 1 presses "1", 2 presses "2", anything else releases both.
    void SetSel(int value);

    // Lays the position buttons over the picture's painted rectangle.
    void ImgResize();

    // A toggle of this unit is in flight: its own position buttons are disabled (a disabled
    // switch area disables them too, but does not make the unit busy).
    bool Busy() const { return !b1->isEnabledTo(Rb); }
    void SetBusy(bool busy);

    tImageControl* img;
    txRectangle* Rb;
    tToolbarButton* b1;
    tToolbarButton* b2;
    txlabel* lbl;
    int idx = 0;
    QObject* tbu = nullptr;
    float dw = 0;
    float dh = 0;
    bool md = false;

    // Position buttons this high or more get the bitmap above the caption.
    static constexpr int kBitmapOnTopHeight = 45;

private:
    void btnClick();
    tToolbarButton* MakePositionButton(const tToolbarButton& model, const QString& text);

    int sel_ = 0;
};
