#pragma once

#include <QObject>
#include <QPointer>

// One switching unit of the device.
class tKQZUnit : public QObject {
    Q_OBJECT
    Q_PROPERTY(int idx READ idx WRITE setidx)
    Q_PROPERTY(int PC READ PC WRITE setPC)

public:
    tKQZUnit() = default;

    int idx() const { return idx_; }  // 1-based, the unit's place in the state reply
    void setidx(int value) { idx_ = value; }
    int PC() const { return pc_; }  // selected computer 1 or 2; 0 before the first reply
    void setPC(int value) { pc_ = value; }

    // The unit's switch button on the main window, set by the window; not owned. Guarded like
    // the unit list itself.
    QPointer<QObject> UIObject;

private:
    int idx_ = 0;
    int pc_ = 0;
};
