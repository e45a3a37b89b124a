// The writing half of the serializer road's engine: objects, values, lists.
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/object_list.h"
#include "platform/reflection/plain_list.h"
#include "xlib/core/txliststring.h"
#include "xlib/json/serializer/iso_date_time.h"
#include "xlib/json/serializer/x_json_serializer.h"
#include "xlib/json/tokens/json_number.h"

using kq::json::JValue;
using kq::refl::Property;
using kq::refl::PropertyKind;
using kq::refl::Value;

namespace {

// Ends the whole write: a cycle or nesting past the bound. Per-member handling passes it on.
class WriteStop : public EJsonSerializeError {
public:
    using EJsonSerializeError::EJsonSerializeError;
};

// Class and List properties are written by SerializeObject through a path step and its own
// recursion; every other kind goes to SerializeValue by kind.
bool IsObjectKind(const Property& p) {
    return p.kind() == PropertyKind::Class || p.kind() == PropertyKind::List;
}

// A finite value keeps the number text AppendDouble builds, so the document holds a number token,
// not a string.
JValue FloatValue(double v) {
    if (!std::isfinite(v)) return JValue::Null();  // JSON has no spelling for these
    std::string text;
    kq::json::AppendDouble(text, v);
    return JValue::Number(std::move(text));
}

// A TDateTime whose days field is zero is written as null; any other value becomes the ISO text
// from DateTimeToIso.
JValue DateTimeValue(TDateTime v) {
    if (v.days == 0) return JValue::Null();
    return JValue::String(kq::json::DateTimeToIso(v));
}

// One UTF-16 unit becomes a one-character text through QString's conversion to std::string.
std::string CharText(char16_t c) {
    return QString(QChar(c)).toStdString();
}

}  // namespace

