/*
 * Sets up the engine's options, filters and helpers, and builds the facade that callers use.
 * TRTTIJson starts on options it owns, and setO can point it at options the caller keeps.
 * SerializeObject applies the filters LevelAdmits, IsAllowedProperty and xIsAllowed in that order
 * to decide which properties it writes. The facade owns one engine. Each of its writing calls
 * first clears the engine's written set, so Unique only applies within that call. It then prints
 * the engine's document with the escaping or the plain printer and, if asked, reformats the text
 * with indentation.
 */
#include "xlib/json/serializer/x_json_serializer.h"

#include <QMetaObject>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/object_list.h"
#include "platform/text/ascii_text.h"
#include "xlib/json/serializer/json_print.h"

using kq::json::JValue;
using kq::refl::Property;
using kq::refl::PropertyKind;

// options_ starts on the engine's own options, so O() always has an object to answer.
TRTTIJson::TRTTIJson(TSerializeLevel level, bool useEnumNames)
    : Level(level),
      UseEnumNames(useEnumNames),
      ownOptions_(std::make_unique<tSerializeroptions>()),
      options_(ownOptions_.get()) {}

TRTTIJson::~TRTTIJson() = default;

// A non-null pointer is borrowed while ownOptions_ is kept, so passing null later returns to the
// same owned options with their earlier settings.
void TRTTIJson::setO(tSerializeroptions* options) {
    if (options) {
        options_ = options;
        return;
    }
    if (!ownOptions_) ownOptions_ = std::make_unique<tSerializeroptions>();
    options_ = ownOptions_.get();
}

// Where prefixes overlap, the longer ones are checked first: "TXListStringFoo" must match
// gtxListString before the bare "TXList" could claim it. Any class whose name starts with one of
// these counts as a list.
TRTTIJson::TGenericListType TRTTIJson::GetGenericListType(const QObject& object) {
    if (object.inherits("XObjectList")) return gtObjectList;
    const std::string_view name = object.metaObject()->className();
    if (name.starts_with("TObjectList")) return gtObjectList;
    if (name.starts_with("TXListObject")) return gtxlistobject;
    if (name.starts_with("TXListString")) return gtxListString;
    if (name.starts_with("TXList")) return gtXList;
    if (name.starts_with("TList")) return gtList;
    return gtNone;
}

void TRTTIJson::LogE(const std::string& text, const std::string& detail) {
    if (!options_->LogErrors) return;
    options_->d("***ERROR*** " + text + (detail.empty() ? "" : ":  " + detail));
}

void TRTTIJson::LogI(const std::string& text, const std::string& detail) {
    if (!options_->LogInfo) return;
    options_->d(text + (detail.empty() ? "" : ":  " + detail));
}

// At slPublishedProperty a property passes if it is published, or if its reflected name, not a
// custom one, is exactly "List", compared with case.
bool TRTTIJson::LevelAdmits(const Property& p) const {
    if (Level == slPublicProperty) return true;
    return p.isPublished() || p.name() == "List";
}

namespace {}  // namespace

// Names are compared in lower case, so "Count" and "COUNT" are both refused on a list; the name
// given is the member name, which may be a custom one.
bool TRTTIJson::IsAllowedProperty(const QObject& object, const std::string& name) const {
    const std::string lower = kq::text::lowerAscii(name);
    if (IsGenericList(object))
        return lower != "capacity" && lower != "count" && lower != "ownsobjects";
    return lower != "refcount";
}

// Refuses events, names in ExProps (matched without case by NameList) and properties holding an
// object whose class is in ExClasses, such as a TCanvas against the default "tcanvas". A failing
// read is logged and refuses the property.
bool TRTTIJson::xIsAllowed(const QObject& object, const std::string& name, const Property& p,
                           const std::string& tail) {
    if (options_->LogInfo) {  // the texts are made only for a log that takes them
        LogI("**** Checking: " + name);
        LogI("**** CurTail: " + tail + "." + name);
    }
    // An event is never written nor read; its handler is not even looked at.
    if (p.isEvent()) return false;
    try {
        bool allowed = !options_->ExProps.contains(name);
        // The value is read even for a refused name: its getter runs in any case.
        const kq::refl::Value value = p.read(object);
        if (const auto* held = std::get_if<QObject*>(&value); held && *held) {
            if (options_->ExClasses.contains((*held)->metaObject()->className())) allowed = false;
        }
        return allowed;
    } catch (const std::exception& e) {
        LogE("xIsAllowed ERROR " + name + " " + e.what());
    } catch (...) {
        LogE("xIsAllowed ERROR " + name + " unknown failure");
    }
    return false;
}

