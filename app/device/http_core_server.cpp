// The server side of the HTTP core: an embedded server that hands GET and POST requests to
// OnRequestIn. Nothing in the switch panel switches it on.
#include <QUrl>

#include "app/device/http_core.h"
#include "app/device/http_in.h"
#include "platform/http/http_server.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace {

// Bodies are logged by size and a short head only: they may be large or hold secrets.
constexpr qsizetype kLoggedBodyChars = 200;

// Cuts at kLoggedBodyChars characters of the decoded text but reports the raw body's size in
// bytes, so a 500-byte body gives its first 200 characters, then "... (500 bytes)".
QString headOf(const std::string& body) {
    const QString text = QString::fromStdString(body);
    if (text.size() <= kLoggedBodyChars) return text;
    return text.left(kLoggedBodyChars) + "... (" + QString::number(body.size()) + " bytes)";
}

// "+" becomes a space before percent-decoding, so an encoded plus survives: "a+b%2B" gives "a b+".
QString urlDecode(const std::string& text) {
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

// Splits on "&" before decoding, so "%26" stays inside its item; "k=v" stays one item. Empty text
// gives no items rather than one empty item.
QStringList decodedItems(const std::string& text) {
    QStringList items;
    if (text.empty()) return items;
    for (const QString& item : QString::fromStdString(text).split('&'))
        items.append(urlDecode(item.toStdString()));
    return items;
}

}  // namespace

// Under serverMutex_, because server threads read the port while setActive may write it.
int tHTTPCore::Port() const {
    std::lock_guard lock(serverMutex_);
    return port_;
}

void tHTTPCore::setPort(int value) {
    std::lock_guard lock(serverMutex_);
    port_ = value;
}

bool tHTTPCore::Active() const {
    std::lock_guard lock(serverMutex_);
    return server_ && server_->running();
}

// Stopping keeps server_, so a later start reuses it with its first options: ServerHost, the SSL
// files and ServerMaxBodyBytes are not read again once server_ exists.
void tHTTPCore::setActive(bool value) {
    std::unique_lock lock(serverMutex_);
    if (!value) {
        if (!server_) return;
        kq::http::HttpServer* server = server_.get();
        lock.unlock();  // stop waits for running handlers, which may read the port
        server->stop();
        return;
    }
    // Starting while already running does nothing.
    if (server_ && server_->running()) return;
    if (!server_) {
        kq::http::ServerOptions options;
        options.host = ServerHost.toStdString();
        options.maxBodyBytes = ServerMaxBodyBytes;
        options.keepAlive = false;
        if (FEnableSSL) {
            options.certFile = SSLCertFile.toStdString();
            options.keyFile = SSLKeyFile.toStdString();
        }
        server_ = std::make_unique<kq::http::HttpServer>(options);
        server_->setHandler([this](const kq::http::ServerRequest& in, kq::http::ServerReply& out) {
            handleIn(in, out);
        });
    }
    // A port_ of 0 asks for any free port; after success port_ holds the port actually bound.
    if (!server_->start(port_)) {
        const std::string why = server_->errorText();
        // Unlocked before logging, since the core's getters take serverMutex_ again and a
        // std::mutex is not recursive.
        lock.unlock();
        zorvOf(*this).error("httpserver", why);
        return;
    }
    port_ = server_->port();
    lock.unlock();
    zorvOf(*this).Send("httpserver active", *this, xNormal);
}

QString tHTTPCore::ServerIP() const {
    std::lock_guard lock(serverMutex_);
    if (!server_ || !server_->running()) return {};
    return ServerHost + '[' + QString::number(server_->port()) + ']';
}

// Logs the request, wraps `in` and `out` in a THttpIn, fills its query and form data, then hands
// it to OnRequestIn. A std::exception anywhere becomes an empty 500 reply.
void tHTTPCore::handleIn(const kq::http::ServerRequest& in, kq::http::ServerReply& out) {
    tlogtest& log = zorvOf(*this);
    try {
        const std::string contentType = in.header("Content-Type");
        const std::string contentLength = in.header("Content-Length");
        log.Send("Request IN", in.remoteAddress, xNormal);
        log.Send("URL", in.target, xNormal);
        log.Send("ContentType", contentType, xNormal);
        log.Send("QueryParams", in.query, xNormal);
        // Logs the size of the body received, not the header's value; the header only decides
        // HasContentLength.
        log.Send("ContentLength", static_cast<long long>(in.body.size()), xNormal);
        log.Send("HasContentLength", !contentLength.empty(), xNormal);
        log.Send("Command", in.method, xNormal);

        THttpIn request(in, out, FEndpointStub);
        request.QueryParams = decodedItems(in.query);
        if (in.method == "POST") {
            log.Send("PostDataSize", static_cast<long long>(in.body.size()), xNormal);
            log.Send("PostData", headOf(in.body), xNormal);
            // Only a form-urlencoded body is decoded, both whole and as items; any other type is
            // kept as raw text.
            if (QString::fromStdString(contentType)
                    .startsWith("application/x-www-form-urlencoded", Qt::CaseInsensitive)) {
                request.Data->setRString(urlDecode(in.body));
                request.Data->Params = decodedItems(in.body);
            } else {
                request.Data->setRString(QString::fromStdString(in.body));
            }
        } else if (in.method != "GET") {
            // Other methods never reach OnRequestIn.
            out.status = 405;
            out.body = "GET and POST only";
            return;
        }
        // Without a handler, the reply keeps whatever `out` already holds.
        if (OnRequestIn) OnRequestIn(request);
    } catch (const std::exception& e) {
        log.error(std::string("Exception in HTTPGET ") + e.what());
        out.status = 500;
        // Cleared so that no partly written body goes out with the 500.
        out.body.clear();
    }
}
