#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/reflection/tdatetime.h"
#include "xlib/settings/tao.h"

// One HTTP request and its reply. Created per exchange by its user and used on one thread.
class THttpRequest : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QString QueryString READ QueryString)
    Q_PROPERTY(QString QSstring READ QSstring WRITE setQSstring)
    Q_PROPERTY(QString FullURL READ FullURL)
    Q_PROPERTY(QString PostData READ PostData WRITE setPostData)
    Q_PROPERTY(QString RString READ RString WRITE setRString)
    Q_PROPERTY(int rCode READ rCode WRITE setrCode)
    Q_PROPERTY(TDateTime DT READ DT WRITE setDT)
    Q_PROPERTY(bool HasResponse READ HasResponse)

public:
    THttpRequest();
    ~THttpRequest() override;

    QString URL() const { return FURL; }
    void setURL(const QString& value) { FURL = value; }
    // The items joined with "&", each as name "=" value (name: the text before the first "=",
    // value: the text after it); rebuilt and stored on every read.
    QString QueryString() const;
    QString QSstring() const { return QueryItems.join('\n'); }
    void setQSstring(const QString& value);
    // URL, then "?" and QueryString when that is not empty.
    QString FullURL() const;
    QString PostData() const { return FPostData; }
    void setPostData(const QString& value) { FPostData = value; }
    QString RString() const { return FRString; }
    void setRString(const QString& value);
    int rCode() const { return FrCode; }
    void setrCode(int value) { FrCode = value; }
    TDateTime DT() const { return FDT; }
    void setDT(TDateTime value) { FDT = value; }
    bool HasResponse() const { return !FRString.isEmpty(); }

    // Appends name "=" value; the value is percent-encoded first when URLEncode is set.
    void Add(const QString& aname, const QString& avalue, bool URLEncode = false);
    void Add(const QString& aname, const char* avalue, bool URLEncode = false) {
        Add(aname, QString::fromUtf8(avalue), URLEncode);
    }
    void Add(const QString& aname, bool aBoolean);  // "true" / "false"
    void Add(const QString& aname, int anInteger);  // decimal
    // Rebuilds the stored query string from the items and answers it; with no items the stored
    // text stays as it was.
    QString MakeQS();

    // The reply as JSON, parsed on first use and kept until RString changes. A reply that is not
    // JSON of the kind asked for (or not JSON at all) gives a null value (is_null()), never an
    // exception; so does GetaRJO for an empty array or a first element that is not an object.
    const nlohmann::json& GetRJO() const;   // an object
    const nlohmann::json& GetRJA() const;   // an array
    const nlohmann::json& GetaRJO() const;  // the array's first element, an object

    QString SaveFile() const { return FSaveFile; }
    void setSaveFile(const QString& value);
    bool EnableSave() const { return FEnableSave; }

    QStringList QueryItems;     // name "=" value, one per item, in order
    QStringList CustomHeaders;  // "Name: value" lines sent with this request only
    QString ContentType;        // of a form POST (RequestPostQS)
    QStringList Params;         // form or query items of a request the server received
    QString charset;            // stored only
    QString Path;               // stored only
    QString CustomURL;          // stored only
    // When set, the exchange is abandoned soon after the flag becomes true (EHttpCancelled);
    // the owner keeps the flag alive while the request runs.
    const std::atomic<bool>* Cancel = nullptr;

private:
    struct JsonViews;

    QString FURL;
    QString FPostData;
    QString FRString;
    int FrCode = 0;
    TDateTime FDT;
    QString FSaveFile;
    bool FEnableSave = false;
    mutable QString FQueryString;
    mutable std::unique_ptr<JsonViews> json_;
};
