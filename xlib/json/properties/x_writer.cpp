#include "xlib/json/properties/x_writer.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <exception>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/collection.h"
#include "platform/reflection/methods.h"
#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/object_list.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/value_lists.h"
#include "platform/reflection/xbitmap.h"
#include "xlib/json/properties/x_paths.h"
#include "xlib/json/properties/x_persistence_io.h"
#include "zorv/client/tlogtest.h"

namespace {

// "#RRGGBB" with upper-case digits; the alpha byte is dropped. 0 is "gcNull".
std::string ColorText(TAlphaColor color) {
    if (color.value == 0) return "gcNull";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(color.value >> shift) & 0xF];
    return text;
}

// Every property the writer reads comes from the list of the object's own class.
constexpr kq::refl::Property::OwnClass kOwnClass{};

}  // namespace

XWriter::XWriter(std::string& AStream)
    : FStream(AStream), FWriter(std::make_unique<XJSONWriter>(AStream)) {}

XWriter::~XWriter() = default;

void XWriter::DoLog(const std::string& text) {
    if (FLog && FonLog) FonLog(text);
}

void XWriter::SetMode(int value) {
    fMode = value;
    switch (value) {
        case 0:
            DoLog("MODE 0 (default)");
            break;
        case 1:
            DoLog("MODE 1 (AM Ex Mode)");
            break;
        case 2:
            DoLog("MODE 2 (AM Inc Mode)");
            break;
        default:
            break;
    }
}

void XWriter::SetExcludedComponents(bool value) {
    FExcludeComponents = value;
    DoLog(value ? "Exclude Components TRUE" : "Exclude Components FALSE");
}

void XWriter::SetExcludeEvents(bool value) {
    FExcludeEvents = value;
    DoLog(value ? "Exclude Events TRUE" : "Exclude Events FALSE");
}

void XWriter::SetExcludeProperties(std::vector<std::string> list) {
    FExcludeProperties = std::move(list);
}

std::string XWriter::ChopIndex(const std::string& path, std::string_view segment) {
    return kq::json::paths::chopIndex(path, segment);
}

bool XWriter::CheckWild(const std::string& path) const {
    if (path.find("xmonitor") != std::string::npos) {
        for (const std::string& prefix : FWildIncs)
            zorvCFG("XWriter").Send("WILD:" + path, prefix, xNormal);
    }
    return kq::json::paths::startsWithAny(path, FWildIncs);
}

void XWriter::GetWildIncs() {
    FWildIncs = kq::json::paths::wildPrefixes(fMode == 2 ? fIncProps : fExProps);
    zorvCFG("XWriter").Send("Wildincs", FWildIncs);
}

bool XWriter::IsExcludedName(const std::string& name) const {
    return kq::json::paths::inList(name, FExcludeProperties);
}

bool XWriter::CheckProp(const QObject& /*obj*/, const kq::refl::Property& p) {
    const std::string& owner = FWriter->fFullName;
    // Without a list to test and without trace only the path is recorded: build it in place.
    if (!IsTesting() && !(p.isEvent() && FExcludeEvents)) {
        if (fDoPropList) fPropList.push_back(owner, p.name());
        return true;
    }
    std::string reason;
    bool write = true;
    std::string tested;
    std::string path;
    path.reserve(owner.size() + 1 + p.name().size());
    path.append(owner).append(".").append(p.name());
    try {
        tested = FWriter->fObjName.empty() ? path : ChopIndex(path, ".Item");
        if (p.isEvent() && FExcludeEvents) {
            write = false;
            reason = "   '{EXCLUDED}: exEvents " + path + "',";
        } else if (fMode == 1 && kq::json::paths::inList(tested, fExProps)) {
            write = false;
            reason = "   '{EXCLUDED}: ISin ExProps " + tested + "',";
        } else if (fMode == 2 && !kq::json::paths::inList(tested, fIncProps) &&
                   !CheckWild(tested)) {
            write = false;
            reason = "   '{EXCLUDED}: NOTin IncProps " + tested + "',";
        }
    } catch (const std::exception& e) {
        zorvCFG("XWriter").error("CheckProp", e.what());
        DoLog(std::string("   ERROR - ") + e.what());
        return false;
    }
    if (FLog && (write ? !FLogOnlyExcluded : true) && (!p.isEvent() || FLogEvents)) {
        DoLog("");
        DoLog("PFN TO CHECK: " + tested);
        DoLog("Full Name: \"" + path + "\"");
        if (!reason.empty()) DoLog(reason);
        DoLog("   Writer ffullname: " + FWriter->fFullName);
        DoLog("   pname: " + p.name());
        if (!FWriter->fObjName.empty()) DoLog("   **CHOPPEDLSIT: " + tested);
    }
    if (write && fDoPropList) fPropList.push_back(path);
    return write;
}

