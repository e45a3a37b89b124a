#pragma once

#include <QStringList>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "xlib/services/identity/txinfo.h"

// One file-service server as the clients of this process met it: its URI, how many clients
// connected to it, the service labels they added and every error text they recorded. Made and
// registered through txFSInfo::GetServer; the information registry (xInfo) owns it. Locked: the
// update thread and the UI thread record in it at the same time.
class txfsServerInfo : public txInfo {
    Q_OBJECT
    Q_PROPERTY(std::string Server READ Server WRITE setServer)
    Q_PROPERTY(QStringList Services READ Services WRITE setServices)
    Q_PROPERTY(int Connections READ Connections)
    Q_PROPERTY(QStringList Errors READ Errors)
    Q_PROPERTY(int ErrorCount READ ErrorCount)
    Q_PROPERTY(std::string IP READ IP WRITE setIP)

public:
    txfsServerInfo();

    std::string Server() const;
    void setServer(const std::string& value);  // also the entry's name
    QStringList Services() const;
    // Only stores a value that Services never answers.
    void setServices(const QStringList& value);
    int Connections() const;
    QStringList Errors() const;
    int ErrorCount() const;
    std::string IP() const;
    void setIP(const std::string& value);

    void AddConnection();
    void AddError(const std::string& aError);
    void AddService(const std::string& s);

    QObject* UIObject = nullptr;  // for a user interface to attach; not owned

private:
    mutable std::mutex mutex_;  // the members below
    std::string server_;
    QStringList services_;
    QStringList writtenServices_;
    int connections_ = 0;
    QStringList errors_;
    std::string ip_;
};

// The file-service servers of the process, in order of first mention. Locked.
class txFSInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count)

public:
    txFSInfo();

    // The server whose URI equals `aURI` (letter case ignored), made, registered and appended
    // when there is none yet.
    txfsServerInfo& GetServer(const std::string& aURI);
    txfsServerInfo& AddConnection(const std::string& aServer);
    txfsServerInfo& AddError(const std::string& aServer, const std::string& aError);

    std::vector<txfsServerInfo*> Servers() const;
    int count() const;

    QObject* UIObject = nullptr;

private:
    mutable std::mutex mutex_;
    std::vector<txfsServerInfo*> servers_;  // owned by the information registry
};

// The process's registry of file-service servers, made on first use by any client. Its entries
// live in the information registry (xInfo), so stopInfoRegistry belongs after the last client.
txFSInfo& xfsInfo();
