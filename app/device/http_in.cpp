/*
 * Wraps one request received by the embedded server for its handler. The constructor takes Command
 * from the method and gives it an empty THttpRequest. EndPoint matches the path against the stub.
 * The Send methods only fill the server's reply object, so a later call replaces the body and
 * content type of an earlier one.
 */
#include "app/device/http_in.h"

#include <nlohmann/json.hpp>

#include "platform/http/http_server.h"
#include "xlib/settings/xj.h"

THttpIn::THttpIn(const kq::http::ServerRequest& request, kq::http::ServerReply& reply,
                 const QString& stub)
    : Request(request),
      Reply(reply),
      Stub(stub),
      Command(QString::fromStdString(request.method)),
      Data(std::make_unique<THttpRequest>()) {}

THttpIn::~THttpIn() = default;

QString THttpIn::EndPoint() const {
    // Both sides are lower-cased, so case is ignored. With stub "Dev" and path "dev/State", the
    // prefix is "dev/" and the result is "state". A path of just "dev" gives empty.
    const QString uri = QString::fromStdString(Request.path).toLower();
    const QString prefix = Stub.toLower() + '/';
    return uri.startsWith(prefix) ? uri.mid(prefix.size()) : QString();
}

void THttpIn::SendJson(const nlohmann::json& json) {
    Reply.body = json.dump();
    Reply.contentType = "application/json; charset=utf-8";
}

void THttpIn::SendJson(QObject* object) {
    Reply.body = xj(object, true);
    Reply.contentType = "application/json; charset=utf-8";
}

void THttpIn::SendString(const QString& text) {
    Reply.body = text.toStdString();
    Reply.contentType = "text/plain; charset=utf-8";
}
