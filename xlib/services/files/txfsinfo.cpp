/*
 * Keeps this process's record of file-service servers. Each txfsServerInfo guards its URI,
 * connection count, service labels, errors and IP with its own mutex. txFSInfo finds or makes one
 * entry per URI under a second mutex. The registry's AddConnection and AddError both go through
 * GetServer, so the first mention of a server creates its entry. Each entry is handed to the
 * information registry, which owns it; txFSInfo keeps only pointers, in order of first mention.
 */
#include "xlib/services/files/txfsinfo.h"

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "xlib/services/identity/txinfoman.h"

txfsServerInfo::txfsServerInfo() {
    setXClass("txFS");
}

std::string txfsServerInfo::Server() const {
    std::lock_guard lock(mutex_);
    return server_;
}

void txfsServerInfo::setServer(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        server_ = value;
    }
    // setName runs after the lock is released, so the base class's naming code is never called
    // while this entry's mutex is held.
    setName(value);
}

QStringList txfsServerInfo::Services() const {
    std::lock_guard lock(mutex_);
    return services_;
}

void txfsServerInfo::setServices(const QStringList& value) {
    std::lock_guard lock(mutex_);
    writtenServices_ = value;
}

int txfsServerInfo::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

QStringList txfsServerInfo::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

int txfsServerInfo::ErrorCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(errors_.size());
}

std::string txfsServerInfo::IP() const {
    std::lock_guard lock(mutex_);
    return ip_;
}

void txfsServerInfo::setIP(const std::string& value) {
    std::lock_guard lock(mutex_);
    ip_ = value;
}

void txfsServerInfo::AddConnection() {
    std::lock_guard lock(mutex_);
    ++connections_;
}

void txfsServerInfo::AddError(const std::string& aError) {
    std::lock_guard lock(mutex_);
    errors_.append(QString::fromStdString(aError));
}

void txfsServerInfo::AddService(const std::string& s) {
    std::lock_guard lock(mutex_);
    services_.append(QString::fromStdString(s));
}

txFSInfo::txFSInfo() = default;

txfsServerInfo& txFSInfo::GetServer(const std::string& aURI) {
    std::lock_guard lock(mutex_);
    for (txfsServerInfo* server : servers_) {
        if (kq::text::equalsNoCase(server->Server(), aURI)) return *server;
    }
    // Filled in before it is registered, so a reader of the registry never meets it empty.
    auto made = std::make_unique<txfsServerInfo>();
    made->setServer(aURI);
    txfsServerInfo& server = *made;
    // The reference was taken before the move; the object stays at the same heap address after the
    // information registry takes over the unique_ptr.
    xInfo().Add(std::move(made));
    servers_.push_back(&server);
    return server;
}

txfsServerInfo& txFSInfo::AddConnection(const std::string& aServer) {
    // Finding the entry and counting the connection take separate locks, so two callers may create
    // or share the entry but each increment is still counted.
    txfsServerInfo& server = GetServer(aServer);
    server.AddConnection();
    return server;
}

txfsServerInfo& txFSInfo::AddError(const std::string& aServer, const std::string& aError) {
    txfsServerInfo& server = GetServer(aServer);
    server.AddError(aError);
    return server;
}

std::vector<txfsServerInfo*> txFSInfo::Servers() const {
    std::lock_guard lock(mutex_);
    // A copy of the pointer list, so callers can walk it without the lock; the entries themselves
    // stay owned by the information registry.
    return servers_;
}

int txFSInfo::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(servers_.size());
}

txFSInfo& xfsInfo() {
    // Made on the first call; a function-local static is initialized once even when several
    // threads call at the same time.
    static kq::NoDestructor<txFSInfo> registry;
    return *registry;
}
