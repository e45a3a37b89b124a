#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "app/windows/toolbar_button.h"
#include "xlib/ui/controls/rectangle.h"

class txix;
class TMF;
namespace kq::ui {
class txNode;
}

// The settings window "Settings": the switch settings CFG (host, port, polling on or off, the
// polling interval) in a property inspector over a button bar with OK and Cancel.
//
// The inspector writes every accepted value into CFG at once; CFG is shared with the rest of the
// program, so a host or port edited here reaches the poller's next request. OK saves the settings
// file, closes the window and restarts the main window's device connection; Cancel reads the
// file back into CFG and closes the window. Closing it otherwise keeps the edits in memory,
// unsaved. A value that does not convert (or a port outside 1..65535) is refused in the
// inspector: CFG keeps its value, and OK writes nothing while a refusal is shown; the bar then
// says why the window stayed open.
//
// The keyboard: the inspector has the focus when the window opens (Up and Down pick a row,
// Enter, F2 or typing edit its value); Tab goes on to OK and Cancel, which Space or Enter
// press; Escape drops an open edit, and a second Escape acts as Cancel. UI thread only.
//
//     CFGForm = new TCFGForm;      // after CFG, beside the main window MF
//     MF->onSettingsClick = [] { CFGForm->showSettings(); };
class TCFGForm : public QWidget {
    Q_OBJECT

public:
    explicit TCFGForm(QWidget* parent = nullptr);
    ~TCFGForm() override;

    // Brings the window up (and to the front when it is open already), without waiting.
    void showSettings();

    // The first show builds the inspector (init); later shows keep it.
    void FormShow();
    void init();
    // Creates the inspector inside the scroll box, set up for the settings, bound to `aobject`.
    txix* CreateIX(QObject* aobject);

    void bOKClick();
    void bCancelClick();

    // Whether a node of the inspector shows a refused value.
    bool HasRefusedValue() const;
    // The refusal the window shows, as "port: "70000" is outside 1..65535"; empty when none.
    QString RefusalText() const;

    // Controls. `ix` is null until the first show.
    QScrollArea* sb;
    QWidget* sbContent;  // what the scroll box scrolls: the inspector above the button bar
    txRectangle* Rectangle1;
    tToolbarButton* bOK;
    tToolbarButton* bCancel;
    // In the button bar, left of OK: why OK did not close the window.
    QLabel* lbRefused;
    txix* ix = nullptr;
    // Counts the shows.
    int Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The first node of the inspector that shows a refused value; null when none does.
    kq::ui::txNode* RefusedNode() const;
    // Shows (or clears) the reason OK was refused.
    void showRefusal(const QString& text);
    // The columns fitted to the names and values shown, the same at every opening.
    void fitColumns();

    QVBoxLayout* contentLayout_;
};

// The program's settings window; made and freed by the start-up, beside the main window.
extern TCFGForm* CFGForm;

namespace kq::windows {

// Makes CFGForm and lets the main window's settings button open it.
void createSettingsWindow(TMF& mainWindow);
// Frees CFGForm; call before CFG goes.
void freeSettingsWindow();

}  // namespace kq::windows
