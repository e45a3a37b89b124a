#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/reflection/reflection_fwd.h"
#include "platform/reflection/value.h"
#include "xlib/json/serializer/json_document.h"
#include "xlib/json/serializer/x_json_serializer_options.h"

struct QMetaObject;

// The serializer road: an object's properties to JSON text and back, through the reflection
// adapter and the document model of xlib/json/serializer/json_document.h. Member matching, value
// encodings and failure handling are those of this road, not of XWriter / XReader.

// Which properties take part.
enum TSerializeLevel {
    slPublicProperty = 0,     // every property, public-only ones included
    slPublishedProperty = 1,  // the published ones, and a property named "List"
};

class EJsonSerializeError : public std::runtime_error {  // writing
public:
    using std::runtime_error::runtime_error;
};
class EJsonDeserializeError : public std::runtime_error {  // reading
public:
    using std::runtime_error::runtime_error;
};
class EJsonSerializerError : public std::runtime_error {  // a value that gives no document
public:
    using std::runtime_error::runtime_error;
};

// Property attributes, declared as Q_CLASSINFO("<property>@<attribute>", "<text>"):
//   Q_CLASSINFO("port@TCommentProperty", "the device's port")  a member "#Comment#->port"
//                                                               before the property
//   Q_CLASSINFO("port@TCustomNameProperty", "Port")            the member name, both ways
//   Q_CLASSINFO("port@TNotSerializableProperty", "")           never written (still read)
struct TCommentProperty {
    static constexpr const char* Attribute = "TCommentProperty";
    std::string Comment;
};
struct TCustomNameProperty {
    static constexpr const char* Attribute = "TCustomNameProperty";
    std::string Name;
};
struct TNotSerializableProperty {
    static constexpr const char* Attribute = "TNotSerializableProperty";
};

// The four operations every serializer of the platform answers.
class ISerializer {
public:
    virtual ~ISerializer() = default;
    virtual std::unique_ptr<QObject> JsonToObject(const QMetaObject& cls,
                                                  std::string_view json) = 0;
    virtual QObject* JsonToObject(QObject* object, std::string_view json) = 0;
    virtual std::string ObjectToJson(const QObject* object, bool aIndent) = 0;
    virtual std::string ValueToJson(const kq::refl::Value& value, bool aIndent) = 0;
};

// The engine. Writing: steps SerializeObject (an object), SerializeValue (one value) and the
// list and array forms. Reading: DeserializeObject fills an existing object, DeserializeClass
// makes and fills a new one. One engine serves one call at a time.
class TRTTIJson {
public:
    // List kinds by the start of the class name; XObjectList (and TObjectList<T>) counts as
    // gtObjectList.
    enum TGenericListType {
        gtNone = 0,
        gtList = 1,
        gtObjectList = 2,
        gtXList = 3,
        gtxlistobject = 4,
        gtxListString = 5,
    };

    TRTTIJson(TSerializeLevel level, bool useEnumNames);
    ~TRTTIJson();
    TRTTIJson(const TRTTIJson&) = delete;
    TRTTIJson& operator=(const TRTTIJson&) = delete;

    TSerializeLevel Level = slPublishedProperty;
    bool UseEnumNames = true;
    bool UseJsonCaseSense = false;

    tSerializeroptions& O() { return *options_; }
    // Replaces the options; the engine keeps using `options` without owning it. Null goes back
    // to options of its own.
    void setO(tSerializeroptions* options);

    // Writing.
    void clearWritten() { written_.clear(); }
    // Object, array (list objects) or nothing (no object, or already written with Unique on).
    std::optional<kq::json::JValue> SerializeObject(const QObject* object);
    // A property's value by the property's kind.
    kq::json::JValue SerializeValue(const kq::refl::Property& p, const kq::refl::Value& value);
    // A value by its own type (ValueToJson).
    kq::json::JValue SerializeValue(const kq::refl::Value& value);

    // Reading.
    void DeserializeObject(QObject* object, const kq::json::JValue& value);
    // A new instance of `cls` filled from `value`; nothing when the value is missing, null or
    // not an object with a member, or the class cannot be made.
    std::unique_ptr<QObject> DeserializeClass(const QMetaObject& cls,
                                              const kq::json::JValue* value);
    std::unique_ptr<QObject> CreateInstance(const QMetaObject& cls);

