#include "xlib/json/properties/x_reader.h"

#include <QObject>
#include <QSet>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "platform/reflection/collection.h"
#include "platform/reflection/methods.h"
#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/object_list.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/value_lists.h"
#include "platform/reflection/xbitmap.h"
#include "platform/text/ascii_text.h"
#include "xlib/json/properties/x_paths.h"
#include "xlib/json/properties/x_persistence_io.h"
#include "zorv/client/tlogtest.h"

using kq::json::EConvertError;

namespace {

// The type kind as the trace names it.
const char* KindText(kq::refl::PropertyKind kind) {
    using kq::refl::PropertyKind;
    switch (kind) {
        case PropertyKind::Integer:
        case PropertyKind::Color:
            return "tkInteger";
        case PropertyKind::Int64:
            return "tkInt64";
        case PropertyKind::Float:
        case PropertyKind::DateTime:
            return "tkFloat";
        case PropertyKind::String:
            return "tkUString";
        case PropertyKind::Char:
            return "tkWChar";
        case PropertyKind::Boolean:
        case PropertyKind::Enumeration:
            return "tkEnumeration";
        case PropertyKind::Set:
            return "tkSet";
        case PropertyKind::StringList:
        case PropertyKind::Class:
        case PropertyKind::List:
            return "tkClass";
        case PropertyKind::Variant:
            return "tkVariant";
        case PropertyKind::Other:
            break;
    }
    return "tkUnknown";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "gcNull" is 0; "#RRGGBB" (either case) is that colour, opaque. Anything else is refused.
TAlphaColor ParseColor(const std::string& text) {
    if (text == "gcNull") return TAlphaColor(0);
    std::uint32_t rgb = 0;
    bool ok = text.size() == 7 && text[0] == '#';
    for (std::size_t i = 1; ok && i < text.size(); ++i) {
        const int d = HexDigit(text[i]);
        ok = d >= 0;
        rgb = rgb << 4 | static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    if (!ok) throw EConvertError("'" + text + "' is not a valid colour");
    return TAlphaColor(rgb | 0xFF000000u);
}

// Bytes from two hexadecimal digits (either case) each; "" gives none.
QByteArray BytesFromHex(const std::string& text) {
    QByteArray bytes;
    if (text.size() % 2 != 0) throw EConvertError("'" + text.substr(0, 20) + "' is not an image");
    bytes.reserve(static_cast<qsizetype>(text.size() / 2));
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError("'" + text.substr(0, 20) + "' is not an image");
        bytes.append(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

// Failures after which the token reader cannot be driven further: text that is not JSON, found
// while looking ahead, and the end of the text inside a value.
bool EndsTheText(const std::exception& e) {
    return dynamic_cast<const XJSONReader::EUnterminatedArray*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EUnterminatedObject*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::ENameExpected*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EColonExpected*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EMultipleRootNotAllowed*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EExpectedValue*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EObjectOrArrayExpected*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::ETooManyDepthLevels*>(&e) != nullptr ||
           dynamic_cast<const XJSONReader::EEndOfInputReached*>(&e) != nullptr;
}

}  // namespace

XReader::XReader(std::string_view AStream) : FReader(std::make_unique<XJSONReader>(AStream)) {}

XReader::XReader(std::string&& AStream)
    : FReader(std::make_unique<XJSONReader>(std::move(AStream))) {}

XReader::~XReader() = default;

void XReader::doLog(const std::string& text) {
    if (Flog && Fonlog) Fonlog(text);
}

void XReader::setmode(int value) {
    Fmode = value;
    switch (value) {
        case 0:
            doLog("MODE 0 (default)");
            break;
        case 1:
            doLog("MODE 1 (AM Ex Mode)");
            break;
        case 2:
            doLog("MODE 2 (AM Inc Mode)");
            break;
        default:
            break;
    }
}

void XReader::SetExcludedComponents(bool value) {
    FExcludeComponents = value;
    doLog(value ? "Exclude Components TRUE" : "Exclude Components FALSE");
}

void XReader::SetExcludeEvents(bool value) {
    FExcludeEvents = value;
    doLog(value ? "Exclude Events TRUE" : "Exclude Events FALSE");
}

void XReader::SetExcludeProperties(std::vector<std::string> list) {
    FExcludeProperties = std::move(list);
}

std::string XReader::ChopIndex(const std::string& path, std::string_view segment) {
    std::string chopped = kq::json::paths::chopIndex(path, segment);
    for (auto at = chopped.find(".."); at != std::string::npos; at = chopped.find("..", at)) {
        chopped.erase(at, 1);
    }
    return chopped;
}

bool XReader::CheckWild(const std::string& path) const {
    return kq::json::paths::startsWithAny(path, FWildIncs);
}

void XReader::GetWildIncs() {
    FWildIncs = kq::json::paths::wildPrefixes(Fmode == 2 ? fIncProps : fExProps);
    zorvCFG("XReader").Send("WildIncs", FWildIncs);
}

bool XReader::IsExcludedName(const std::string& name) const {
    return kq::json::paths::inList(name, FExcludeProperties);
}

bool XReader::CheckProp(const QObject& /*obj*/, const kq::refl::Property& p) {
    const bool excludedEvent = p.isEvent() && FExcludeEvents;
    // Nothing to test and nothing to trace: every property is read.
    if (!Flog && Fmode == 1 && fExProps.empty() && !excludedEvent) return true;
    const std::string path = FReader->fFullName + "." + p.name();
    const std::string tested = FReader->fObjName.empty() ? path : ChopIndex(path, ".Item");
    std::string reason;
    bool read = true;
    if (excludedEvent) {
        read = false;
        reason = "   '{EXCLUDED}: exEvents " + path + "',";
    } else if (Fmode == 1 && kq::json::paths::inList(tested, fExProps)) {
        read = false;
        reason = "   '{EXCLUDED}: ISin ExProps " + tested + "',";
    } else if (Fmode == 2 && !kq::json::paths::inList(tested, fIncProps) && !CheckWild(tested)) {
        read = false;
        reason = "   '{EXCLUDED}: NOTin IncProps " + tested + "',";
    }
    if (Flog && (read ? !FlogOnlyExcluded : true) && (!p.isEvent() || Flogevents)) {
        doLog("PROPP: " + path);
        doLog("");
        doLog("Full Name: \"" + path + "\"");
        if (!reason.empty()) doLog(reason);
        doLog("   Reader ffullname: " + FReader->fFullName);
        doLog("   pname: " + p.name());
        if (!FReader->fObjName.empty()) doLog("   **CHOPPEDLSIT: " + tested);
    }
    return read;
}

void XReader::Read(QObject* AObject) {
    if (Fmode == 1 || Fmode == 2) GetWildIncs();
    ReadObject(AObject);
}

std::unique_ptr<QObject> XReader::Read(const QMetaObject& AClass) {
    if (Fmode == 1 || Fmode == 2) GetWildIncs();
    return ReadSingleObject(AClass);
}

std::vector<std::unique_ptr<QObject>> XReader::ReadArray(const std::string& name,
                                                         const QMetaObject& itemClass) {
    if (Fmode == 1 || Fmode == 2) GetWildIncs();
    std::vector<std::unique_ptr<QObject>> objects;
    FReader->ReadBeginObject();
    while (FReader->HasNext()) {
        if (!kq::text::equalsNoCase(FReader->ReadName(), name)) {
            FReader->SkipValue();
            continue;
        }
        objects.clear();  // of two members of that name the later wins
        FReader->ReadBeginArray();
        while (FReader->HasNext()) {
            if (FReader->IsNull()) {
                FReader->ReadNull();
            } else {
                objects.push_back(ReadSingleObject(itemClass));
            }
        }
        FReader->ReadEndArray();
    }
    FReader->ReadEndObject();
    return objects;
}

void XReader::ReadObject(QObject* obj) {
    if (obj == nullptr) {
        FReader->ReadNull();
    } else if (!ReadContainer(*obj)) {
        ReadSingleObject(*obj);
    }
}

bool XReader::ReadContainer(QObject& obj) {
    // The first form that the object's class passes, in this order.
    const QMetaObject& cls = *obj.metaObject();
    if (Passes(cls, kStringListForm)) {
        if (auto* lines = qobject_cast<TStrings*>(&obj)) {
            lines->setLines(ReadGenericStringList());
            return true;
        }
    }
    if (Passes(cls, kDoubleListForm)) {
        if (auto* list = qobject_cast<XDoubleList*>(&obj)) {
            ReadGenericDoubleList(*list);
            return true;
        }
    }
    if (Passes(cls, kIntegerListForm)) {
        if (auto* list = qobject_cast<XIntegerList*>(&obj)) {
            ReadGenericIntegerList(*list);
            return true;
        }
    }
    if (Passes(cls, kGenericListForm)) {
        if (auto* list = qobject_cast<XObjectList*>(&obj)) {
            ReadGenericObjectList(*list);
            return true;
        }
    }
    if (Passes(cls, kDictionaryForm)) {
        if (auto* dict = qobject_cast<XObjectDictionary*>(&obj)) {
            ReadGenericDictionary(*dict);
            return true;
        }
    }
    if (Passes(cls, kListForm)) {
        if (auto* list = qobject_cast<TList*>(&obj)) {
            ReadList(*list);
            return true;
        }
    }
    if (Passes(cls, kCollectionForm)) {
        if (auto* coll = qobject_cast<TCollection*>(&obj)) {
            ReadCollection(*coll);
            return true;
        }
    }
    if (Passes(cls, kBitmapForm)) {
        if (auto* bmp = qobject_cast<XBitmap*>(&obj)) {
            ReadBitmap(*bmp);
            return true;
        }
    }
    if (Passes(cls, kStringsForm)) {
        if (auto* lines = qobject_cast<TStrings*>(&obj)) {
            lines->setLines(ReadGenericStringList());
            return true;
        }
    }
    return false;
}

bool XReader::Passes(const QMetaObject& cls, unsigned forms) {
    // A run meets few classes; the class-name tests, which walk the ancestors, run once each.
    for (const ClassForms& known : FClasses) {
        if (known.cls == &cls) return (known.forms & forms) != 0;
    }
    unsigned found = 0;
    if (XPersistence::IsGenericList(cls, "String")) found |= kStringListForm;
    if (XPersistence::IsGenericList(cls, "Double")) found |= kDoubleListForm;
    if (XPersistence::IsGenericList(cls, "Integer")) found |= kIntegerListForm;
    if (XPersistence::IsGenericList(cls)) found |= kGenericListForm;
    if (XPersistence::IsGenericDictionary(cls)) found |= kDictionaryForm;
    if (XPersistence::IsList(cls)) found |= kListForm;
    if (XPersistence::IsCollection(cls)) found |= kCollectionForm;
    if (XPersistence::IsBitmap(cls)) found |= kBitmapForm;
    if (XPersistence::IsStrings(cls)) found |= kStringsForm;
    FClasses.push_back({&cls, found});
    return (found & forms) != 0;
}

std::string XReader::ReadClassTypeMember() {
    if (FReader->Peek() != jstoName || FReader->PeekName() != ClassTypeVariable) {
        throw ETMSFNCReaderException("\"" + ClassTypeVariable +
                                     "\" property not found in Object descriptor.");
    }
    FReader->ReadName();
    return FReader->ReadString();
}

void XReader::ReadSingleObject(QObject& obj) {
    FReader->ReadBeginObject();
    if (!ClassTypeVariable.empty()) ReadClassTypeMember();
    ReadProperties(obj);
    FReader->ReadEndObject();
}

std::unique_ptr<QObject> XReader::ReadSingleObject(const QMetaObject& AClass) {
    FReader->ReadBeginObject();
    std::string className;
    if (!ClassTypeVariable.empty()) className = ReadClassTypeMember();
    if (className.empty()) className = AClass.className();
    std::unique_ptr<QObject> item;
    try {
        // The IO reference may make the object; else the class registry makes it by name.
        if (auto* base = dynamic_cast<IXBasePersistenceIO*>(FIOReference)) {
            item = base->CreateObject(className, AClass);
        } else if (auto* io = dynamic_cast<IXPersistenceIO*>(FIOReference)) {
            item = io->CreateObject(className, AClass);
        }
        if (item != nullptr && !item->metaObject()->inherits(&AClass)) {
            throw ETMSFNCReaderException(kq::refl::wrongBaseText(className, AClass.className()));
        }
        if (item != nullptr) {
            // made by the IO reference
        } else if (&AClass == &QObject::staticMetaObject && className == AClass.className()) {
            item = std::make_unique<QObject>();  // the plain object class of a plain list
        } else {
            item = XPersistence::CreateObject(className, &AClass);
        }
    } catch (const std::exception& e) {
        zorvCFG("XReader").error("ReadGenericObjectList " + className, e.what());
        throw;
    }
    ReadProperties(*item);
    FReader->ReadEndObject();
    return item;
}

void XReader::ReadProperties(QObject& obj) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(obj);
    while (FReader->HasNext()) {
        const kq::refl::Property* p = props.findPublished(FReader->ReadNameView());
        if (p == nullptr) {
            FReader->SkipValue();
        } else {
            ReadProperty(obj, *p);
        }
    }
}

void XReader::SkipToDepth(std::size_t depth) {
    while (FReader->Depth() > depth) {
        switch (FReader->Peek()) {
            case jstoEndObject:
                FReader->ReadEndObject();
                break;
            case jstoEndArray:
                FReader->ReadEndArray();
                break;
            case jstoEOF:
                throw XJSONReader::EUnterminatedObject();
            default:
                FReader->SkipValue();
                break;
        }
    }
    // Back at the member: its value may still be waiting (a read that did not fit it).
    const XJSONToken next = FReader->Peek();
    if (next != jstoName && next != jstoEndObject) FReader->SkipValue();
}

void XReader::ReadProperty(QObject& obj, const kq::refl::Property& p) {
    bool read = true;
    if (Fmode == 1 || Fmode == 2) {
        read = CheckProp(obj, p);
    } else if (auto* asks = dynamic_cast<IXPersistence*>(&obj)) {
        read = asks->CanLoadProperty(obj, p.name(), p.kind());
    } else {
        read = !IsExcludedName(p.name());
    }
    if (!read) {
        FReader->SkipValue();
        return;
    }
    if (FOnCustomReadProperty) {
        // The hook may take the value over; it then reads or skips it itself.
        FOnCustomReadProperty(obj, p.name(), p.kind(), *this, read);
        if (!read) return;
    }
    const bool nested = p.kind() == kq::refl::PropertyKind::Class ||
                        p.kind() == kq::refl::PropertyKind::List ||
                        p.kind() == kq::refl::PropertyKind::StringList;
    const std::size_t depth = FReader->Depth();
    // The reader's names, to put back however a failed value leaves them, and the member as the
    // text spells it, for the record of such a value. Kept in storage of this nesting level, so
    // a run copies them without allocating.
    SavedNames& names = SaveNames();
    const NamesRelease release{FSavedLevel};
    std::string found;
    try {
        found = FReader->PeekValueText();
        if (nested) {
            ReadClassValue(obj, p);
        } else {
            ReadPropInfoValue(obj, p);
            if (p.name() == "Size" && XPersistence::IsFont(*obj.metaObject())) ReadFontUnit(obj, p);
        }
    } catch (const EMalformedValue&) {
        throw;  // told where it was found, further down
    } catch (const std::exception& e) {
        if (nested) {
            doLog("FAIL " + p.name() + " (" + e.what() + ") " + " xreader.readproperty");
        } else {
            doLog("SET FAIL " + p.name() + "<" + (p.isEvent() ? "tkMethod" : KindText(p.kind())) +
                  ">" + " (" + e.what() + ") " + " xreader.readpropinfovalue");
        }
        std::string path;
        path.reserve(names.full.size() + 1 + names.member.size());
        path.append(names.full).append(1, '.').append(names.member);
        // Text that is not JSON ends the read: said here, with the token and where it stands,
        // rather than as whatever the next look at the broken text would say.
        if (EndsTheText(e)) {
            std::string token = FReader->FailedTokenText();
            if (token.empty()) token = "the end of the text";
            throw EMalformedValue(path + ": " + token + ": " + e.what());
        }
        // Only this value is lost: reading goes on with the next member of this object.
        SkipToDepth(depth);
        FReader->fFullName = names.full;
        FReader->fObjName = names.obj;
        // The person who edited the text learns why the value did not take. Recorded on the
        // logger of the object being read, where the load or the reply it came with is recorded.
        kq::log::zorvOf(FRootObject != nullptr ? *FRootObject : obj)
            .error("Value not read",
                   path + ": " + found + " does not fit " + p.typeName() + " (" + e.what() + ")");
    }
}

XReader::SavedNames& XReader::SaveNames() {
    if (FSavedLevel == FSaved.size()) FSaved.emplace_back();
    SavedNames& names = FSaved[FSavedLevel++];
    names.full.assign(FReader->fFullName);
    names.obj.assign(FReader->fObjName);
    names.member.assign(FReader->fDeferredName);
    return names;
}

void XReader::ReadFontUnit(QObject& obj, const kq::refl::Property& p) {
    if (FReader->Peek() != jstoName || !kq::text::equalsNoCase(FReader->PeekName(), "IsFMX"))
        return;
    FReader->ReadName();
    if (FReader->ReadBoolean() || !p.isWritable()) return;
    // Written in points by a program that counts them so: 72 points are 96 device-independent
    // pixels.
    const kq::refl::Value size = p.read(obj);
    kq::refl::SetStatus status = kq::refl::SetStatus::WrongType;
    if (const auto* d = std::get_if<double>(&size)) {
        status = p.write(obj, *d / 72 * 96);
    } else if (const auto* n = std::get_if<std::int64_t>(&size)) {
        status = p.write(
            obj, static_cast<std::int64_t>(std::llround(static_cast<double>(*n) / 72 * 96)));
    }
    if (status != kq::refl::SetStatus::Ok)
        throw EConvertError(std::string(kq::refl::describe(status)));
}

void XReader::ReadEvent(QObject& obj, const kq::refl::Property& p) {
    // A handler is the name of one of the root object's published methods; without a root
    // object only null (no change) is taken.
    if (FRootObject == nullptr) {
        FReader->ReadNull();
        return;
    }
    const std::string name = FReader->ReadString();
    const kq::refl::SetStatus status =
        p.writeEvent(obj, kq::refl::bindPublishedMethod(*FRootObject, name));
    if (status != kq::refl::SetStatus::Ok)
        throw EConvertError(std::string(kq::refl::describe(status)));
}

void XReader::ReadPropInfoValue(QObject& obj, const kq::refl::Property& p) {
    using kq::refl::PropertyKind;
    if (FReader->IsNull()) {
        FReader->ReadNull();
        return;
    }
    if (p.isEvent()) {
        ReadEvent(obj, p);
        return;
    }
    if (!p.isReadable()) {
        FReader->ReadNull();  // a property that cannot be read takes nothing but null
        return;
    }
    kq::refl::Value value;
    switch (p.kind()) {
        case PropertyKind::Integer:
        case PropertyKind::Int64:
        case PropertyKind::Enumeration:
        case PropertyKind::Set:
            value = FReader->ReadInt64();
            break;
        case PropertyKind::Float:
            value = FReader->ReadDouble();
            break;
        case PropertyKind::DateTime:
            value = TDateTime(FReader->ReadDouble());
            break;
        case PropertyKind::Color:
            value = ParseColor(FReader->ReadString());
            break;
        case PropertyKind::String: {
            // Through a buffer kept for the run instead of a fresh string each.
            FText.assign(FReader->ReadStringView());
            if (!p.isWritable()) return;
            const kq::refl::SetStatus status = p.writeText(obj, FText);
            if (status != kq::refl::SetStatus::Ok)
                throw EConvertError(std::string(kq::refl::describe(status)));
            return;
        }
        case PropertyKind::Char:
            value = FReader->ReadString();
            break;
        case PropertyKind::Boolean:
            value = FReader->ReadBoolean();
            break;
        case PropertyKind::StringList:
        case PropertyKind::Class:
        case PropertyKind::List:
        case PropertyKind::Variant:
        case PropertyKind::Other:
            FReader->ReadNull();  // these take nothing but null
            return;
    }
    if (!p.isWritable()) return;  // read-only: read and ignored
    const kq::refl::SetStatus status = p.write(obj, value);
    if (status != kq::refl::SetStatus::Ok)
        throw EConvertError(std::string(kq::refl::describe(status)));
}

void XReader::ReadClassValue(QObject& obj, const kq::refl::Property& p) {
    // Objects the IO reference stores as references: null clears the property, a text waits
    // for SolveReferences.
    const QMetaObject* declared = p.classType();
    if (auto* io = dynamic_cast<IXPersistenceIO*>(FIOReference);
        io != nullptr && declared != nullptr && !Passes(*declared, kContainerForms) &&
        io->NeedsObjectReference(*declared)) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
            const kq::refl::SetStatus status = p.write(obj, static_cast<QObject*>(nullptr));
            if (status != kq::refl::SetStatus::Ok)
                throw EConvertError(std::string(kq::refl::describe(status)));
        } else {
            std::string path = FReader->fFullName + "." + FReader->fDeferredName;
            FReferences.push_back(
                XObjectReference{&obj, &p, FReader->ReadString(), std::move(path)});
        }
        return;
    }
    if (FReader->IsNull()) {
        FReader->ReadNull();  // null leaves a nested object or list as it is
        return;
    }
    if (p.kind() == kq::refl::PropertyKind::StringList) {
        ReadStrings(obj, p);
        return;
    }
    const kq::refl::Value value = p.read(obj);
    QObject* const* held = std::get_if<QObject*>(&value);
    QObject* current = held != nullptr ? *held : nullptr;
    // A list, dictionary, collection or bitmap is filled in place, so its owner must have made
    // it; the text a missing one is written as is taken below like any other.
    if (current == nullptr && FReader->Peek() != jstoText &&
        (p.kind() == kq::refl::PropertyKind::List ||
         (declared != nullptr && Passes(*declared, kContainerForms)))) {
        throw ETMSFNCReaderException("No list object to read " + p.name() + " into");
    }
    bool assignable = XPersistence::IsAssignableObject(current, FExcludeComponents);
    if (FOnCustomIsAssignableProperty) FOnCustomIsAssignableProperty(obj, p.name(), assignable);
    if (!assignable) {
        ReadObject(current);
        return;
    }
    // Written as a name: when the root object is a component, the property takes the component
    // of that name among the root's descendants (none when there is no such object).
    const std::string name = FReader->ReadString();
    if (FRootObject == nullptr || !XPersistence::IsComponent(*FRootObject->metaObject())) return;
    QObject* named =
        name.empty() ? nullptr : FRootObject->findChild<QObject*>(QString::fromStdString(name));
    const kq::refl::SetStatus status = p.write(obj, named);
    if (status != kq::refl::SetStatus::Ok)
        throw EConvertError("'" + name + "': " + std::string(kq::refl::describe(status)));
}

void XReader::ReadStrings(QObject& obj, const kq::refl::Property& p) {
    // The lines of every string list of the run go through one buffer; its texts keep their
    // storage from list to list.
    std::vector<std::string>& lines = FLines;
    std::size_t count = 0;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
            continue;
        }
        const std::string_view line = FReader->ReadStringView();
        if (count == lines.size()) {
            lines.emplace_back(line);
        } else {
            lines[count].assign(line);
        }
        ++count;
    }
    FReader->ReadEndArray();
    lines.resize(count);
    if (!p.isWritable()) return;
    const kq::refl::SetStatus status = p.writeLines(obj, lines);
    if (status != kq::refl::SetStatus::Ok)
        throw EConvertError(std::string(kq::refl::describe(status)));
}

