#pragma once

#include <QString>
#include <utility>

#include "xlib/core/synchronized.h"
#include "xlib/settings/tao.h"

// The switch settings: which device to poll and how often. Kept in the settings file
// CFG/(tKQZCFG).json beside the executable. The settings window edits it on the UI thread while
// the poller reads host and port, so every property goes through one lock.
class tKQZCFG : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE sethost)
    Q_PROPERTY(int port READ port WRITE setport)
    Q_PROPERTY(QString name READ name WRITE setname)
    Q_PROPERTY(bool EnablePolling READ EnablePolling WRITE setEnablePolling)
    Q_PROPERTY(int PollMS READ PollMS WRITE setPollMS)
    // A TCP port and a poll interval: editors refuse anything else.
    Q_CLASSINFO("port@min", "1")
    Q_CLASSINFO("port@max", "65535")
    Q_CLASSINFO("PollMS@min", "0")

public:
    // A device on this machine, so the program works against a local device out of the box.
    static constexpr const char* kDefaultHost = "127.0.0.1";
    static constexpr int kDefaultPort = 4747;
    static constexpr int kDefaultPollMS = 500;
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;

    tKQZCFG();

    // TAO::Load, then refuses a port outside 1..65535 and a host that names no host
    // (kq::device::checkDeviceHost): each is logged and keeps the value it had before reading
    // (the default on the first read). A bare IPv6 address is put in brackets.
    bool Load();
    // Takes the settings of `from` (host, port, name, polling), as the settings window's OK
    // does with the copy it edited.
    void assign(const tKQZCFG& from);

    QString host() const;
    void sethost(const QString& value);
    int port() const;
    void setport(int value);
    QString name() const;
    void setname(const QString& value);
    bool EnablePolling() const;
    void setEnablePolling(bool value);
    int PollMS() const;
    // A negative pause (a hand-edited file) would make the poller request without rest: it is
    // taken as the default, with a warning.
    void setPollMS(int value);

    // "http://" + host + ":" + port + "/", host and port read together.
    QString BaseURL() const;

private:
    // Every property under one lock (kq::core::Synchronized).
    struct Fields {
        QString host = kDefaultHost;
        int port = kDefaultPort;
        QString name;
        bool enablePolling = true;
        int pollMS = kDefaultPollMS;
    };

    kq::core::Synchronized<Fields> fields_;
};
