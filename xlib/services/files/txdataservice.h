#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/http/url_credentials.h"
#include "xlib/core/txnotify_event.h"
#include "xlib/services/files/txdataconnection.h"
#include "xlib/services/files/txdatastatus.h"

// Base of every client of a typed remote service (the file-service client and, through it, the
// icon store). It owns one connection, keeps the service URI and its parts, and fires onReady
// after a successful init and onerror for every failed response.
//
// Constructors never connect. Setting URI does: the subclass's init runs to its end before the
// setter returns, on the calling thread, and onReady follows exactly when init left `error`
// empty (a subclass whose init hands its work to another thread fires it later: readyLater).
// Create<T>(uri) constructs and then sets the URI, so init is the subclass's own:
//     auto fs = txDataService::Create<txFS>("");   // unconnected
//     fs->onReady = ...; fs->onerror = ...;
//     fs->SetURI("https://files.example.net:90/api");
// Belongs to the thread that made it; no locks.
class txDataService : public QObject {
    Q_OBJECT
    Q_PROPERTY(txDataConnection* Connection READ Connection)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout)
    Q_PROPERTY(bool noAutoInit MEMBER noAutoInit)
    Q_PROPERTY(txDataStatus* Status READ Status)
    Q_PROPERTY(std::string URIQuery READ URIQuery)
    Q_PROPERTY(int URIPort READ URIPort)
    Q_PROPERTY(std::string URIHost READ URIHost)
    Q_PROPERTY(std::string URIpath READ URIpath)
    Q_PROPERTY(bool uriSSL READ uriSSL)
    Q_PROPERTY(std::string URI READ URI WRITE SetURI)
    Q_PROPERTY(std::string error READ error WRITE SetError)

public:
    txDataService();
    ~txDataService() override;

    // A T (a txDataService) with `aURI` set when it is not empty.
    template <class T>
    static std::unique_ptr<T> Create(const std::string& aURI) {
        static_assert(std::is_base_of_v<txDataService, T>, "Create makes data services");
        auto service = std::make_unique<T>();
        if (!aURI.empty()) service->SetURI(aURI);
        return service;
    }
    // The same with noAutoInit set first: the URI is set without init or onReady.
    template <class T>
    static std::unique_ptr<T> createNoInit(const std::string& aURI) {
        static_assert(std::is_base_of_v<txDataService, T>, "createNoInit makes data services");
        auto service = std::make_unique<T>();
        service->noAutoInit = true;
        if (!aURI.empty()) service->SetURI(aURI);
        return service;
    }

    txDataConnection* Connection() const { return connection_.get(); }
    txDataStatus* Status() const { return status_; }
    int timeout() const { return timeout_; }
    // Also the connection's time-out (milliseconds per phase of every request).
    void setTimeout(int value);
    // Also installs the handler as the status object's onChange.
    void setOnStatus(tXDStatusEvent handler);

    const std::string& URI() const { return uri_; }
    // The URI as logs and windows show it: its user and password as "***".
    std::string shownUri() const { return kq::http::maskUriCredentials(uri_); }
    const std::string& URIQuery() const { return uriQuery_; }
    int URIPort() const { return uriPort_; }
    const std::string& URIHost() const { return uriHost_; }
    const std::string& URIpath() const { return uriPath_; }
    bool uriSSL() const { return uriSSL_; }
    const std::string& error() const { return error_; }

    virtual void SetError(const std::string& value);
    // Receives status changes from the connection; records the status object.
    virtual void InternalStatus(txDataStatus* aStatus);
    // CheckURI, ParseURI, store, then hand the URI to the connection (which runs init).
    virtual void SetURI(const std::string& value);
    // The subclass's initialisation once a URI is set; nothing here.
    virtual void init();
    // A chance to complete the URI before it is parsed; nothing here.
    virtual void CheckURI(std::string& aURI);

    bool noAutoInit = false;  // when set, a new URI runs neither init nor onReady
    txNotifyEvent onReady;    // Sender: this service
    txDataEvent onerror;
    tXDStatusEvent onStatus;

protected:
    // Called by init when the connection's outcome is known only later (its work went to
    // another thread): onReady does not follow this init; the subclass calls fireReady once the
    // work is done and left `error` empty.
    void readyLater() { readyLater_ = true; }
    void fireReady() {
        if (onReady) onReady(this);
    }
    // The connection's hooks.
    void InternalConnected();
    void InternalError(int acode, const std::string& aMsg, QObject* aobject);

private:
    // Splits the URI into host, port, path and query; a URI that cannot be split is logged
    // ("parseURI") and still used.
    void ParseURI(const std::string& aURI);

    std::unique_ptr<txDataConnection> connection_;
    txDataStatus* status_ = nullptr;  // the connection's
    int timeout_ = 0;
    std::string uri_;
    std::string uriQuery_;
    int uriPort_ = 0;
    std::string uriHost_;
    std::string uriPath_;
    bool uriSSL_ = false;
    std::string error_;
    bool readyLater_ = false;
};