void XReader::ReadGenericObjectList(XObjectList& list) {
    const std::string rootName = FReader->fDeferredName;
    const std::string oldRootName = FReader->fFullName;
    std::string itemPrefix = rootName;
    if (!itemPrefix.empty() && itemPrefix.back() != '.') itemPrefix += '.';
    itemPrefix += "Item";

    FReader->ReadBeginArray();
    // The new items are collected first and replace the old ones only when the whole array was
    // read: a failure (an item class that cannot be made) leaves the list as it was, as a failed
    // value leaves any other property unchanged.
    std::vector<std::unique_ptr<QObject>> items;
    int count = 0;
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
            continue;
        }
        // Every item is read under root.<list>.ItemN; only the index segment is cut for tests.
        FReader->fObjName.assign(itemPrefix).append(std::to_string(++count));
        FReader->fDeferredName.clear();
        items.push_back(ReadSingleObject(ItemClassOf(list, list.itemClass())));
    }
    FReader->ReadEndArray();
    list.clear();
    for (std::unique_ptr<QObject>& item : items) {
        QObject* raw = item.get();
        if (list.append(std::move(item))) ItemAdded(*raw, list);
    }
    FReader->fObjName.clear();
    FReader->fFullName = oldRootName;
}

QStringList XReader::ReadGenericStringList() {
    QStringList lines;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
        } else {
            lines.append(QString::fromStdString(FReader->ReadString()));
        }
    }
    FReader->ReadEndArray();
    return lines;
}

