// The reading half of the serializer road's engine: existing objects, new instances, lists and
// the conversion of one value text.
#include <QMetaMethod>
#include <QMetaObject>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "platform/reflection/object_list.h"
#include "platform/text/ascii_text.h"
#include "xlib/core/txliststring.h"
#include "xlib/json/serializer/iso_date_time.h"
#include "xlib/json/serializer/json_print.h"
#include "xlib/json/serializer/x_json_serializer.h"
#include "xlib/json/tokens/json_number.h"

using kq::json::JValue;
using kq::refl::Property;
using kq::refl::PropertyKind;
using kq::refl::Value;

namespace {

// Class and List properties hold a QObject that is filled from the JSON, or created and filled
// when absent, rather than converted from a value text.
bool IsObjectKind(const Property& p) {
    return p.kind() == PropertyKind::Class || p.kind() == PropertyKind::List;
}

// An empty object or array counts as nothing to read, the same as a scalar, so the target is left
// untouched.
bool HasMembers(const JValue& v) {
    return (v.isObject() || v.isArray()) && v.size() > 0;
}

// A text enclosed in double quotes loses them, and "" inside becomes one quote. Any other text
// stays as it is: one that only starts with a quote ("Hello" she said) is no quoted text, and
// cutting it at its second quote would lose the rest.
std::string Dequote(const std::string& text) {
    // The doubled quotes inside are collapsed. For "a""b", i=2 finds a quote followed by a quote
    // and skips the second, so the result is a"b. A single inner quote is kept.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
    std::string out;
    out.reserve(text.size() - 2);
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '"' && i + 2 < text.size() && text[i + 1] == '"') ++i;
    }
    return out;
}

// The type name in the read error: the names the file's readers know the kinds by.
std::string SerialTypeName(const Property& p) {
    switch (p.kind()) {
        case PropertyKind::Integer:
            return "Integer";
        case PropertyKind::Int64:
            return "Int64";
        case PropertyKind::Float:
            return "Double";
        case PropertyKind::DateTime:
            return "TDateTime";
        case PropertyKind::Color:
            return "TAlphaColor";
        case PropertyKind::String:
            return "string";
        case PropertyKind::Char:
            return "Char";
        case PropertyKind::Boolean:
            return "Boolean";
        default:
            return p.typeName();
    }
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A conversion that fails: the message is the conversion's own.
struct ConvertFailure {
    std::string message;
};

// A failure is thrown as ConvertFailure, which DeserializeType turns into the read error naming
// class and type.
std::int64_t IntegerOf(const std::string& text) {
    std::int64_t v = 0;
    if (!kq::json::ParseInt64(text, v))
        throw ConvertFailure{Quoted(text) + " is not a valid integer value"};
    return v;
}

// Names of a set, comma-separated, square brackets optional.
std::int64_t SetOf(const kq::refl::EnumInfo& info, const std::string& text) {
    // For "[Red, blue]", the brackets are removed and each trimmed name is matched to an entry
    // without case. The mask is the OR of the entries' values. Empty text or [] gives 0.
    std::string_view rest = text;
    auto trim = [](std::string_view s) { return kq::text::trim(s, " "); };
    rest = trim(rest);
    if (rest.starts_with('[') && rest.ends_with(']')) rest = rest.substr(1, rest.size() - 2);
    std::int64_t mask = 0;
    // An empty piece between two commas, as in "a,,b", is looked up like any other name.
    while (!trim(rest).empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = trim(rest.substr(0, comma));
        // With no comma left, the last name has been taken and the empty rest ends the loop.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto& entries = info.entries();
        const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
            return kq::text::equalsNoCase(e.name, name);
        });
        if (at == entries.end())
            throw ConvertFailure{Quoted(std::string(name)) + " is not an element of " +
                                 info.name()};
        mask |= at->value;
    }
    return mask;
}

}  // namespace

