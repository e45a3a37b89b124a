#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/reflection_fwd.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/tokens/json_reader.h"

class QObject;
class TCollection;
class TList;
class XBitmap;
class XDoubleList;
class XIntegerList;
class XObjectDictionary;
class XObjectList;
struct QMetaObject;

// A class-kind property whose value was read as a reference text, waiting for SolveReferences.
struct XObjectReference {
    QPointer<QObject> Instance;
    const kq::refl::Property* Prop = nullptr;
    std::string Id;
    std::string Path;  // where it was read, root.a.b
};

// Fills an existing object's published properties from JSON through an XJSONReader: members
// match properties by name without regard to ASCII letter case, nested objects are filled in
// place, lists, dictionaries, collections and bitmaps are emptied and refilled (items created by
// class name); a container keeps what it held when its value cannot be read in full. A value that
// cannot be used is traced, recorded at error level with its member's path and its text,
// skipped, and reading goes on with the next member.
class XReader {
public:
    using LogReceiver = std::function<void(const std::string& text)>;

    // Text that is not JSON inside a member's value: the token reader cannot go on, so the read
    // ends here. The message names the member's path and the token:
    // "root.DL: NAN: Value expected but invalid character found".
    class EMalformedValue : public kq::json::XJSONError {
    public:
        using kq::json::XJSONError::XJSONError;
    };

    // Reads `AStream` where it stands: the text must outlive the reader.
    explicit XReader(std::string_view AStream);
    explicit XReader(const char* AStream) : XReader(std::string_view(AStream)) {}
    // Keeps a text handed over, so a reader made from a temporary reads no freed memory.
    explicit XReader(std::string&& AStream);
    ~XReader();
    XReader(const XReader&) = delete;
    XReader& operator=(const XReader&) = delete;

    // Fills `AObject`. Malformed text at the top object's own level throws XJSONError; modes 1
    // and 2 refuse an empty path entry before anything is read.
    void Read(QObject* AObject);

    // A new object read from the text: of the class the class-type member names (when the run
    // has one and the member is not empty), else of `AClass`, made by the IO reference's factory
    // or the class registry. Throws as Read does, and ETMSFNCReaderException when the object
    // cannot be made.
    std::unique_ptr<QObject> Read(const QMetaObject& AClass);
    // Reads an object and answers the objects of the array under its member `name` (letter case
    // ignored), each made as Read(itemClass) makes one; null elements and other members are
    // skipped, a missing member gives none.
    std::vector<std::unique_ptr<QObject>> ReadArray(
        const std::string& name, const QMetaObject& itemClass = QObject::staticMetaObject);

    void setmode(int value);  // 0 plain, 1 exclude paths, 2 include paths
    void SetExcludedComponents(bool value);
    void SetExcludeEvents(bool value);
    void SetExcludeProperties(std::vector<std::string> list);

    // Sets each property read as a reference text to the object the IO reference finds for it
    // (null when it finds none, recorded at error level with the path and the name), then forgets
    // them. Needs an IO reference that offers IXPersistenceIO; a run never calls it itself.
    void SolveReferences();
    // References read but not yet solved.
    const std::vector<XObjectReference>& References() const { return FReferences; }

    bool CheckProp(const QObject& obj, const kq::refl::Property& p);
    bool CheckWild(const std::string& path) const;
    static std::string ChopIndex(const std::string& path, std::string_view segment);
    void doLog(const std::string& text);

    XJSONReader& Reader() { return *FReader; }

    int Fmode = 0;
    std::vector<std::string> fExProps;
    std::vector<std::string> fIncProps;
    std::vector<std::string> FWildIncs;
    bool FExcludeComponents = false;
    bool FExcludeEvents = true;
    bool Flog = false;
    bool FlogOnlyExcluded = false;
    bool Flogevents = false;
    LogReceiver Fonlog;
    std::string ClassTypeVariable = "$type";
    std::vector<std::string> FExcludeProperties;
    QObject* FIOReference = nullptr;
    QObject* FRootObject = nullptr;
    kq::json::XCustomReadProperty FOnCustomReadProperty;
    kq::json::XCustomIsAssignableProperty FOnCustomIsAssignableProperty;

private:
    void GetWildIncs();
    void ReadObject(QObject* obj);
    void ReadSingleObject(QObject& obj);
    std::unique_ptr<QObject> ReadSingleObject(const QMetaObject& AClass);
    std::string ReadClassTypeMember();
    void ReadProperties(QObject& obj);
    void ReadProperty(QObject& obj, const kq::refl::Property& p);
    void ReadPropInfoValue(QObject& obj, const kq::refl::Property& p);
    void ReadEvent(QObject& obj, const kq::refl::Property& p);
    // After a font's size: an "IsFMX": false member says the size counts points.
    void ReadFontUnit(QObject& obj, const kq::refl::Property& p);
    void ReadClassValue(QObject& obj, const kq::refl::Property& p);
    // Reads the value into `obj` by the first container form its class passes; false when it
    // passes none.
    bool ReadContainer(QObject& obj);
    void ReadGenericObjectList(XObjectList& list);
    QStringList ReadGenericStringList();
    void ReadGenericIntegerList(XIntegerList& list);
    void ReadGenericDoubleList(XDoubleList& list);
    void ReadGenericDictionary(XObjectDictionary& dict);
    void ReadList(TList& list);
    void ReadCollection(TCollection& coll);
    void ReadBitmap(XBitmap& bmp);
    // The container's IXBaseListIO answer, else `fallback`.
    static const QMetaObject& ItemClassOf(QObject& container, const QMetaObject& fallback);
    // Tells the IO reference (IXPersistenceIO) that an item was added to a list.
    void ItemAdded(QObject& item, QObject& list);
    void ReadStrings(QObject& obj, const kq::refl::Property& p);
    void SkipToDepth(std::size_t depth);
    bool IsExcludedName(const std::string& name) const;

    // The reader's names as they stood before a member's value, one entry per nesting level of
    // ReadProperty.
    struct SavedNames {
        std::string full;
        std::string obj;
        std::string member;
    };
    struct NamesRelease {
        std::size_t& level;
        ~NamesRelease() { --level; }
    };
    SavedNames& SaveNames();

    // The container forms a class passes (XPersistence's class tests), worked out once per class
    // and run.
    enum : unsigned {
        kStringListForm = 1u << 0,
        kDoubleListForm = 1u << 1,
        kIntegerListForm = 1u << 2,
        kGenericListForm = 1u << 3,
        kDictionaryForm = 1u << 4,
        kListForm = 1u << 5,
        kCollectionForm = 1u << 6,
        kBitmapForm = 1u << 7,
        kStringsForm = 1u << 8,
        // Objects read as arrays or texts rather than filled member by member.
        kContainerForms = kGenericListForm | kDictionaryForm | kListForm | kCollectionForm |
                          kBitmapForm | kStringsForm,
    };
    struct ClassForms {
        const QMetaObject* cls = nullptr;
        unsigned forms = 0;
    };
    // Whether `cls` passes any of `forms`.
    bool Passes(const QMetaObject& cls, unsigned forms);

    std::unique_ptr<XJSONReader> FReader;
    std::vector<XObjectReference> FReferences;
    std::deque<SavedNames> FSaved;  // a deque: entries stay in place while deeper ones are added
    std::size_t FSavedLevel = 0;
    std::vector<ClassForms> FClasses;
    // Reused for every text and string-list value of the run.
    std::string FText;
    std::vector<std::string> FLines;
};