void XReader::ReadGenericIntegerList(XIntegerList& list) {
    QList<int> values;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
        } else {
            values.append(FReader->ReadInteger());
        }
    }
    FReader->ReadEndArray();
    list.setValues(std::move(values));
}

void XReader::ReadGenericDoubleList(XDoubleList& list) {
    QList<double> values;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
        } else {
            values.append(FReader->ReadDouble());
        }
    }
    FReader->ReadEndArray();
    list.setValues(std::move(values));
}

void XReader::ReadGenericDictionary(XObjectDictionary& dict) {
    const QMetaObject& itemClass = ItemClassOf(dict, dict.itemClass());
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> pairs;
    // The keys met so far, so that each new one is checked at once, however many there are.
    QSet<QString> keys;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
            continue;
        }
        // Each element is an object with one member: the key and its value.
        FReader->ReadBeginObject();
        const QString key = QString::fromStdString(FReader->ReadName());
        if (key.isEmpty()) throw ETMSFNCReaderException("Empty dictionary key");
        if (keys.contains(key)) {
            throw ETMSFNCReaderException("Duplicate dictionary key \"" + key.toStdString() + "\"");
        }
        keys.insert(key);
        pairs.emplace_back(key, ReadSingleObject(itemClass));
        FReader->ReadEndObject();
    }
    FReader->ReadEndArray();
    dict.clear();
    for (auto& [key, value] : pairs) dict.insert(key, std::move(value));
}