std::unique_ptr<QObject> TRTTIJson::CreateInstance(const QMetaObject& cls) {
    // The class registry is asked first. Only when it makes nothing is the first constructor
    // without parameters used. With neither, the answer is null.
    auto made = kq::refl::classRegistry().create(cls.className(), &cls);
    if (made) return std::move(made.object);
    // Not registered: a constructor without parameters that the class offers (Q_INVOKABLE).
    for (int i = 0; i < cls.constructorCount(); ++i) {
        if (cls.constructor(i).parameterCount() != 0) continue;
        return std::unique_ptr<QObject>(cls.newInstance());
    }
    return nullptr;
}

std::unique_ptr<QObject> TRTTIJson::DeserializeClass(const QMetaObject& cls, const JValue* value) {
    // Nothing is created for a missing value, a non-object or an empty object, so the caller
    // leaves its property unset.
    if (!value || !value->isObject() || value->size() == 0) return nullptr;
    std::unique_ptr<QObject> object = CreateInstance(cls);
    if (!object) return nullptr;
    try {
        // When reading throws, the unique_ptr frees the half-filled instance as the error is
        // rethrown with the class name.
        DeserializeObject(object.get(), *value);
    } catch (const std::exception& e) {
        throw EJsonDeserializeError(std::string("Deserialize error class \"") + cls.className() +
                                    "\" : " + e.what());
    }
    return object;
}

void TRTTIJson::DeserializeObject(QObject* object, const JValue& value) {
    if (!object || !HasMembers(value)) return;
    // A generic list takes either an array directly or an object holding a "List" member, which
    // DeserializeList checks.
    if (IsGenericList(*object)) {
        DeserializeList(*object, "List", &value);
        return;
    }
    // An array is never read as members of an object that is not a list.
    if (!value.isObject()) return;
    const QMetaObject* cls = object->metaObject();
    const std::string className = cls->className();
    // Reading order: the object's own class first, then each ancestor.
    std::vector<const QMetaObject*> chain;
    // The chain runs from the object's class up to the root, so the own class's properties are
    // read before those of each ancestor.
    for (const QMetaObject* c = cls; c; c = c->superClass()) chain.push_back(c);
    const auto& all = kq::refl::propertiesOf(*object).all();
    try {
        for (const QMetaObject* declaring : chain) {
            for (const Property& p : all) {
                // Every property is checked against every class in the chain, so each property is
                // read once, in the pass of the class that declares it.
                if (p.declaringClass() != declaring) continue;
                if (!LevelAdmits(p)) continue;
                if (!p.isWritable() && p.name() != "List") continue;
                if (!IsAllowedProperty(*object, p.name())) continue;
                if (!xIsAllowed(*object, p.name(), p, {})) continue;
                LogI(className, p.name());
                // MemberName gives the JSON member name for the property, which need not match
                // p.name().
                const std::string member = MemberName(p);
                // A property named "List" on an object that is not a list is not a list.
                if (p.name() == "List") continue;
                if (!IsObjectKind(p)) {
                    DeserializeProperty(*object, member, p, value);
                    continue;
                }
                const Value read = p.read(*object);
                const auto* held = std::get_if<QObject*>(&read);
                QObject* current = held ? *held : nullptr;
                // An absent object is created, moved to the owner's thread and parented to it
                // before the write. When the write fails, `made` still owns it and deletes it at
                // the end of this scope.
                if (!current && p.classType()) {
                    // A new instance is stored first; from then on it belongs to the object.
                    std::unique_ptr<QObject> made = CreateInstance(*p.classType());
                    if (made) {
                        made->moveToThread(object->thread());
                        made->setParent(object);
                        if (p.write(*object, made.get()) == kq::refl::SetStatus::Ok)
                            current = made.release();
                    }
                }
                // A list object is filled from its own member; when the member is missing, the
                // list keeps its items.
                if (current && IsGenericList(*current)) {
                    if (const JValue* member_value = value.find(member))
                        DeserializeList(*current, "List", member_value);
                    continue;
                }
                // Other class objects go through DeserializeProperty, which reads the property
                // again and fills the object it finds.
                DeserializeProperty(*object, member, p, value);
            }
        }
    } catch (const std::exception& e) {
        throw EJsonDeserializeError("Deserialize error for object \"" + className +
                                    "\" : " + e.what());
    }
}

