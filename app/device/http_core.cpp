#include "app/device/http_core.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

#include "platform/http/execute.h"
#include "platform/http/http_server.h"
#include "xlib/core/file_replace.h"
#include "zorv/client/tlogtest.h"

using kq::device::EHttpCancelled;
using kq::device::EHttpFailure;

namespace {

// The reply body as text, decoded from the charset the reply names (UTF-8 when none or unknown).
QString decodeBody(const kq::http::Response& response) {
    const QString type = QString::fromStdString(response.header("Content-Type")).toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QString name = type.mid(at + 8).section(';', 0, 0).trimmed();
        name.remove('"');
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid()) return decoder.decode(QByteArray::fromStdString(response.body));
    }
    return QString::fromStdString(response.body);
}

std::string statusMessage(const kq::http::Response& response) {
    std::string text = "HTTP " + std::to_string(response.status);
    if (!response.reason.empty()) text += " " + response.reason;
    return text;
}

// One form field part: its bytes in the form's charset (UTF-8 without an encoder), each byte
// outside the unreserved characters written as %XX.
QString formEncode(const QString& text, QStringEncoder* encoder) {
    const QByteArray bytes = encoder ? QByteArray(encoder->encode(text)) : text.toUtf8();
    return QString::fromLatin1(bytes.toPercentEncoding());
}

}  // namespace

tHTTPCore::tHTTPCore(const QString& aServerName) : FServerName(aServerName) {}

tHTTPCore::~tHTTPCore() {
    setActive(false);
}

kq::http::Request tHTTPCore::NewHTTP() const {
    kq::http::Request client;
    // Zero would mean "no limit" to the client; a request that can hang holds up a UI thread
    // waiting for the poller's lock, so only positive time-outs are taken.
    client.timeouts.connect =
        clientConnectTimeout.count() > 0 ? clientConnectTimeout : kConnectTimeout;
    client.timeouts.total = clientTotalTimeout.count() > 0 ? clientTotalTimeout : kTotalTimeout;
    client.tls.caFile = clientCAFile.toStdString();
    client.maxBodyBytes = clientMaxReplyBytes > 0 ? clientMaxReplyBytes : kMaxReplyBytes;
    client.followRedirects = clientHandleRedirects;
    client.headerLines.push_back(std::string("User-Agent: ") + kUserAgent);
    client.headerLines.push_back("Connection: keep-alive");
    return client;
}

QStringList tHTTPCore::AddHeaders(const THttpRequest* request) const {
    QStringList lines = FCustomHeaders;
    if (!request) return lines;
    for (const QString& line : request->CustomHeaders) {
        if (!FCustomHeaders.contains(line, Qt::CaseInsensitive)) lines.append(line);
    }
    return lines;
}

kq::http::Request tHTTPCore::clientWithHeaders(const QStringList& customLines,
                                               const std::atomic<bool>* cancel) const {
    kq::http::Request client = NewHTTP();
    client.cancel = cancel;
    for (const QString& line : customLines) client.headerLines.push_back(line.toStdString());
    return client;
}

kq::http::Response tHTTPCore::run(const kq::http::Request& client, int* receivedStatus) const {
    kq::http::Result result = kq::http::execute(client);
    if (!result.ok()) {
        const kq::http::TransportFailure& f = result.failure;
        if (receivedStatus) *receivedStatus = static_cast<int>(f.status);
        if (f.kind == kq::http::TransportFailure::Kind::Cancelled) throw EHttpCancelled(f.message);
        if (f.kind == kq::http::TransportFailure::Kind::TooLarge) {
            throw kq::device::EHttpTooLarge(static_cast<int>(f.status),
                                            "the reply is larger than the " +
                                                std::to_string(client.maxBodyBytes) +
                                                " bytes allowed");
        }
        throw EHttpFailure(static_cast<int>(f.status),
                           std::string(kq::http::kindName(f.kind)) + ": " + f.message);
    }
    kq::http::Response& response = *result.response;
    if (receivedStatus) *receivedStatus = static_cast<int>(response.status);
    if (response.status < 200 || response.status > 299)
        throw EHttpFailure(static_cast<int>(response.status), statusMessage(response));
    return std::move(response);
}

void tHTTPCore::fireReply(THttpRequest& request) {
    if (OnRequestReply) OnRequestReply(request);
}