void XReader::ReadList(TList& list) {
    const QMetaObject& itemClass = ItemClassOf(list, QObject::staticMetaObject);
    std::vector<std::unique_ptr<QObject>> items;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
        } else {
            items.push_back(ReadSingleObject(itemClass));
        }
    }
    FReader->ReadEndArray();
    list.clear();
    for (std::unique_ptr<QObject>& item : items) ItemAdded(*list.append(std::move(item)), list);
}

void XReader::ReadCollection(TCollection& coll) {
    const QMetaObject& itemClass = ItemClassOf(coll, coll.itemClass());
    std::vector<std::unique_ptr<QObject>> read;
    FReader->ReadBeginArray();
    while (FReader->HasNext()) {
        if (FReader->IsNull()) {
            FReader->ReadNull();
        } else {
            read.push_back(ReadSingleObject(itemClass));
        }
    }
    FReader->ReadEndArray();
    // The collection makes its own items; each takes the published state of an object read.
    coll.clear();
    auto* builds = dynamic_cast<IXBaseCollectionIO*>(&coll);
    for (const std::unique_ptr<QObject>& from : read) {
        if (builds != nullptr) {
            if (builds->AddItem(*from) == nullptr)
                throw ETMSFNCReaderException("The collection made no item");
            continue;
        }
        QObject* item = coll.add();
        if (item == nullptr) throw ETMSFNCReaderException("The collection made no item");
        XPersistence::AssignProperties(*from, *item);
    }
}