void XWriter::Write(QObject* AObject) {
    if (fMode == 1 || fMode == 2) GetWildIncs();
    if (AObject == nullptr) {
        // The token writer takes only an object or array at the top; nothing else is written.
        FStream.append("null");
        return;
    }
    WriteObject(AObject);
}

void XWriter::WriteArray(const std::string& name, const XObjectArray& objects) {
    FWriter->WriteBeginObject();
    FWriter->WriteName(name);
    FWriter->WriteBeginArray();
    for (QObject* object : objects) WriteSingleObject(object);
    FWriter->WriteEndArray();
    FWriter->WriteEndObject();
}

void XWriter::WriteObject(QObject* obj) {
    if (obj == nullptr) {
        FWriter->WriteNull();
    } else if (WriteContainer(*obj)) {
        // written as its container form
    } else if (auto* io = dynamic_cast<IXPersistenceIO*>(FIOReference);
               io != nullptr && io->NeedsObjectReference(*obj->metaObject())) {
        FWriter->WriteString(io->GetObjectReference(*obj));
    } else {
        WriteSingleObject(obj);
    }
}

bool XWriter::WriteContainer(QObject& obj) {
    // The class tests name our container classes, so the casts below hold; a class of the same
    // name that is not ours is written as a plain object.
    switch (FactsOf(*obj.metaObject()).form) {
        case Form::Object:
            return false;
        case Form::StringList:
        case Form::Strings:
            if (auto* strings = qobject_cast<TStrings*>(&obj)) {
                WriteGenericStringList(strings->lines());
                return true;
            }
            return false;
        case Form::IntegerList:
            if (auto* ints = qobject_cast<XIntegerList*>(&obj)) {
                WriteGenericIntegerList(*ints);
                return true;
            }
            return false;
        case Form::DoubleList:
            if (auto* doubles = qobject_cast<XDoubleList*>(&obj)) {
                WriteGenericDoubleList(*doubles);
                return true;
            }
            return false;
        case Form::ObjectList:
            if (auto* objects = qobject_cast<XObjectList*>(&obj)) {
                WriteGenericObjectList(*objects);
                return true;
            }
            return false;
        case Form::Dictionary:
            if (auto* dict = qobject_cast<XObjectDictionary*>(&obj)) {
                WriteGenericDictionary(*dict);
                return true;
            }
            return false;
        case Form::List:
            if (auto* list = qobject_cast<TList*>(&obj)) {
                WriteList(*list);
                return true;
            }
            return false;
        case Form::Collection:
            if (auto* coll = qobject_cast<TCollection*>(&obj)) {
                WriteCollection(*coll);
                return true;
            }
            return false;
        case Form::Bitmap:
            if (auto* bmp = qobject_cast<XBitmap*>(&obj)) {
                WriteBitmap(*bmp);
                return true;
            }
            return false;
    }
    return false;
}

void XWriter::WriteSingleObject(QObject* obj) {
    FWriter->WriteBeginObject();
    if (obj != nullptr) {
        if (!ClassTypeVariable.empty()) {
            FWriter->WriteName(ClassTypeVariable).WriteString(obj->metaObject()->className());
        }
        WriteProperties(*obj);
    }
    FWriter->WriteEndObject();
}

