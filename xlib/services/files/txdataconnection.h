#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "platform/http/result.h"
#include "platform/reflection/tdatetime.h"
#include "platform/rest/rest_client.h"
#include "xlib/core/txnotify_event.h"
#include "xlib/services/files/txdatastatus.h"

// An error handler of a data service: the status code, the error text and an object (none here).
using txDataEvent = std::function<void(int acode, const std::string& aMsg, QObject* aobject)>;

// The bearer token sent as "Authorization" and the value of the "wsg" field, one each for the
// process; both empty unless someone sets them. Safe from any thread.
std::string JWTtoken();
void setJWTtoken(const std::string& token);
std::string WsCurGuid();
void setWsCurGuid(const std::string& guid);

// One connection to a typed remote service: it owns the service client (`xdclient`) and puts a
// hook on every request (time-out, header fields) and on every response (state, error text).
// Setting the URI sends nothing: it marks the connection as connecting and tells the owning
// service, whose init makes the first real call. Belongs to the thread that made it; no locks.
class txDataConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool UseWS MEMBER UseWS)
    Q_PROPERTY(std::string URI READ URI WRITE SetURI)
    Q_PROPERTY(int timeout MEMBER timeout)
    Q_PROPERTY(std::string Error READ Error)
    Q_PROPERTY(bool ReInitAfterError MEMBER ReInitAfterError)
    Q_PROPERTY(TDateTime LastRecon MEMBER LastRecon)
    Q_PROPERTY(bool NoAutoInit MEMBER NoAutoInit)
    Q_PROPERTY(txDataStatus* Status READ Status)

public:
    // Stores the URI and runs Init (the URI is set again there, which sends nothing).
    explicit txDataConnection(const std::string& aURI = {});
    ~txDataConnection() override;

    // Switches UseWS on and sets the stored URI again, if there is one.
    void Init();
    // An empty value changes nothing. Otherwise: state Connecting, the client's service URI,
    // the owner's InternalConnected, then the value is stored.
    void SetURI(const std::string& value);
    const std::string& URI() const { return uri_; }
    // The text of the last failed response; empty after a successful one.
    const std::string& Error() const { return error_; }
    txDataStatus* Status() const { return status_.get(); }

    // Also installs the handler as the status object's onChange / InternalStatus.
    void setOnStatus(tXDStatusEvent handler);
    void SetInternalStatus(tXDStatusEvent handler);

    // The hooks the client runs for every request and every response.
    void XDRequest(kq::rest::OutgoingCall& request);
    void XDResponse(const kq::rest::OutgoingCall& request, const kq::http::Response& response);

    kq::rest::Client& xdclient() { return *client_; }

    bool UseWS = false;
    int timeout = 0;                // milliseconds, per phase; 0 leaves the client's own time-outs
    bool ReInitAfterError = false;  // carried; nothing acts on it
    TDateTime LastRecon;            // carried; nothing acts on it
    bool NoAutoInit = false;

    txNotifyEvent onConnected;  // never fired
    txDataEvent onError;
    tXDStatusEvent onStatus;
    tXDStatusEvent InternalStatus;
    std::function<void()> InternalConnected;  // the owning service's hooks
    txDataEvent InternalError;

private:
    std::unique_ptr<txDataStatus> status_;
    std::unique_ptr<kq::rest::Client> client_;
    std::string uri_;
    std::string error_;
};
