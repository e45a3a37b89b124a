#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "app/device/http_failure.h"
#include "app/device/http_request.h"
#include "platform/http/deadlines.h"
#include "platform/http/http_fwd.h"
#include "platform/http/request.h"

class THttpIn;

// Runs HTTP requests, each on a fresh client, and (when switched on) an embedded server.
// Requests run on the calling thread; the core has no lock for its settings, so set them before
// requests run. Every request method raises EHttpFailure for a transport failure or a status
// outside 2xx and leaves RString as it was; a request whose Cancel flag was set raises
// EHttpCancelled.
class tHTTPCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ServerName READ ServerName)
    Q_PROPERTY(QStringList CustomHeaders READ CustomHeaders WRITE setCustomHeaders)
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(QString EndpointStub READ EndpointStub WRITE setEndpointStub)
    Q_PROPERTY(bool EnableSSL READ EnableSSL WRITE setEnableSSL)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(QString ServerIP READ ServerIP)
    Q_PROPERTY(bool EnableBasicLogging MEMBER FEnableBasicLogging)
    Q_PROPERTY(bool EnableCoreLogging MEMBER FEnableCoreLogging)

public:
    // The time-outs of every request: the longest a caller (and a UI thread waiting for the
    // device poller's lock) can be held up.
    static constexpr std::chrono::milliseconds kConnectTimeout = kq::http::kDeviceTimeouts.connect;
    static constexpr std::chrono::milliseconds kTotalTimeout = kq::http::kDeviceTimeouts.total;
    static constexpr const char* kUserAgent = "PostmanRuntime/7.26.5";
    // The longest reply body a text request takes; a longer one fails as EHttpFailure ("the
    // reply is larger than ... bytes allowed") as soon as it passes the bound, before it is all
    // read. Callers that know their peer lower it (the device poller).
    static constexpr std::size_t kMaxReplyBytes = 1024u * 1024u;
    // The longest file getfile takes.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

    using ThttpOnRequestReply = std::function<void(THttpRequest& request)>;
    using tHTTPOnRequest = std::function<void(THttpIn& request)>;

    explicit tHTTPCore(const QString& aServerName);
    ~tHTTPCore() override;  // stops the server

    QString ServerName() const { return FServerName; }
    QStringList CustomHeaders() const { return FCustomHeaders; }
    void setCustomHeaders(const QStringList& value) { FCustomHeaders = value; }

    // A new client: user agent, Connection keep-alive, the time-outs, TLS 1.2+ verified against
    // the system store (or clientCAFile), no proxy, redirects as clientHandleRedirects.
    kq::http::Request NewHTTP() const;
    // The custom header lines of one request: the core's lines, then each of the request's lines
    // that is not already one of the core's (whole lines compared, letter case ignored).
    QStringList AddHeaders(const THttpRequest* request) const;

    // GET of FullURL. Sets RString and rCode, then fires OnRequestReply. On failure rCode holds
    // the status of any reply received (0 when none) and EHttpFailure is raised.
    void RequestGet(THttpRequest& request);
    // POST of PostData (UTF-8 JSON) to URL; sets RString and DT, fires OnRequestReply.
    void RequestPost(THttpRequest& request);
    // PUT of PostData (UTF-8 JSON) to URL with the single custom line "Authorization: Bearer "
    // + token; logs the header list with the token masked. Sets RString, fires OnRequestReply.
    void RequestPut(THttpRequest& request, const QString& token);
    // POST of the query items as form fields (content type: the request's ContentType, else
    // "application/x-www-form-urlencoded", with clientCharset); sets RString, fires
    // OnRequestReply.
    void RequestPostQS(THttpRequest& request);
    // GET of aURL with the core's header lines only; the body goes to a temporary file beside
    // afilename that replaces it once the whole reply has arrived. True on success; a failure
    // raises EHttpFailure and leaves any old afilename as it was.
    bool getfile(const QString& aURL, const QString& afilename);
    // A new request for the caller to own.
    std::unique_ptr<THttpRequest> NR() const;

    ThttpOnRequestReply OnRequestReply;  // on the requesting thread, after each success

    bool clientHandleRedirects = false;
    // The charset of form posts (RequestPostQS): it encodes their fields and is named in their
    // content type. Empty, or unknown: UTF-8, not named. JSON bodies always go as UTF-8, and a
    // GET has no body to name one for.
    QString clientCharset;
    QString clientCAFile;  // trusted certificates instead of the system store (tests)
    // Zero or less takes the default: no request runs without a limit.
    std::chrono::milliseconds clientConnectTimeout = kConnectTimeout;
    std::chrono::milliseconds clientTotalTimeout = kTotalTimeout;
    // Zero takes kMaxReplyBytes: no request reads a reply without a limit.
    std::size_t clientMaxReplyBytes = kMaxReplyBytes;

    // ---- server side (no caller in the switch panel) ----
    int Port() const;  // after a start: the bound port (a 0 asks for any free one)
    void setPort(int value);
    QString EndpointStub() const { return FEndpointStub; }
    void setEndpointStub(const QString& value) { FEndpointStub = value; }
    bool EnableSSL() const { return FEnableSSL; }
    void setEnableSSL(bool value) { FEnableSSL = value; }
    bool Active() const;
    // Starts or stops listening; a failed start is logged and leaves Active false.
    void setActive(bool value);
    // Each binding as address "[" port "]", joined by ", "; empty while not listening.
    QString ServerIP() const;

    // Runs on a server thread for every GET and POST. setOnRequestInGet sets the same handler.
    tHTTPOnRequest OnRequestIn;
    void setOnRequestInGet(tHTTPOnRequest handler) { OnRequestIn = std::move(handler); }
    QString ServerHost = "127.0.0.1";  // the address to bind
    QString SSLCertFile;               // PEM files used when EnableSSL is set
    QString SSLKeyFile;
    std::size_t ServerMaxBodyBytes = 1024 * 1024;  // bigger request bodies get 413

private:
    // Runs one request on a fresh client; raises EHttpFailure unless a 2xx reply arrived.
    // `receivedStatus` gets the status of any reply that arrived.
    kq::http::Response run(const kq::http::Request& client, int* receivedStatus = nullptr) const;
    kq::http::Request clientWithHeaders(const QStringList& customLines,
                                        const std::atomic<bool>* cancel = nullptr) const;
    void fireReply(THttpRequest& request);
    void handleIn(const kq::http::ServerRequest& in, kq::http::ServerReply& out);

    QString FServerName;
    QStringList FCustomHeaders;
    QString FEndpointStub;
    bool FEnableSSL = false;
    bool FEnableBasicLogging = false;
    bool FEnableCoreLogging = false;
    mutable std::mutex serverMutex_;  // server_ and port_ (server threads read the port)
    std::unique_ptr<kq::http::HttpServer> server_;
    int port_ = 0;
};
