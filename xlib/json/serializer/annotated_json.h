#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xlib/json/serializer/json_document.h"

// Annotated JSON: side information about the values of a JSON document. An annotation belongs to
// one field (a member name) and has a kind and a text; inside an object it is the member
// "$" + field + "-" + kind (for the field price and the kind dtype: "$price-dtype") holding the
// text as a scalar. The processor tAJO reads such members out of a document and applies them
// (a member's value through a named converter, a member moved to a position), keeps one TAJInfo
// per registered document with its annotations, writes them back, turns an array of objects into
// an object keyed by a name field and prints a value as readable text.
//
// The kinds: "dtype" names a converter, "order" is a member's 0-based target position, "hl" a
// highlight level (1 to 3 have operations of their own). A field must not hold "-": the first
// "-" ends it.
//
// No locks: the processor, its registered values and the converter registry are used from one
// thread at a time.

namespace kq::json {
// A malformed escape met by TAJInfo::JSONUnescape: "Invalid escape at position N" (1-based, in
// UTF-16 code units as the text's characters are counted elsewhere in the library).
class EAJOEscapeError : public std::runtime_error {
public:
    explicit EAJOEscapeError(const std::string& message) : std::runtime_error(message) {}
};
}  // namespace kq::json

// Options of TAJInfo::jvString.
class TAJStringOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool RemoveEsc MEMBER RemoveEsc)
    Q_PROPERTY(bool RemoveQuotes MEMBER RemoveQuotes)
    Q_PROPERTY(bool RemoveCommas MEMBER RemoveCommas)
    Q_PROPERTY(int indent MEMBER indent)

public:
    Q_INVOKABLE TAJStringOptions() = default;

    bool RemoveEsc = true;      // jvString resolves the escapes of the printed text
    bool RemoveQuotes = false;  // stored only
    bool RemoveCommas = false;  // stored only
    int indent = 2;             // blanks per level in jvString
};

// One registered JSON value and its annotations, kept under their store keys
// "$" + field + "-" + kind in the order they were first stored.
class TAJInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prepared MEMBER prepared)
    Q_PROPERTY(TAJStringOptions* StringOptions READ StringOptions)

public:
    using PropList = std::vector<std::pair<std::string, std::string>>;

    explicit TAJInfo(kq::json::JValue value);
    // Logs "AJINFO DESTROY!" and frees the annotations and the value.
    ~TAJInfo() override;

    // The value described; its address stays the same for the information object's life.
    kq::json::JValue& jv() { return *jv_; }
    const kq::json::JValue& jv() const { return *jv_; }
    const PropList& Props() const { return props_; }
    TAJStringOptions* StringOptions() { return &stringOptions_; }

    // Stores `value` under "$" + field + "-" + kind, replacing an earlier value in its place.
    void AddProp(const std::string& field, const std::string& kind, const std::string& value);
    // The stored value, or empty.
    std::string Prop(const std::string& field, const std::string& kind) const;
    void dtype(const std::string& field, const std::string& value);
    void Order(const std::string& field, int position);
    void hl(const std::string& field, int level);
    void hl1(const std::string& field) { hl(field, 1); }
    void hl2(const std::string& field) { hl(field, 2); }
    void hl3(const std::string& field) { hl(field, 3); }
    // hl1(field), then Order(field, position).
    void hltop(const std::string& field, int position);
    bool isHL(const std::string& field) const;
    // The stored "hl" level; -1 when the field is empty, nothing is stored or the text is not an
    // integer.
    int getHL(const std::string& field) const;

    // Writes the stored annotations into the value as string members (replacing members of the
    // same name), into the object and into each object element of its arrays, recursively through
    // arrays; then sets prepared. Failures are logged ("DoObject"), not raised.
    void prepare();
    // The value printed with StringOptions.indent blanks per level (CR LF line ends); with
    // RemoveEsc the escapes resolved by JSONUnescape with CR LF for \n. A failure is logged
    // ("JVString", then the printed text) and gives empty.
    std::string jvString();

    // Resolves the backslash escapes of a whole text: \" \/ \\ stand for themselves, \n gives
    // `lineBreak`, \r nothing, \t a tab, \uXXXX the character (a surrogate pair one character).
    // A text whose first and last characters are double quotes is quoted: the quotes stay and an
    // escape must end before the closing one. A backslash with nothing after it, too few \u
    // digits and any other escape (\b and \f included) raise EAJOEscapeError; digits that are
    // not hexadecimal raise EConvertError.
    static std::string JSONUnescape(std::string_view text, std::string_view lineBreak);

    bool prepared = false;