    static TGenericListType GetGenericListType(const QObject& object);
    static bool IsGenericList(const QObject& object) {
        return GetGenericListType(object) != gtNone;
    }

    void LogE(const std::string& text, const std::string& detail = {});
    void LogI(const std::string& text, const std::string& detail = {});

private:
    class Writing;   // marks an object as being written (cycle and depth guard)
    class PathStep;  // one member or list index down the path

    // Where the write stands: the members and list indexes from the top object, as "a.b[2].c".
    std::string PathText() const;

    std::optional<kq::json::JValue> SerializeProperties(const QObject& object);
    kq::json::JValue SerializeListItems(const QObject& list);
    kq::json::JValue SerializeListItem(const QObject* item, qsizetype index);
    kq::json::JValue SerializeDynArray(const std::vector<std::string>& items);
    kq::json::JValue SerializeVariant(const QVariant& v);

    void DeserializeProperty(QObject& object, const std::string& memberName,
                             const kq::refl::Property& p, const kq::json::JValue& value);
    void DeserializeList(QObject& list, const std::string& name, const kq::json::JValue* value);
    std::vector<std::string> DeserializeDynArray(const kq::json::JValue& array);
    std::optional<kq::refl::Value> DeserializeType(const QObject& object,
                                                   const kq::refl::Property& p,
                                                   const std::string& text);

    bool LevelAdmits(const kq::refl::Property& p) const;
    bool IsAllowedProperty(const QObject& object, const std::string& name) const;
    bool xIsAllowed(const QObject& object, const std::string& name, const kq::refl::Property& p,
                    const std::string& tail);
    const kq::json::JValue* GetJsonPairValueByName(const kq::json::JValue& object,
                                                   const std::string& name) const;
    static std::string MemberName(const kq::refl::Property& p);

    std::unique_ptr<tSerializeroptions> ownOptions_;
    tSerializeroptions* options_;
    std::unordered_set<const QObject*> written_;
    std::vector<const QObject*> writing_;  // the objects being written, outermost first
    // The path of the object being written, one entry per level: it costs the depth of the
    // write, not its length, and becomes a text only for a line or message that shows it.
    std::vector<std::string> path_;
};

// The facade: one serializer per task, over an engine it owns.
class TJsonSerializer : public ISerializer {
public:
    TJsonSerializer(TSerializeLevel level, bool aUseEnumNames);
    ~TJsonSerializer() override;

    TSerializeLevel SerializeLevel() const { return engine_->Level; }
    void setSerializeLevel(TSerializeLevel level) { engine_->Level = level; }
    bool UseEnumNames() const { return engine_->UseEnumNames; }
    void setUseEnumNames(bool on) { engine_->UseEnumNames = on; }
    bool UseJsonCaseSense() const { return engine_->UseJsonCaseSense; }
    void setUseJsonCaseSense(bool on) { engine_->UseJsonCaseSense = on; }
    tSerializeroptions& GetO() { return engine_->O(); }
    // The caller keeps the options it hands in.
    void SetO(tSerializeroptions* options) { engine_->setO(options); }

    // A new object of `cls` read from the text; nothing for malformed text or an object without
    // members. A value other than an object raises "Not a valid Json".
    std::unique_ptr<QObject> JsonToObject(const QMetaObject& cls, std::string_view json) override;
    // Reads the text into `object` and answers it. Raises EJsonDeserializeError: "Object param
    // cannot be null!", "Not a valid Json" (malformed text, or a value other than an object or
    // array), or the nested read errors.
    QObject* JsonToObject(QObject* object, std::string_view json) override;
    // Escaping printer; the compact text also goes to O().JS. "null" for no object.
    std::string ObjectToJson(const QObject* object, bool aIndent) override;
    std::optional<kq::json::JValue> ObjectToJsonObject(const QObject* object);
    // Plain printer.
    std::string ObjectToJsonString(const QObject* object, bool aIndent);
    std::string ValueToJson(const kq::refl::Value& value, bool aIndent) override;
    std::string ValueToJsonString(const kq::refl::Value& value, bool aIndent);

private:
    std::unique_ptr<TRTTIJson> engine_;
};