const XWriter::ClassFacts& XWriter::FactsOf(const QMetaObject& cls) {
    // A run meets few classes; the shared, locked property table and the class-name tests are
    // asked once per class.
    // Objects of one class mostly come one after another (list items): that class is tried first.
    if (FLastClass < FClasses.size() && FClasses[FLastClass].cls == &cls) {
        return FClasses[FLastClass];
    }
    for (std::size_t i = 0; i < FClasses.size(); ++i) {
        if (FClasses[i].cls == &cls) {
            FLastClass = i;
            return FClasses[i];
        }
    }
    ClassFacts facts;
    facts.cls = &cls;
    facts.props = &kq::refl::propertiesOf(cls);
    facts.component = XPersistence::IsComponent(cls);
    facts.font = XPersistence::IsFont(cls);
    // The first form that the class passes, in this order.
    if (XPersistence::IsGenericList(cls, "String")) {
        facts.form = Form::StringList;
    } else if (XPersistence::IsGenericList(cls, "Integer")) {
        facts.form = Form::IntegerList;
    } else if (XPersistence::IsGenericList(cls, "Double")) {
        facts.form = Form::DoubleList;
    } else if (XPersistence::IsGenericList(cls)) {
        facts.form = Form::ObjectList;
    } else if (XPersistence::IsGenericDictionary(cls)) {
        facts.form = Form::Dictionary;
    } else if (XPersistence::IsList(cls)) {
        facts.form = Form::List;
    } else if (XPersistence::IsCollection(cls)) {
        facts.form = Form::Collection;
    } else if (XPersistence::IsBitmap(cls)) {
        facts.form = Form::Bitmap;
    } else if (XPersistence::IsStrings(cls)) {
        facts.form = Form::Strings;
    }
    FClasses.push_back(facts);
    FLastClass = FClasses.size() - 1;
    return FClasses.back();
}

const kq::refl::ClassProperties& XWriter::PropertiesOf(const QObject& obj) {
    return *FactsOf(*obj.metaObject()).props;
}

void XWriter::WriteProperties(const QObject& obj) {
    for (const kq::refl::Property* p : PropertiesOf(obj).publishedSorted()) {
        WriteProperty(obj, *p);
    }
}

void XWriter::WriteProperty(const QObject& obj, const kq::refl::Property& p) {
    const bool checked = fMode == 1 || fMode == 2;
    // Nothing to test and no trace: the property is written and its path, the writer's full
    // name of the member, recorded.
    const bool plain = checked && !IsTesting() && !p.isEvent();
    if (!plain) {
        bool write = true;
        if (checked) {
            write = CheckProp(obj, p);
        } else if (auto* asks = dynamic_cast<IXPersistence*>(const_cast<QObject*>(&obj))) {
            write = asks->CanSaveProperty(const_cast<QObject&>(obj), p.name(), p.kind());
        } else {
            write = !IsExcludedName(p.name());
        }
        if (FLog) {
            if (!write) {
                DoLog("   Skipped " + p.name());
            } else if (!FLogOnlyExcluded) {
                DoLog("   Writing " + p.name());
            }
        }
        if (!write) return;
    }
    if (FOnCustomWriteProperty) {
        // The hook may take the member over: it writes it itself, or leaves it out.
        bool write = true;
        FOnCustomWriteProperty(obj, p.name(), p.kind(), *this, write);
        if (!write) {
            if (plain && fDoPropList) fPropList.push_back(FWriter->fFullName, p.name());
            return;
        }
    }
    FWriter->WriteName(p.name());
    // The writer's full name of the member just named.
    if (plain && fDoPropList) fPropList.push_back(FWriter->fFullName, p.name());
    if (p.kind() == kq::refl::PropertyKind::Class || p.kind() == kq::refl::PropertyKind::List) {
        const kq::refl::Value value = p.read(obj, kOwnClass);
        QObject* const* slot = std::get_if<QObject*>(&value);
        QObject* held = slot != nullptr ? *slot : nullptr;
        const bool component = held != nullptr && FactsOf(*held->metaObject()).component;
        bool assignable = held == nullptr || (FExcludeComponents && component);
        if (FOnCustomIsAssignableProperty) FOnCustomIsAssignableProperty(obj, p.name(), assignable);
        if (!assignable) {
            WriteObject(held);
        } else if (component) {
            FWriter->WriteString(held->objectName().toStdString());  // a component by its name
        } else {
            FWriter->WriteString("");  // a missing object is an empty text, not null
        }
        return;
    }
    WritePropInfoValue(obj, p);
    // A font says that its size counts device-independent pixels (not points), so a reader
    // that knows both can tell.
    if (std::string_view(p.name()) == "Size" && FactsOf(*obj.metaObject()).font) {
        FWriter->WriteName("IsFMX").WriteBoolean(true);
    }
}