// An empty custom name falls back to the property's own name.
std::string TRTTIJson::MemberName(const Property& p) {
    if (auto custom = p.attribute(TCustomNameProperty::Attribute); custom && !custom->empty())
        return *custom;
    return p.name();
}

const JValue* TRTTIJson::GetJsonPairValueByName(const JValue& object,
                                                const std::string& name) const {
    // Anything but a JSON object has no members and gives null; lookup ignores case unless
    // UseJsonCaseSense is on.
    if (!object.isObject()) return nullptr;
    return UseJsonCaseSense ? object.find(name) : object.findIgnoringCase(name);
}

// The facade.

TJsonSerializer::TJsonSerializer(TSerializeLevel level, bool aUseEnumNames)
    : engine_(std::make_unique<TRTTIJson>(level, aUseEnumNames)) {}

TJsonSerializer::~TJsonSerializer() = default;

namespace {

const char* const kNotValidJson = "Not a valid Json";

}  // namespace

std::unique_ptr<QObject> TJsonSerializer::JsonToObject(const QMetaObject& cls,
                                                       std::string_view json) {
    // Malformed text answers nothing instead of raising, while well-formed text that is not an
    // object raises.
    const auto doc = kq::json::ParseDocument(json);
    if (!doc) return nullptr;
    if (!doc->isObject()) throw EJsonDeserializeError(kNotValidJson);
    return engine_->DeserializeClass(cls, &*doc);
}

QObject* TJsonSerializer::JsonToObject(QObject* object, std::string_view json) {
    if (!object) throw EJsonDeserializeError("Object param cannot be null!");
    const auto doc = kq::json::ParseDocument(json);
    if (!doc || !(doc->isObject() || doc->isArray())) throw EJsonDeserializeError(kNotValidJson);
    engine_->DeserializeObject(object, *doc);
    return object;
}

std::string TJsonSerializer::ObjectToJson(const QObject* object, bool aIndent) {
    const auto doc = ObjectToJsonObject(object);
    const std::string text = doc ? kq::json::PrintEscaped(*doc) : "null";
    // O().JS receives the compact escaped text even when aIndent asks for the indented form.
    engine_->O().JS = text;
    return aIndent ? kq::json::FormatJson(text) : text;
}

std::optional<JValue> TJsonSerializer::ObjectToJsonObject(const QObject* object) {
    // written_ is cleared first so Unique only drops repeats within this one write.
    engine_->clearWritten();
    return engine_->SerializeObject(object);
}

std::string TJsonSerializer::ObjectToJsonString(const QObject* object, bool aIndent) {
    const auto doc = ObjectToJsonObject(object);
    const std::string text = doc ? kq::json::PrintPlain(*doc) : "null";
    return aIndent ? kq::json::FormatJson(text) : text;
}

namespace {

JValue ValueDocument(TRTTIJson& engine, const kq::refl::Value& value) {
    // EJsonSerializeError passes unchanged, WriteStop included since it derives from it; any other
    // std::exception becomes EJsonSerializerError.
    try {
        return engine.SerializeValue(value);
    } catch (const EJsonSerializeError&) {
        throw;
    } catch (const std::exception&) {
        throw EJsonSerializerError("Error serializing TValue");
    }
}

}  // namespace

std::string TJsonSerializer::ValueToJson(const kq::refl::Value& value, bool aIndent) {
    engine_->clearWritten();
    const std::string text = kq::json::PrintEscaped(ValueDocument(*engine_, value));
    return aIndent ? kq::json::FormatJson(text) : text;
}

std::string TJsonSerializer::ValueToJsonString(const kq::refl::Value& value, bool aIndent) {
    engine_->clearWritten();
    const std::string text = kq::json::PrintPlain(ValueDocument(*engine_, value));
    return aIndent ? kq::json::FormatJson(text) : text;
}