// Marks an object as being written for the time of its writing: meeting it again below itself
// is a cycle, and the nesting has a bound, so a write always ends.
class TRTTIJson::Writing {
public:
    // The checks come before the push, so a throw leaves writing_ unchanged; since the constructor
    // never finished, the destructor does not run and pops nothing. The search is linear over the
    // current nesting, at most kMaxJsonDepth entries.
    Writing(TRTTIJson& engine, const QObject& object) : engine_(engine) {
        auto& stack = engine.writing_;
        if (std::find(stack.begin(), stack.end(), &object) != stack.end())
            throw WriteStop("Serialize Error -> Object (cyclic reference at " + engine.PathText() +
                            ": an object of class \"" + object.metaObject()->className() +
                            "\" holds itself)");
        if (stack.size() >= kq::json::kMaxJsonDepth)
            throw WriteStop("Serialize Error -> Object (objects nested deeper than " +
                            std::to_string(kq::json::kMaxJsonDepth) + " levels at " +
                            engine.PathText() + ")");
        stack.push_back(&object);
    }
    // Pops the last entry, which is this object because guards are made and ended in nested
    // scopes; unwinding after an exception pops as well, keeping writing_ balanced.
    ~Writing() { engine_.writing_.pop_back(); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

private:
    TRTTIJson& engine_;
};

// One step down the path for the time of writing what lies below it.
class TRTTIJson::PathStep {
public:
    // As with Writing, push and pop pair up by scope, so path_ is balanced again after an
    // exception unwinds through the step.
    PathStep(TRTTIJson& engine, std::string segment) : engine_(engine) {
        engine.path_.push_back(std::move(segment));
    }
    ~PathStep() { engine_.path_.pop_back(); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

private:
    TRTTIJson& engine_;
};

// Joins segments with dots except before an index: {"owner","items","[2]","name"} gives
// "owner.items[2].name", and an empty path, the top object, gives an empty text.
std::string TRTTIJson::PathText() const {
    std::string text;
    for (const std::string& segment : path_) {
        if (!text.empty() && !segment.starts_with('[')) text.push_back('.');
        text += segment;
    }
    return text;
}

// With Unique on, written_ is consulted before the cycle guard. A to B to A then drops the inner A
// as nothing instead of raising WriteStop. Any object met a second time anywhere in the write is
// left out, because only the facade clears written_.
std::optional<JValue> TRTTIJson::SerializeObject(const QObject* object) {
    if (!object) return std::nullopt;
    // The object's path is made into a text only for a line that shows it.
    const std::string tail = options_->LogInfo ? PathText() : std::string();
    if (options_->Unique && !written_.insert(object).second) {
        LogI(std::string(125, 'A'));
        return std::nullopt;
    }
    Writing guard(*this, *object);
    LogI(std::string("***** Object **** ") + object->metaObject()->className());
    // A list object becomes a JSON array instead of an object with members. A failure inside it is
    // wrapped once more, so a bad item reads as "Serialize Error -> Object (Serialize Error ->
    // Array[3] (...))".
    if (IsGenericList(*object)) {
        try {
            return SerializeListItems(*object);
        } catch (const WriteStop&) {
            throw;
        } catch (const std::exception& e) {
            throw EJsonSerializeError(std::string("Serialize Error -> Object (") + e.what() + ")");
        }
    }
    JValue doc = JValue::Object();
    const std::string className = object->metaObject()->className();
    // Each property is tried on its own: a failure is logged under the class and member name and
    // the loop goes on, and only WriteStop ends the whole write.
    for (const Property& p : kq::refl::propertiesOf(*object).all()) {
        const std::string member = MemberName(p);
        try {
            if (!p.isReadable()) continue;
            const bool marked = p.hasAttribute(TNotSerializableProperty::Attribute);
            const auto comment = p.attribute(TCommentProperty::Attribute);
            if (!LevelAdmits(p)) continue;
            if (!IsAllowedProperty(*object, member) || marked ||
                !xIsAllowed(*object, member, p, tail))
                continue;
            // The comment member is added before the value is read, so if the value then fails,
            // the comment stays even when IncErrors leaves the member out.
            if (comment && !comment->empty())
                doc.add("#Comment#->" + member, JValue::String(*comment));
            if (options_->LogInfo) LogI("Writing: " + member);
            // This is the getter's second run for the property, after the one inside xIsAllowed.
            const Value value = p.read(*object);
            // Only object-kind members push a path step. A held value that is not a QObject
            // pointer counts as no object. A nested result of nothing, meaning null or already
            // written with Unique, leaves the member out instead of writing null.
            if (IsObjectKind(p)) {
                const auto* held = std::get_if<QObject*>(&value);
                const PathStep step(*this, member);
                if (auto sub = SerializeObject(held ? *held : nullptr))
                    doc.add(member, std::move(*sub));
            } else {
                doc.add(member, SerializeValue(p, value));
            }
        } catch (const WriteStop&) {
            throw;
        } catch (const std::exception&) {
            LogE(className, member);
            if (options_->IncErrors) doc.add(member, JValue::String("Serial error"));
        }
    }
    return doc;
}

// The index segment is pushed before recursing, so nested paths read like "items[2].name". An item
// that gives nothing becomes null and keeps its place in the array.
JValue TRTTIJson::SerializeListItem(const QObject* item, qsizetype index) {
    const PathStep step(*this, "[" + std::to_string(index) + "]");
    auto doc = SerializeObject(item);
    return doc ? std::move(*doc) : JValue::Null();
}

// index stays -1 until the first item is touched: a failure before any item reports "Array (...)",
// and one on item 3 reports "Array[3] (...)". A list recognised by class name in
// GetGenericListType but matching none of the three casts gives an empty array.
JValue TRTTIJson::SerializeListItems(const QObject& list) {
    JValue array = JValue::Array();
    int index = -1;
    try {
        // An empty slot is skipped, not written as null.
        const auto appendObjects = [&](const auto& objects) {
            array.reserve(static_cast<std::size_t>(objects.count()));
            for (qsizetype i = 0; i < objects.count(); ++i) {
                index = static_cast<int>(i);
                // Skipping shifts array positions: the list [a, null, c] gives a two-element
                // array, while c's path still says [2].
                if (const QObject* item = objects.itemAt(i))
                    array.append(SerializeListItem(item, i));
            }
        };
        if (const auto* objects = qobject_cast<const XObjectList*>(&list)) {
            appendObjects(*objects);
        } else if (const auto* plain = qobject_cast<const TList*>(&list)) {
            // The plain list owns objects of any class: each is written as the object it is.
            appendObjects(*plain);
        } else if (const auto* strings = qobject_cast<const TXListString*>(&list)) {
            for (int i = 0; i < strings->count(); ++i) {
                index = i;
                array.append(JValue::String(strings->at(i)));
            }
        }
    } catch (const WriteStop&) {
        throw;
    } catch (const std::exception& e) {
        if (index < 0)
            throw EJsonSerializeError(std::string("Serialize Error -> Array (") + e.what() + ")");
        throw EJsonSerializeError("Serialize Error -> Array[" + std::to_string(index) + "] (" +
                                  e.what() + ")");
    }
    return array;
}

// Each text becomes one JSON string in order; an empty vector gives an empty array.
JValue TRTTIJson::SerializeDynArray(const std::vector<std::string>& items) {
    JValue array = JValue::Array();
    for (const auto& s : items) array.append(JValue::String(s));
    return array;
}

JValue TRTTIJson::SerializeVariant(const QVariant& v) {
    // An invalid QVariant writes as an empty string, while a valid one of a type not listed below
    // writes as null.
    if (!v.isValid()) return JValue::String({});
    switch (v.typeId()) {
        case QMetaType::QString:
            return JValue::String(v.toString().toStdString());
        case QMetaType::Int:
        case QMetaType::LongLong:
            return JValue::Integer(v.toLongLong());
        // Unsigned values go through their decimal text, so a value such as 18446744073709551615,
        // above the int64 range, is kept exactly.
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return JValue::Number(std::to_string(v.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatValue(v.toDouble());
        default:
            return JValue::Null();
    }
}

JValue TRTTIJson::SerializeValue(const Property& p, const Value& value) {
    // A value holding nothing is null for any kind; otherwise the alternative is taken by the
    // property's kind, and a mismatch throws std::bad_variant_access for the caller to catch.
    if (std::holds_alternative<std::monostate>(value)) return JValue::Null();
    switch (p.kind()) {
        case PropertyKind::Integer:
        case PropertyKind::Int64:
            return JValue::Integer(std::get<std::int64_t>(value));
        case PropertyKind::Char:
            return JValue::String(CharText(std::get<char16_t>(value)));
        case PropertyKind::String:
            return JValue::String(std::get<std::string>(value));
        case PropertyKind::Boolean:
            return JValue::Boolean(std::get<bool>(value));
        case PropertyKind::Enumeration: {
            const auto v = std::get<std::int64_t>(value);
            // The name is used only when UseEnumNames is on and the enum info knows the value; an
            // unnamed value, or no enum info, falls back to the number.
            if (UseEnumNames && p.enumInfo())
                if (const auto name = p.enumInfo()->nameOf(v))
                    return JValue::String(std::string(*name));
            return JValue::Integer(v);
        }
        case PropertyKind::Set: {
            // A set becomes one string, not an array: the names {"Bold","Italic"} give
            // "[Bold,Italic]", and no enum info or no bits set gives "[]".
            std::string text = "[";
            if (p.enumInfo()) {
                const auto names = p.enumInfo()->namesIn(std::get<std::int64_t>(value));
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (i) text.push_back(',');
                    text += names[i];
                }
            }
            return JValue::String(text + "]");
        }
        case PropertyKind::DateTime:
            return DateTimeValue(std::get<TDateTime>(value));
        case PropertyKind::Float:
            return FloatValue(std::get<double>(value));
        case PropertyKind::Color:
            return JValue::Integer(std::get<TAlphaColor>(value).value);
        case PropertyKind::StringList:
            return SerializeDynArray(std::get<std::vector<std::string>>(value));
        case PropertyKind::Class:
        case PropertyKind::List: {
            // Unlike the member loop, this writes the held object without a path step of its own
            // and turns nothing into null.
            auto doc = SerializeObject(std::get<QObject*>(value));
            return doc ? std::move(*doc) : JValue::Null();
        }
        case PropertyKind::Variant:
            return SerializeVariant(std::get<kq::refl::VariantBox>(value).value);
        case PropertyKind::Other:
            return JValue::Null();
    }
    return JValue::Null();
}

// Chooses by the value's own alternative, so no kind mismatch can occur; enumerations and sets,
// being plain int64 here, come out as integers.
JValue TRTTIJson::SerializeValue(const Value& value) {
    struct Visitor {
        TRTTIJson& engine;
        JValue operator()(std::monostate) const { return JValue::Null(); }
        JValue operator()(bool v) const { return JValue::Boolean(v); }
        JValue operator()(std::int64_t v) const { return JValue::Integer(v); }
        JValue operator()(double v) const { return FloatValue(v); }
        JValue operator()(const std::string& v) const { return JValue::String(v); }
        JValue operator()(char16_t v) const { return JValue::String(CharText(v)); }
        JValue operator()(TDateTime v) const { return DateTimeValue(v); }
        JValue operator()(TAlphaColor v) const { return JValue::Integer(v.value); }
        JValue operator()(const std::vector<std::string>& v) const {
            return engine.SerializeDynArray(v);
        }
        JValue operator()(QObject* v) const {
            auto doc = engine.SerializeObject(v);
            return doc ? std::move(*doc) : JValue::Null();
        }
        JValue operator()(const kq::refl::VariantBox& v) const {
            return engine.SerializeVariant(v.value);
        }
    };
    return std::visit(Visitor{*this}, value);
}