void XWriter::WriteEvent(const QObject& obj, const kq::refl::Property& p) {
    // The handler is written as the name of the root object's method it calls; without a root
    // object there is nothing to name it by.
    const std::optional<TMethod> handler = p.readEvent(obj);
    if (!handler || !handler->isAssigned() || FRootObject == nullptr) {
        FWriter->WriteNull();
        return;
    }
    FWriter->WriteString(kq::refl::publishedMethodName(*FRootObject, *handler));
}

void XWriter::WritePropInfoValue(const QObject& obj, const kq::refl::Property& p) {
    using kq::refl::PropertyKind;
    if (p.isEvent()) {
        WriteEvent(obj, p);
        return;
    }
    // Texts go through buffers kept for the run instead of a fresh Value each, and a QString
    // goes to the writer as it is held.
    using TextForm = kq::refl::Property::TextForm;
    if (p.kind() == PropertyKind::String) {
        switch (p.readTextAsHeld(obj, kOwnClass, FQText, FText)) {
            case TextForm::Utf16:
                WriteQText(FQText);
                return;
            case TextForm::Utf8:
                FWriter->WriteString(FText);
                return;
            case TextForm::None:
                break;
        }
        FWriter->WriteNull();
        return;
    }
    if (p.kind() == PropertyKind::StringList) {
        switch (p.readLinesAsHeld(obj, kOwnClass, FQLines, FLines)) {
            case TextForm::Utf16:
                WriteGenericStringList(FQLines);
                return;
            case TextForm::Utf8:
                FWriter->WriteBeginArray();
                for (const std::string& line : FLines) FWriter->WriteString(line);
                FWriter->WriteEndArray();
                return;
            case TextForm::None:
                break;
        }
        FWriter->WriteNull();
        return;
    }
    const kq::refl::Value value = p.read(obj, kOwnClass);
    if (std::holds_alternative<std::monostate>(value)) {
        FWriter->WriteNull();
        return;
    }
    switch (p.kind()) {
        case PropertyKind::Integer:
        case PropertyKind::Int64:
        case PropertyKind::Enumeration:  // the ordinal, not the name
        case PropertyKind::Set:          // the bit mask
            FWriter->WriteInteger(std::get<std::int64_t>(value));
            return;
        case PropertyKind::Float:
            FWriter->WriteDouble(std::get<double>(value));
            return;
        case PropertyKind::DateTime:
            FWriter->WriteDouble(std::get<TDateTime>(value).days);
            return;
        case PropertyKind::Color:
            FWriter->WriteString(ColorText(std::get<TAlphaColor>(value)));
            return;
        case PropertyKind::String:
            FWriter->WriteString(std::get<std::string>(value));
            return;
        case PropertyKind::Char:
            FWriter->WriteString(QString(QChar(std::get<char16_t>(value))).toStdString());
            return;
        case PropertyKind::Boolean:
            FWriter->WriteBoolean(std::get<bool>(value));
            return;
        case PropertyKind::StringList:
            FWriter->WriteBeginArray();
            for (const std::string& line : std::get<std::vector<std::string>>(value)) {
                FWriter->WriteString(line);
            }
            FWriter->WriteEndArray();
            return;
        case PropertyKind::Class:
        case PropertyKind::List:
        case PropertyKind::Variant:
        case PropertyKind::Other:
            break;
    }
    FWriter->WriteNull();
}