void tHTTPCore::RequestGet(THttpRequest& request) {
    kq::http::Request client = clientWithHeaders(AddHeaders(&request), request.Cancel);
    client.method = "GET";
    client.url = request.FullURL().toStdString();
    int status = 0;
    try {
        const kq::http::Response response = run(client, &status);
        request.setRString(decodeBody(response));
        request.setrCode(status);
    } catch (...) {
        request.setrCode(status);
        throw;
    }
    fireReply(request);
}

namespace {

void setJsonBody(kq::http::Request& client, const THttpRequest& request) {
    client.body = request.PostData().toStdString();
    client.headerLines.push_back("Content-Type: application/json; charset=utf-8");
}

}  // namespace

void tHTTPCore::RequestPost(THttpRequest& request) {
    kq::http::Request client = clientWithHeaders(AddHeaders(&request), request.Cancel);
    client.method = "POST";
    client.url = request.URL().toStdString();
    setJsonBody(client, request);
    const kq::http::Response response = run(client);
    request.setRString(decodeBody(response));
    request.setDT(TDateTime::now());
    fireReply(request);
}

void tHTTPCore::RequestPut(THttpRequest& request, const QString& token) {
    // Only the bearer line: neither the core's nor the request's lines go with a PUT.
    kq::http::Request client =
        clientWithHeaders({"Authorization: Bearer " + token}, request.Cancel);
    // The log shows the header list, never the token itself.
    kq::log::zorvOf(*this).Send("headers", std::vector<std::string>{"Authorization: Bearer ***"});
    client.method = "PUT";
    client.url = request.URL().toStdString();
    setJsonBody(client, request);
    const kq::http::Response response = run(client);
    request.setRString(decodeBody(response));
    fireReply(request);
}

void tHTTPCore::RequestPostQS(THttpRequest& request) {
    kq::http::Request client = clientWithHeaders(AddHeaders(&request), request.Cancel);
    client.method = "POST";
    client.url = request.URL().toStdString();
    QString type = request.ContentType.isEmpty()
                       ? QStringLiteral("application/x-www-form-urlencoded")
                       : request.ContentType;
    // The core's charset, when set and known, encodes the fields and is named in the content
    // type (unless the request's type names its own); otherwise the fields go as UTF-8.
    std::optional<QStringEncoder> encoder;
    if (!clientCharset.isEmpty()) {
        encoder.emplace(clientCharset.toLatin1().constData());
        if (!encoder->isValid()) {
            kq::log::zorvOf(*this).warn(
                "RequestPostQS", "unknown charset " + clientCharset + "; the fields go as UTF-8");
            encoder.reset();
        } else if (!type.contains(QStringLiteral("charset="), Qt::CaseInsensitive)) {
            type += QStringLiteral("; charset=") + clientCharset;
        }
    }
    // Fields are always encoded, as the client's forced parameter encoding does.
    QStringEncoder* fieldEncoder = encoder ? &*encoder : nullptr;
    QStringList fields;
    for (const QString& item : request.QueryItems) {
        const qsizetype eq = item.indexOf('=');
        fields.append(eq < 0 ? formEncode(item, fieldEncoder)
                             : formEncode(item.left(eq), fieldEncoder) + '=' +
                                   formEncode(item.mid(eq + 1), fieldEncoder));
    }
    client.body = fields.join('&').toStdString();
    client.headerLines.push_back("Content-Type: " + type.toStdString());
    const kq::http::Response response = run(client);
    request.setRString(decodeBody(response));
    fireReply(request);
}

bool tHTTPCore::getfile(const QString& aURL, const QString& afilename) {
    kq::http::Request client = clientWithHeaders(FCustomHeaders);
    client.method = "GET";
    client.url = aURL.toStdString();
    client.timeouts = kq::http::kDownloadTimeouts;  // downloads may take longer, but not stall
    client.maxBodyBytes = kMaxFileBytes;

    // The file is replaced only once the whole reply arrived; a failed transfer keeps the old.
    kq::core::TempFile file(QFile::encodeName(afilename).toStdString());
    if (!file.ok()) throw EHttpFailure(0, file.error());
    client.bodySink = [&file](std::string_view piece) { return file.write(piece); };
    try {
        run(client);  // on a throw the TempFile removes what arrived
    } catch (const EHttpFailure&) {
        // A refused write shows up as a failed transfer; the file's own reason says more.
        if (!file.error().empty()) throw EHttpFailure(0, file.error());
        throw;
    }
    if (!file.commit()) throw EHttpFailure(0, file.error());
    return true;
}

std::unique_ptr<THttpRequest> tHTTPCore::NR() const {
    return std::make_unique<THttpRequest>();
}
