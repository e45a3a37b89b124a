#pragma once

#include <QObject>
#include <QString>

// A small published object, as a class of the switch panel would dump it into a record.
class tLogBenchSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString host MEMBER host_)
    Q_PROPERTY(int port MEMBER port_)
    Q_PROPERTY(bool online MEMBER online_)
    Q_PROPERTY(double pollMs MEMBER pollMs_)
    Q_PROPERTY(QString caption MEMBER caption_)

public:
    QString host_ = "192.168.10.40";
    int port_ = 80;
    bool online_ = true;
    double pollMs_ = 1000;
    QString caption_ = "Switch panel, port 3";
};