void XWriter::WriteGenericObjectList(const XObjectList& list) {
    const std::string rootName(FWriter->PendingName());
    const std::string oldRootName = FWriter->fFullName;
    FWriter->WriteBeginArray();
    const bool paths = fDoPropList && (fMode == 1 || fMode == 2);
    if (paths && list.count() > 0 && list.itemAt(0) != nullptr) {
        // The items of a list are mostly of one class: room for their paths at once, rather than
        // the path list moving them each time it grows through a long list. Never less than
        // doubling, so lists side by side still grow it geometrically. A path of an item is the
        // list's own name, the item's and the property's: guessed at 32 characters beyond the
        // list's name.
        const std::size_t perItem = PropertiesOf(*list.itemAt(0)).publishedSorted().size();
        const std::size_t more = static_cast<std::size_t>(list.count()) * perItem;
        const std::size_t wanted = fPropList.size() + more;
        if (wanted > fPropList.capacity()) {
            const std::size_t chars = fPropList.textSize() + more * (rootName.size() + 32);
            fPropList.reserve(std::max(wanted, 2 * fPropList.capacity()),
                              std::max(chars, 2 * fPropList.textCapacity()));
        }
    }
    std::string& objName = FWriter->fObjName;
    for (qsizetype i = 0; i < list.count(); ++i) {
        objName.assign(rootName).append(".Item").append(std::to_string(i));
        const std::size_t pathsBefore = fPropList.size();
        const std::size_t charsBefore = fPropList.textSize();
        WriteSingleObject(list.itemAt(i));
        // The first item shows what the others need, nested objects included: room for them
        // now, while there is little to move.
        if (i == 0 && paths && list.count() > 1) {
            const auto rest = static_cast<std::size_t>(list.count() - 1);
            const std::size_t perItem = fPropList.size() - pathsBefore;
            // Item indexes grow longer than the first one's single digit.
            const std::size_t indexDigits = std::to_string(list.count() - 1).size() - 1;
            const std::size_t charsPerItem =
                fPropList.textSize() - charsBefore + perItem * indexDigits;
            const std::size_t wanted = fPropList.size() + rest * perItem;
            const std::size_t chars = fPropList.textSize() + rest * charsPerItem;
            if (wanted > fPropList.capacity() || chars > fPropList.textCapacity()) {
                fPropList.reserve(std::max(wanted, 2 * fPropList.capacity()),
                                  std::max(chars, 2 * fPropList.textCapacity()));
            }
        }
    }
    FWriter->WriteEndArray();
    FWriter->fObjName.clear();
    FWriter->fFullName = oldRootName;
}

void XWriter::WriteQText(const QString& text) {
    // Most texts are ASCII and go out from the UTF-16 units; the others as their UTF-8.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.constData()),
                                    static_cast<std::size_t>(text.size()));
    if (!FWriter->WriteAsciiString(units)) {
        FText = text.toStdString();
        FWriter->WriteString(FText);
    }
}

void XWriter::WriteGenericStringList(const QStringList& lines) {
    FWriter->WriteBeginArray();
    for (const QString& line : lines) WriteQText(line);
    FWriter->WriteEndArray();
}

void XWriter::WriteGenericIntegerList(const XIntegerList& list) {
    FWriter->WriteBeginArray();
    for (int value : list.values()) FWriter->WriteInteger(value);
    FWriter->WriteEndArray();
}

void XWriter::WriteGenericDoubleList(const XDoubleList& list) {
    FWriter->WriteBeginArray();
    for (double value : list.values()) FWriter->WriteDouble(value);
    FWriter->WriteEndArray();
}

void XWriter::WriteGenericDictionary(const XObjectDictionary& dict) {
    // [{"key":{...}}, ...] in the dictionary's order. The values are written under the path of
    // their key (root.key.x), as the token writer names objects begun without an item name.
    FWriter->WriteBeginArray();
    for (qsizetype i = 0; i < dict.count(); ++i) {
        FWriter->WriteBeginObject();
        FWriter->WriteName(dict.keyAt(i).toStdString());
        WriteSingleObject(dict.valueAt(i));
        FWriter->WriteEndObject();
    }
    FWriter->WriteEndArray();
}

void XWriter::WriteList(const TList& list) {
    FWriter->WriteBeginArray();
    for (qsizetype i = 0; i < list.count(); ++i) WriteSingleObject(list.itemAt(i));
    FWriter->WriteEndArray();
}

void XWriter::WriteCollection(const TCollection& coll) {
    FWriter->WriteBeginArray();
    for (qsizetype i = 0; i < coll.count(); ++i) WriteSingleObject(coll.itemAt(i));
    FWriter->WriteEndArray();
}

void XWriter::WriteBitmap(const XBitmap& bmp) {
    // Two upper-case hexadecimal digits per byte of the saved image; "" for an empty one.
    FWriter->WriteString(bmp.data().toHex().toUpper().toStdString());
}
