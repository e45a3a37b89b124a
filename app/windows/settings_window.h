#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/windows/toolbar_button.h"
#include "xlib/ui/controls/rectangle.h"

class txix;
class TMF;
class tKQZCFG;
namespace kq::ui {
class txNode;
}

// The settings window "Settings": the switch settings (host, port, polling on or off, the
// polling interval) in a property inspector over a button bar with OK and Cancel.
//
// The inspector edits a copy of CFG, taken afresh at every opening: nothing typed here reaches
// the running panel before OK. OK saves the copy to the settings file, then makes it CFG,
// closes the window and restarts the main window's device connection. Cancel, Escape and
// closing the window drop the copy: CFG, the file and the connection stay as they were.
// A value that does not convert, a port outside 1..65535, a negative polling interval or a host
// that names no host (kq::device::checkDeviceHost; a bare IPv6 address is put in brackets) is
// refused in the inspector, and OK writes nothing while a refusal is shown. When OK writes
// nothing, because of a refusal or because the file could not be saved, the window stays open
// and its note line says why ("Not saved: CFG/(tKQZCFG).json is read-only").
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
    // The settings the inspector edits: a copy of CFG until OK.
    tKQZCFG* Edited() const { return edited_.get(); }

    // Controls. `ix` is null until the first show.
    QScrollArea* sb;
    QWidget* sbContent;  // what the scroll box scrolls: the inspector above the button bar
    txRectangle* Rectangle1;
    tToolbarButton* bOK;
    tToolbarButton* bCancel;
    // In the button bar, left of OK: why OK did not close the window (a refused value, a failed
    // save).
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
    // Shows `text` in the note line, or clears it when empty.
    void showNote(const QString& text);
    // The note after a failed save, from Save's reason.
    QString SaveFailure(const std::string& error) const;
    // The copy takes CFG's values; the inspector shows them, without an earlier refusal.
    void takeSettings();
    // The columns fitted to the names and values shown, the same at every opening.
    void fitColumns();

    QVBoxLayout* contentLayout_;
    std::unique_ptr<tKQZCFG> edited_;
};

// The program's settings window; made and freed by the start-up, beside the main window.
extern TCFGForm* CFGForm;

namespace kq::windows {

// Makes CFGForm and lets the main window's settings button open it.
void createSettingsWindow(TMF& mainWindow);
// Frees CFGForm; call before CFG goes.
void freeSettingsWindow();

}  // namespace kq::windows
