/*
 * Static reflection helpers and the trace of one run. Most members pass straight through to
 * kq::refl::Property. The class tests walk a QMetaObject's chain of superclasses and match class
 * names exactly, and the type-name tests compare a property's type name with fixed strings.
 * CreateObject turns a failed registry create into ETMSFNCReaderException.
 */
#include "xlib/json/properties/x_persistence.h"

#include <QObject>
#include <algorithm>
#include <initializer_list>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "platform/reflection/object_list.h"
#include "platform/text/ascii_text.h"
#include "xlib/json/properties/x_paths.h"

using kq::json::XJSONError;

// While Flog is clear the text is dropped.
void XPersistence::dolog(const std::string& text) {
    if (Flog) logtext.push_back(text);
}

std::unique_ptr<QObject> XPersistence::CreateObject(std::string_view AClassName,
                                                    const QMetaObject* BaseClass) {
    // On failure, made tests false and carries the registry's message; on success the object it
    // owns is moved out to the caller.
    kq::refl::CreateResult made = kq::refl::classRegistry().create(AClassName, BaseClass);
    if (!made) throw ETMSFNCReaderException(made.message);
    return std::move(made.object);
}

kq::refl::PropertyKind XPersistence::GetPropInfoType(const kq::refl::Property& p) {
    return p.kind();
}

const std::string& XPersistence::GetPropInfoName(const kq::refl::Property& p) {
    return p.name();
}

const std::string& XPersistence::GetPropInfoTypeName(const kq::refl::Property& p) {
    return p.typeName();
}

bool XPersistence::IsWriteOnly(const kq::refl::Property& p) {
    return !p.isReadable();
}

bool XPersistence::IsReadOnly(const kq::refl::Property& p) {
    return !p.isWritable();
}

const kq::refl::EnumInfo* XPersistence::GetPropInfoDataTypeInfo(const kq::refl::Property& p) {
    return p.enumInfo();
}

const QMetaObject* XPersistence::GetPropInfoDataTypeInfoClassType(const kq::refl::Property& p) {
    return p.classType();
}

std::string XPersistence::GetEnumName(const kq::refl::EnumInfo& info, std::int64_t value) {
    const auto name = info.nameOf(value);
    // A value that nameOf does not find gives an empty string rather than an error.
    return name ? std::string(*name) : std::string();
}

void XPersistence::GetEnumValues(std::vector<std::string>& list, const kq::refl::Property& p) {
    const kq::refl::EnumInfo* info = p.enumInfo();
    if (info == nullptr) return;
    std::vector<kq::refl::EnumInfo::Entry> entries = info->entries();
    // The copy of the entries is sorted by value; stable_sort keeps entries of equal value in
    // their declared order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.value < b.value; });
    for (const auto& entry : entries) {
        // A set's elements are its bits; an entry without one (a "none") is no element.
        if (info->isSet() && entry.value == 0) continue;
        list.push_back(entry.name);
    }
}

bool XPersistence::IsAssignableProperty(const QObject& obj, const kq::refl::Property& p,
                                        bool excludeComponents) {
    // Only Class and List kinds can qualify.
    if (p.kind() != kq::refl::PropertyKind::Class && p.kind() != kq::refl::PropertyKind::List)
        return false;
    const kq::refl::Value value = p.read(obj);
    // A value that holds no QObject* counts as null, so the property is assignable.
    QObject* const* held = std::get_if<QObject*>(&value);
    return IsAssignableObject(held != nullptr ? *held : nullptr, excludeComponents);
}

bool XPersistence::IsAssignableObject(const QObject* held, bool excludeComponents) {
    // Null is always assignable; an object that is held, only when components are excluded and its
    // class is a component.
    return held == nullptr || (excludeComponents && IsComponent(*held->metaObject()));
}

bool XPersistence::IsDescendingClass(const QMetaObject& cls,
                                     const std::vector<std::string>& names) {
    for (const QMetaObject* c = &cls; c != nullptr; c = c->superClass()) {
        for (const std::string& name : names) {
            if (name == c->className()) return true;
        }
    }
    return false;
}

namespace {

// The first class of the chain of `cls` whose name is one of `names`; null when there is none.
const char* FirstNamed(const QMetaObject& cls, std::initializer_list<std::string_view> names) {
    // The nearest class wins: every name is tried on a class before moving up to its superclass.
    // The answer is the class's own name, which IsGenericList searches next.
    for (const QMetaObject* c = &cls; c != nullptr; c = c->superClass()) {
        for (std::string_view name : names) {
            if (name == c->className()) return c->className();
        }
    }
    return nullptr;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    return kq::text::findNoCase(text, word) != std::string_view::npos;
}

}  // namespace

// An empty word accepts any of the four lists. Otherwise, for a class under XStringList, "string"
// gives true because case is ignored, and "Integer" gives false.
bool XPersistence::IsGenericList(const QMetaObject& cls, std::string_view word) {
    const char* list =
        FirstNamed(cls, {"XObjectList", "XStringList", "XIntegerList", "XDoubleList"});
    return list != nullptr && (word.empty() || ContainsIgnoringCase(list, word));
}

bool XPersistence::IsGenericDictionary(const QMetaObject& cls) {
    return FirstNamed(cls, {"XObjectDictionary"}) != nullptr;
}

bool XPersistence::IsCollection(const QMetaObject& cls) {
    return FirstNamed(cls, {"TCollection"}) != nullptr;
}

bool XPersistence::IsComponent(const QMetaObject& cls) {
    // QWidget is named here and in IsControl, so every widget counts as both a component and a
    // control.
    return FirstNamed(cls, {"TComponent", "XCustomComponent", "QWidget"}) != nullptr;
}

bool XPersistence::IsControl(const QMetaObject& cls) {
    return FirstNamed(cls, {"TControl", "QWidget"}) != nullptr;
}

bool XPersistence::IsList(const QMetaObject& cls) {
    return FirstNamed(cls, {"TList"}) != nullptr;
}

bool XPersistence::IsBitmap(const QMetaObject& cls) {
    return FirstNamed(cls, {"TBitmap", "TPicture", "XBitmap"}) != nullptr;
}

bool XPersistence::IsStrings(const QMetaObject& cls) {
    return FirstNamed(cls, {"TStrings"}) != nullptr;
}

bool XPersistence::IsFont(const QMetaObject& cls) {
    return FirstNamed(cls, {"TFont", "txFont"}) != nullptr;
}

// The comparison is exact, so a name in other letter case or with a qualifier is not a colour.
bool XPersistence::IsColor(std::string_view typeName) {
    return typeName == "TAlphaColor" || typeName == "TColor" || typeName == "TGraphicsColor";
}

bool XPersistence::IsStrokeKind(std::string_view typeName) {
    return typeName == "XGraphicsStrokeKind";
}

bool XPersistence::IsFillKind(std::string_view typeName) {
    return typeName == "XGraphicsFillKind";
}

bool XPersistence::IsDate(std::string_view typeName) {
    return typeName == "TDate";
}

bool XPersistence::IsDateTime(std::string_view typeName) {
    return typeName == "TDateTime";
}

bool XPersistence::IsTime(std::string_view typeName) {
    return typeName == "TTime";
}

// A function-local static: it is built on the first call, its initialisation is thread-safe since
// C++11, and every run shares this one instance.
std::recursive_mutex& XPersistence::RunMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
