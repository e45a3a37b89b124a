#pragma once

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "xlib/ui/controls/kit_types.h"

class txix;

namespace kq::ui {

// The colours the version window takes from the update button's controller when it builds its
// inspectors.
struct AppUpdateFormLook {
    bool dark = false;
    ArgbValue background = 0;
    ArgbValue heading = 0;
    ArgbValue text = 0;
};

}  // namespace kq::ui

namespace kq::ui {

// A small loading animation: four squares that fill one after another, 31 frames at about 30
// frames a second, played once per start.
class tLoadingAnimation : public QWidget {
public:
    static constexpr int kFrames = 31;
    static constexpr int kFrameMs = 33;

    explicit tLoadingAnimation(QWidget* parent = nullptr);

    // Plays the frames once from the first; a start while playing begins again.
    void start();
    bool running() const { return timer_.isActive(); }
    int frame() const { return frame_; }
    // How many times it was started.
    int starts() const { return starts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();

    QTimer timer_;
    int frame_ = 0;
    int starts_ = 0;
};

}  // namespace kq::ui

// The version window "Version Information": the running build beside the one that ran before
// the last applied update, the self-update's settings and its live status, and a button that
// checks for a new build now.
//
// The first show makes the inspectors, binds them and gives the window the size of the version
// tables, centred on the main window, before the window appears: it never shows empty pages or
// jumps. The pages follow the window's size; the "AUto Update" page scrolls when its tables do
// not fit. While that tab is in front the status is read again every 4 seconds, changed values
// highlighted. Escape closes it. The colours come from the update-button controller. Made by
// txAppUpdateUI::showForm; UI thread only.
class TAppUpdateFormVCL : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStatusRefreshMs = 4000;

    // `look` is asked when the inspectors are made; the window is centred on `centreOn` when
    // given.
    explicit TAppUpdateFormVCL(std::function<kq::ui::AppUpdateFormLook()> look,
                               QWidget* centreOn = nullptr);
    ~TAppUpdateFormVCL() override;

    // Counts the shows in Tag; the first builds and binds the inspectors and sizes the window.
    void FormShow();
    void CreateUI();
    // Binds the inspectors, then starts SizeTimer (to size the window again later).
    void ShowTimerTimer();
    // Once: the window takes the size of the version tables.
    void SizeTimerTimer();
    // The status refresh runs only while the auto-update tab is in front.
    void pcChange();
    // Every 4 s while the auto-update tab is in front: the status read again.
    void auTimerTimer();
    // Asks the update thread for a check now.
    void bChecknowClick();

    QTabWidget* pc;
    QWidget* pVer;
    QScrollArea* sbVer;
    QWidget* sbVerContent;
    QWidget* pRN;
    QWidget* pCFG;
    QScrollArea* sbcfg;
    QWidget* sbcfgContent;
    kq::ui::tLoadingAnimation* skReload;
    QPushButton* bChecknow;
    QTimer* ShowTimer;
    QTimer* SizeTimer;
    QTimer* auTimer;
    // Made on the first show.
    txix* ThisVer = nullptr;
    txix* OldVer = nullptr;
    txix* cfg = nullptr;
    txix* info = nullptr;
    int Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Escape closes the window; one taken by an open edit in an inspector only ends that edit.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // info on top of the auto-update tab, cfg 30 below it, the animation in info's top right.
    void placeStatus();
    // False without an update engine (logged).
    bool bindInspectors();
    void styleVersionTable(txix& x, const kq::ui::AppUpdateFormLook& look);

    std::function<kq::ui::AppUpdateFormLook()> look_;
    QPointer<QWidget> centreOn_;
};