private:
    std::unique_ptr<kq::json::JValue> jv_;
    PropList props_;
    TAJStringOptions stringOptions_;
};

// A converter named by "dtype" annotations. Setting its name registers it in ajcList() under that
// name, replacing an earlier one; destroying it takes it out again.
class tAJC : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ qname WRITE setQName)

public:
    // Calls init(), which in this constructor reaches this class's own (empty) one: a descendant
    // does its own set-up in its constructor.
    tAJC();
    ~tAJC() override;

    const std::string& name() const { return name_; }
    void setName(const std::string& name);

    virtual void init() {}
    // The converted value; no value leaves the member as it was. The base converts nothing.
    virtual std::optional<kq::json::JValue> Convert(const kq::json::JValue& value);

private:
    QString qname() const { return QString::fromStdString(name_); }
    void setQName(const QString& name) { setName(name.toStdString()); }

    std::string name_;
};

// The converters by name; the registry does not own them.
std::map<std::string, tAJC*>& ajcList();

class tAJO : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoDates MEMBER AutoDates)
    Q_PROPERTY(tAJODateFormat fmtDates MEMBER fmtDates)
    Q_PROPERTY(bool timeAgoDates MEMBER timeAgoDates)

public:
    enum tAJODateFormat { dfShort, dfLong };
    Q_ENUM(tAJODateFormat)

    Q_INVOKABLE tAJO() = default;
    ~tAJO() override;

    // Parses `text` and registers the parsed value (it belongs to the answer from then on); no
    // annotation is processed. Malformed text is logged ("joinfo") and gives null.
    TAJInfo* joInfo(std::string_view text);
    // Registers `value` in a new information object.
    TAJInfo* joInfo(kq::json::JValue value);
    // The information object registered for the value at `value` (the jv() of one); null when
    // there is none.
    TAJInfo* infoOf(const kq::json::JValue* value) const;

    // Processes the annotation members of an object, or of each object element of an array:
    // nested objects first, then each annotation is stored flat on the root's information (unless
    // noinfo) and "dtype" applied, then "order" applied, then the annotation members removed.
    // A root that is not registered gets a new information object holding a copy of the
    // processed value. A bad "order" position raises EConvertError or std::out_of_range.
    void parse(kq::json::JValue& value, bool noinfo = false);

    tAJC* GetAJC(const std::string& name) const;
    // The kind of an annotation member name ("hl" for "$ab-hl"); empty when it is none.
    static std::string isProp(std::string_view name);
    // The field of an annotation member name ("ab" for "$ab-hl"), double quotes removed; empty
    // when it is none.
    static std::string propField(std::string_view name);

    // Registers a new object made of the object elements of the array `text` that hold a member
    // named `nameField`: each is added under that member's text, without the member, and gets
    // hltop(key, 0). Other elements are skipped. Text that is no array raises XJSONError.
    TAJInfo* ArraytoList(std::string_view text, const std::string& nameField);

    const std::map<const kq::json::JValue*, std::unique_ptr<TAJInfo>>& infoList() const {
        return infoList_;
    }

    bool AutoDates = false;             // stored only
    tAJODateFormat fmtDates = dfShort;  // stored only
    bool timeAgoDates = false;          // stored only

private:
    void processObject(TAJInfo* root, kq::json::JValue& object, bool noinfo);

    std::map<const kq::json::JValue*, std::unique_ptr<TAJInfo>> infoList_;
};

// The process-wide processor, made on first use and kept to the end of the process.
tAJO& aJ();