const QMetaObject& XReader::ItemClassOf(QObject& container, const QMetaObject& fallback) {
    if (auto* io = dynamic_cast<IXBaseListIO*>(&container)) return io->GetItemClass();
    return fallback;
}

void XReader::ItemAdded(QObject& item, QObject& list) {
    if (auto* io = dynamic_cast<IXPersistenceIO*>(FIOReference)) io->ItemAdded(item, list);
}

void XReader::ReadBitmap(XBitmap& bmp) {
    const std::string text = FReader->ReadString();
    if (text.empty()) return;  // an empty text leaves the image as it is
    bmp.setData(BytesFromHex(text));
}

void XReader::SolveReferences() {
    auto* io = dynamic_cast<IXPersistenceIO*>(FIOReference);
    if (io == nullptr) return;
    std::vector<XObjectReference> pending;
    pending.swap(FReferences);
    for (const XObjectReference& ref : pending) {
        if (ref.Instance.isNull()) continue;  // the object went away since it was read
        QObject* target = io->FindObject(*ref.Prop->classType(), ref.Id);
        if (target == nullptr) {
            zorvCFG("XReader").error("SolveReferences",
                                     ref.Path + ": no object named \"" + ref.Id + "\"");
        }
        const kq::refl::SetStatus status = ref.Prop->write(*ref.Instance, target);
        if (status != kq::refl::SetStatus::Ok) {
            zorvCFG("XReader").error("SolveReferences " + ref.Prop->name(),
                                     ref.Id + ": " + std::string(kq::refl::describe(status)));
        }
    }
}
