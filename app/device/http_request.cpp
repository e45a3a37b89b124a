/*
 * Holds query items and reply text for one exchange. Query items are name=value strings;
 * QueryString joins them with "&" and stores the result, and MakeQS falls back to that stored text
 * when no items are left. The reply is parsed into JSON only when asked, and each view is cached
 * until setRString replaces the reply.
 */
#include "app/device/http_request.h"

#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/text/no_destructor.h"
#include "zorv/client/tlogtest.h"

// Each view is parsed separately. An unset optional means not parsed yet, and a null value means
// parsed but not of that kind.
struct THttpRequest::JsonViews {
    std::optional<nlohmann::json> object;
    std::optional<nlohmann::json> array;
};

namespace {

// A static null value that GetaRJO can return by reference.
const nlohmann::json& nullJson() {
    static const kq::NoDestructor<nlohmann::json> empty;  // a null value
    return *empty;
}

// The reply parsed, or null when it is not JSON.
nlohmann::json parseReply(const QString& text) {
    // With exceptions off, invalid text yields a discarded value instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

}  // namespace

THttpRequest::THttpRequest() = default;
THttpRequest::~THttpRequest() = default;

QString THttpRequest::QueryString() const {
    QString text;
    for (qsizetype i = 0; i < QueryItems.size(); ++i) {
        const QString& item = QueryItems[i];
        if (i > 0) text += '&';
        // An item without "=" has neither name nor value, so it becomes "=".
        const qsizetype eq = item.indexOf('=');
        if (eq >= 0)
            text += item.left(eq) + '=' + item.mid(eq + 1);
        else
            text += '=';
    }
    FQueryString = text;
    return text;
}

void THttpRequest::setQSstring(const QString& value) {
    // One item per line, with empty lines skipped. "a=1\r\nb=2" gives "a=1" and "b=2".
    QueryItems = value.split('\n', Qt::SkipEmptyParts);
    for (QString& item : QueryItems) {
        if (item.endsWith('\r')) item.chop(1);
    }
}

QString THttpRequest::FullURL() const {
    const QString qs = QueryString();
    return qs.isEmpty() ? FURL : FURL + '?' + qs;
}

void THttpRequest::setRString(const QString& value) {
    FRString = value;
    json_.reset();  // the cached views belong to the old reply
}

void THttpRequest::Add(const QString& aname, const QString& avalue, bool URLEncode) {
    // The name is never encoded; "a b" becomes "a%20b".
    const QString value = URLEncode ? QString::fromLatin1(QUrl::toPercentEncoding(avalue)) : avalue;
    QueryItems.append(aname + '=' + value);
}

void THttpRequest::Add(const QString& aname, bool aBoolean) {
    QueryItems.append(aname + '=' + (aBoolean ? "true" : "false"));
}

void THttpRequest::Add(const QString& aname, int anInteger) {
    QueryItems.append(aname + '=' + QString::number(anInteger));
}

QString THttpRequest::MakeQS() {
    kq::log::zorvOf(*this).Send("MakeQS", QueryItems.join('\n'), xNormal);
    // With no items, the text stored by the last QueryString read is returned.
    if (QueryItems.isEmpty()) return FQueryString;
    return QueryString();
}

void THttpRequest::setSaveFile(const QString& value) {
    FSaveFile = value;
    FEnableSave = !value.isEmpty();
}

const nlohmann::json& THttpRequest::GetRJO() const {
    if (!json_) json_ = std::make_unique<JsonViews>();
    if (!json_->object) {
        nlohmann::json parsed = parseReply(FRString);
        // Valid JSON of the other kind is cached as null, so it is not parsed again.
        json_->object = parsed.is_object() ? std::move(parsed) : nlohmann::json();
    }
    return *json_->object;
}

const nlohmann::json& THttpRequest::GetRJA() const {
    if (!json_) json_ = std::make_unique<JsonViews>();
    if (!json_->array) {
        nlohmann::json parsed = parseReply(FRString);
        json_->array = parsed.is_array() ? std::move(parsed) : nlohmann::json();
    }
    return *json_->array;
}

const nlohmann::json& THttpRequest::GetaRJO() const {
    const nlohmann::json& array = GetRJA();
    // A null value counts as empty, so a reply that is not an array also ends here.
    if (array.empty() || !array.front().is_object()) return nullJson();
    return array.front();
}
