#include "xlib/json/properties/x_persistence.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <algorithm>
#include <initializer_list>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "platform/reflection/object_list.h"
#include "platform/text/ascii_text.h"
#include "xlib/core/file_replace.h"
#include "xlib/json/properties/x_paths.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"

using kq::json::XJSONError;

void XPersistence::dolog(const std::string& text) {
    if (Flog) logtext.push_back(text);
}

std::vector<std::string> XPersistence::AMSaveSettingsToStream(
    QObject* AObject, int amode, const XExcludePropertyListArray& aProps, bool aDoLog,
    bool adoLogOnlyEx, bool adoEv, bool aExComps, std::string& AStream) {
    std::lock_guard lock(RunMutex());
    Fproplist.clear();
    Flog = aDoLog;
    {
        // The token writer hands its text over when it is destroyed, also after a failure.
        XWriter writer(AStream);
        writer.FLog = aDoLog;
        writer.FonLog = [this](const std::string& text) { dolog(text); };
        writer.FLogOnlyExcluded = adoLogOnlyEx;
        writer.FLogEvents = adoEv;
        writer.SetMode(amode);
        writer.SetExcludedComponents(aExComps);
        writer.SetExcludeEvents(true);
        if (amode == 1) writer.fExProps = aProps;
        if (amode == 2) writer.fIncProps = aProps;
        writer.ClassTypeVariable = ClassTypeVariable;
        writer.FExcludeProperties = FExcludeProperties;
        writer.FIOReference = FIOReference;
        writer.FRootObject = FRootObject;
        writer.FOnCustomWriteProperty = FOnCustomWriteProperty;
        try {
            writer.Write(AObject);
        } catch (...) {
            Fproplist = std::move(writer.fPropList);
            throw;
        }
        Fproplist = std::move(writer.fPropList);
    }
    return logtext;
}

std::vector<std::string> XPersistence::AMLoadSettingsFromStream(
    QObject* AObject, int amode, const XExcludePropertyListArray& aProps, bool aDoLog,
    bool adoLogOnlyEx, bool adoEv, bool aExComps, std::string_view AStream) {
    std::lock_guard lock(RunMutex());
    Flog = aDoLog;
    XReader reader(AStream);
    reader.Flog = aDoLog;
    reader.FlogOnlyExcluded = adoLogOnlyEx;
    reader.Flogevents = adoEv;
    reader.Fonlog = [this](const std::string& text) { dolog(text); };
    reader.setmode(amode);
    reader.SetExcludedComponents(aExComps);
    reader.SetExcludeEvents(true);
    if (amode == 1) reader.fExProps = aProps;
    if (amode == 2) reader.fIncProps = aProps;
    reader.ClassTypeVariable = ClassTypeVariable;
    reader.FExcludeProperties = FExcludeProperties;
    reader.FIOReference = FIOReference;
    reader.FRootObject = FRootObject;
    reader.FOnCustomReadProperty = FOnCustomReadProperty;
    reader.Read(AObject);
    return logtext;
}

void XPersistence::SaveSettingsToStream(QObject* AObject, std::string& AStream) {
    AMSaveSettingsToStream(AObject, 0, {}, false, false, false, false, AStream);
}

void XPersistence::LoadSettingsFromStream(QObject* AObject, std::string_view AStream) {
    AMLoadSettingsFromStream(AObject, 0, {}, false, false, false, false, AStream);
}

void XPersistence::SaveSettingsToFile(QObject* AObject, const QString& AFileName) {
    std::string text;
    SaveSettingsToStream(AObject, text);
    std::string error;
    const std::string path = QFile::encodeName(AFileName).toStdString();
    if (!kq::core::replaceFileContents(path, text, error)) {
        throw XJSONError("Cannot write " + AFileName.toStdString() + ": " + error);
    }
}

void XPersistence::LoadSettingsFromFile(QObject* AObject, const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw XJSONError("Cannot read " + AFileName.toStdString() + ": " +
                         file.errorString().toStdString());
    }
    if (file.size() > kMaxSettingsFileBytes) {
        throw XJSONError("Cannot read " + AFileName.toStdString() + ": larger than " +
                         std::to_string(kMaxSettingsFileBytes) + " bytes");
    }
    const QByteArray bytes = file.read(kMaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxSettingsFileBytes) {
        throw XJSONError("Cannot read " + AFileName.toStdString() + ": " +
                         file.errorString().toStdString());
    }
    std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    LoadSettingsFromStream(AObject, text);
}

std::unique_ptr<QObject> XPersistence::CreateObject(std::string_view AClassName,
                                                    const QMetaObject* BaseClass) {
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
    return name ? std::string(*name) : std::string();
}

void XPersistence::GetEnumValues(std::vector<std::string>& list, const kq::refl::Property& p) {
    const kq::refl::EnumInfo* info = p.enumInfo();
    if (info == nullptr) return;
    std::vector<kq::refl::EnumInfo::Entry> entries = info->entries();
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
    if (p.kind() != kq::refl::PropertyKind::Class && p.kind() != kq::refl::PropertyKind::List)
        return false;
    const kq::refl::Value value = p.read(obj);
    QObject* const* held = std::get_if<QObject*>(&value);
    return IsAssignableObject(held != nullptr ? *held : nullptr, excludeComponents);
}

bool XPersistence::IsAssignableObject(const QObject* held, bool excludeComponents) {
    return held == nullptr || (excludeComponents && IsComponent(*held->metaObject()));
}

void XPersistence::AssignProperties(QObject& from, QObject& to) {
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    run.SaveSettingsToStream(&from, text);
    run.LoadSettingsFromStream(&to, text);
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

std::recursive_mutex& XPersistence::RunMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
