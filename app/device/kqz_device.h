#pragma once

#include <QString>

#include "xlib/settings/tao.h"

// The device's identity, filled from its "csinfo" reply; never saved.
class tKQZDevice : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString mac READ mac WRITE setmac)
    // Published here (the base keeps its own info public-only).
    Q_PROPERTY(QString info READ GetInfo WRITE setInfo)

public:
    tKQZDevice();

    QString mac() const { return mac_; }
    void setmac(const QString& value) { mac_ = value; }
    QString GetInfo() const override { return info_; }  // empty until filled
    // Hides the base's setter, so every road writes the one published value.
    void setInfo(const QString& value) { info_ = value; }

private:
    QString mac_;
    QString info_;
};
