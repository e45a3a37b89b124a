#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "app/device/http_request.h"
#include "platform/http/http_fwd.h"

// One request the embedded server received, as its handler sees it. Lives for the length of the
// handler call, on the server thread that runs it.
class THttpIn {
public:
    THttpIn(const kq::http::ServerRequest& request, kq::http::ServerReply& reply,
            const QString& stub);
    ~THttpIn();

    THttpIn(const THttpIn&) = delete;
    THttpIn& operator=(const THttpIn&) = delete;

    // The lower-cased path after the lower-cased stub + "/", or empty when it does not start so.
    QString EndPoint() const;
    // Replies with `json` as "application/json", UTF-8.
    void SendJson(const nlohmann::json& json);
    // Replies with the object's published properties as JSON (no class-type member).
    void SendJson(QObject* object);
    // Replies with `text`, UTF-8.
    void SendString(const QString& text);

    const kq::http::ServerRequest& Request;
    kq::http::ServerReply& Reply;
    QString Stub;
    QString Command;                     // the method: "GET", "POST"
    QStringList QueryParams;             // URL-decoded query items, split at "&"
    std::unique_ptr<THttpRequest> Data;  // RString: the body (a form: decoded); Params: its items
};