void TRTTIJson::DeserializeProperty(QObject& object, const std::string& memberName,
                                    const Property& p, const JValue& value) {
    // A missing member writes nothing, and the property keeps its current value.
    const JValue* member = GetJsonPairValueByName(value, memberName);
    if (!member) return;
    std::optional<Value> converted;
    std::string text;  // what was converted, for the message of a refused write
    switch (p.kind()) {
        case PropertyKind::Class:
        case PropertyKind::List: {
            // JSON null leaves an object property as it is. An existing object is filled in place;
            // otherwise one is built only from a non-empty object.
            if (member->isNull()) return;
            const Value held = p.read(object);
            QObject* current =
                std::holds_alternative<QObject*>(held) ? std::get<QObject*>(held) : nullptr;
            if (current) {
                DeserializeObject(current, *member);
                return;
            }
            if (!p.classType()) return;
            std::unique_ptr<QObject> made = DeserializeClass(*p.classType(), member);
            if (!made) return;
            made->moveToThread(object.thread());
            made->setParent(&object);
            // Ownership passes to the parent only when the write succeeds; otherwise the
            // unique_ptr deletes the new object.
            if (p.write(object, made.get()) == kq::refl::SetStatus::Ok) made.release();
            return;
        }
        case PropertyKind::StringList:
            if (member->isNull()) return;
            if (!member->isArray())
                throw EJsonDeserializeError("Not valid value for \"" + memberName + "\" array");
            converted = Value(DeserializeDynArray(*member));
            break;
        case PropertyKind::String:
        case PropertyKind::Char:
            // Strings and chars take the raw content without JSON quotes. Every other kind gets
            // the escaped JSON text, so "12" arrives as "12" with quotes and is dequoted in
            // DeserializeType. A JSON string "true" can therefore set a Boolean.
            text = member->scalarText();
            converted = DeserializeType(object, p, text);
            break;
        default:
            text = kq::json::PrintEscaped(*member);
            converted = DeserializeType(object, p, text);
    }
    // No value means no write, as with an empty Char text or a DateTime of null.
    if (!converted) return;
    const auto status = p.write(object, *converted);
    if (status == kq::refl::SetStatus::Ok) return;
    // The text converted but does not fit the property's own type (a short, an unsigned).
    const std::string why = status == kq::refl::SetStatus::OutOfRange
                                ? Quoted(Dequote(text)) + " is out of the range of " + p.typeName()
                                : std::string(kq::refl::describe(status));
    throw EJsonDeserializeError("Deserialize error type \"" +
                                std::string(object.metaObject()->className()) + "." +
                                SerialTypeName(p) + "\" : " + why);
}

void TRTTIJson::DeserializeList(QObject& list, const std::string& name, const JValue* value) {
    auto* objects = qobject_cast<XObjectList*>(&list);
    auto* strings = qobject_cast<TXListString*>(&list);
    // Only object lists and string lists can be filled; any other list object is left alone.
    if (!objects && !strings) return;  // no items to fill
    if (!value || value->isNull()) return;
    const JValue* array = value;
    // An object is searched for the member named `name`; an array is used as it is.
    if (value->isObject()) array = GetJsonPairValueByName(*value, name);
    if (!array || !array->isArray())
        throw EJsonDeserializeError("Not valid value for \"" + name + "\" List");
    if (array->size() == 0) return;  // an empty array leaves the list as it was
    if (strings) {
        std::vector<std::string> texts;
        // Every text is gathered before clear(), so the old strings are replaced only once reading
        // is done. An array or object element contributes an empty text.
        for (const JValue& element : array->items()) texts.push_back(Dequote(element.scalarText()));
        strings->clear();
        for (const auto& text : texts) strings->Add(text);
        return;
    }
    // Every item is made before the list changes: a failure leaves the list as it was and
    // frees what was made.
    std::vector<std::unique_ptr<QObject>> items;
    // A non-object element, or one that yields no instance, is appended as a null item, so
    // positions match the array.
    for (const JValue& element : array->items())
        items.push_back(element.isObject() ? DeserializeClass(objects->itemClass(), &element)
                                           : nullptr);
    objects->clear();
    for (auto& item : items) objects->append(std::move(item));
}

std::vector<std::string> TRTTIJson::DeserializeDynArray(const JValue& array) {
    std::vector<std::string> out;
    // Elements follow the string-list rule: scalar text with enclosing quotes removed, and an
    // empty text for nested arrays and objects.
    for (const JValue& element : array.items()) out.push_back(Dequote(element.scalarText()));
    return out;
}

std::optional<Value> TRTTIJson::DeserializeType(const QObject& object, const Property& p,
                                                const std::string& raw) {
    // Dequoting lets a quoted number or keyword convert like its bare form.
    const std::string text = Dequote(raw);
    try {
        switch (p.kind()) {
            case PropertyKind::Integer:
            case PropertyKind::Int64:
                return Value(IntegerOf(text));
            case PropertyKind::Color: {
                const std::int64_t v = IntegerOf(text);
                // A colour must fit in 32 unsigned bits; -1 and 4294967296 are refused.
                if (v < 0 || v > 0xFFFFFFFFLL)
                    throw ConvertFailure{Quoted(text) + " is not a valid integer value"};
                return Value(v);
            }
            case PropertyKind::String:
                return Value(text);
            case PropertyKind::Char: {
                const QString s = QString::fromStdString(text);
                if (s.isEmpty()) return std::nullopt;
                // Only the first UTF-16 unit is kept, and the rest of the text is dropped. A
                // character above U+FFFF keeps only its high surrogate.
                return Value(static_cast<char16_t>(s.at(0).unicode()));
            }
            case PropertyKind::Boolean: {
                if (kq::text::equalsNoCase(text, "true")) return Value(true);
                if (kq::text::equalsNoCase(text, "false")) return Value(false);
                double number = 0;
                // Any number is accepted as a Boolean, where zero is false: "0.0" gives false and
                // "2" gives true.
                if (kq::json::ParseDouble(text, number)) return Value(number != 0);
                throw ConvertFailure{Quoted(text) + " is not a valid boolean value"};
            }
            case PropertyKind::Enumeration: {
                const auto* info = p.enumInfo();
                std::int64_t v = 0;
                // An integer must be one of the enumeration's values when its info is known.
                // Otherwise the text is matched against the entry names without case.
                if (kq::json::ParseInt64(text, v)) {
                    if (info && !info->isValid(v))
                        throw ConvertFailure{Quoted(text) + " is not a value of " + info->name()};
                    return Value(v);
                }
                if (info)
                    for (const auto& e : info->entries())
                        if (kq::text::equalsNoCase(e.name, text)) return Value(e.value);
                throw ConvertFailure{Quoted(text) + " is not a value of " +
                                     (info ? info->name() : p.typeName())};
            }
            case PropertyKind::Set:
                if (!p.enumInfo()) return std::nullopt;
                return Value(SetOf(*p.enumInfo(), text));
            case PropertyKind::DateTime: {
                // A JSON null arrives as the text null and leaves the date unchanged.
                if (kq::text::equalsNoCase(text, "null")) return std::nullopt;
                std::string error;
                const auto v = kq::json::IsoToDateTime(text, error);
                if (!v) throw ConvertFailure{error};
                return Value(*v);
            }
            case PropertyKind::Float: {
                double v = 0;
                // Text that is not a number is refused, and so is a result that is not finite.
                if (!kq::json::ParseDouble(text, v) || !std::isfinite(v))
                    throw ConvertFailure{Quoted(text) + " is not a valid floating point value"};
                return Value(v);
            }
            default:
                return std::nullopt;
        }
    } catch (const ConvertFailure& failure) {
        // Each conversion failure is reported as class.type, using the names from SerialTypeName.
        throw EJsonDeserializeError("Deserialize error type \"" +
                                    std::string(object.metaObject()->className()) + "." +
                                    SerialTypeName(p) + "\" : " + failure.message);
    }
}
