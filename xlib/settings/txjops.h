#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlib/settings/nocase_string_list.h"
#include "xlib/settings/txjitem.h"
#include "xlib/settings/txjsaver.h"

// How the path list of a tXJOps is used by the property writer and reader (their mode number).
enum tXJMode {
    xjDef = 0,  // no path lists
    xjEx = 1,   // the listed paths are skipped (the default)
    xjInc = 2,  // only the listed paths, and paths under an entry ending in "*"
};
namespace kq::settings {
// "xjDef", "xjEx", "xjInc".
std::string_view modeName(tXJMode mode);
}  // namespace kq::settings

// Operations object of the JSON layer: carries the mode and the include or exclude path list
// handed to the property writer and reader, records one item per object it writes or reads,
// and logs its operations on the "tXJOps" logger.
//
// Paths are "root." followed by the dotted property names from the object down
// (root.Device.mac for a poller's device); they are compared without regard to letter case.
class tXJOps : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool KeepList MEMBER KeepList)
    Q_PROPERTY(bool UseMeta MEMBER UseMeta)
    Q_PROPERTY(QStringList PropList MEMBER PropList)

public:
    explicit tXJOps(QObject* aaObject = nullptr);
    // Records the class only; the operations then have no object of their own.
    explicit tXJOps(const QMetaObject& aaClass);
    ~tXJOps() override;

    tXJMode mode = xjEx;
    std::vector<std::string> props;  // the final path list, as the writer and reader take it
    QPointer<QObject> aObject;       // the object the operations work on by default
    const QMetaObject* aClass = nullptr;
    std::string UIName;
    bool NoClassType = false;                 // write and read without a class-type member
    bool KeepList = true;                     // kept for callers; not read here
    bool UseMeta = true;                      // kept for callers; not read here
    QStringList PropList;                     // property paths of the last write
    kq::settings::NoCaseStringList slp;       // the path list as entered
    kq::settings::NoCaseStringList slpFinal;  // the path list after checklist
    std::string fJson;                        // JSON text of the last write

    // Writes `aaObject` (else aObject) and answers its item, named `aname` (else the count of
    // items before the call); null when there is no object. Writer errors pass to the caller.
    tXJItem* json(QObject* aaObject = nullptr, std::string_view aname = {});
    // Reads `json` into `aaObject`; answers `json`, or an empty text when the text is empty or
    // could not be read in full (then `error` says why; the failure is logged at error level).
    // Properties read before a failure keep their new values.
    std::string LoadFromJson(QObject* aaObject, const std::string& json,
                             std::string* error = nullptr);

    // Path lists. checkProp puts "root." in front unless the path begins with it (any case).
    static std::string checkProp(std::string_view path);
    void ap(std::string_view aPropName);   // the path
    void apo(std::string_view aPropName);  // the path and everything below it
    // ap of aPropname + "." + each property of aobject's class (public ones too); answers the
    // texts handed to ap.
    std::vector<std::string> ApFrom(std::string_view aPropname, const QObject* aobject);
    // ap of each property name of aObject; answers how many.
    int apd();
    // Sets slpFinal from slp, in include mode with every parent path of every entry added; the
    // entry "root" (the object itself, never a path) is left out.
    void checklist();
    // checklist, then copies slpFinal into props.
    void MakeArray();
    void reset();  // clears the items, slp and props
    void clear();  // clears the items

    // File operations through the storage back end (Saver()).
    // Writes `aaObject` (else aObject) as json() does, naming its item `aname`, and stores it
    // under `afn`, else under `aname`, else under the object's class name; true when stored.
    bool SaveObject(QObject* aaObject, const QString& afn = {}, std::string_view aname = {});
    // Writes every item's object again (items whose object is gone keep their text) and stores
    // all items: together under `afn`, or each in its own file when `afn` is empty.
    bool SaveAll(const QString& afn = {});
    // Reads `aaObject` (else aObject) from the text stored under `afn`, else under `aname`, else
    // under the object's class name, in mode 0 (no path lists); answers the text, or an empty
    // text when there is none or it could not be read in full (logged on the "tXJOps" logger).
    std::string LoadObject(QObject* aaObject, const QString& afn = {}, std::string_view aname = {});
    // The items stored together under `afn`, into the saver's items; true when read.
    bool LoadMeta(const QString& afn);

    // The storage back end: the one set, else a txjFileSaver (files in "CFG" beside the
    // executable) made on first use.
    txjSaver& Saver();
    void SetSaver(std::unique_ptr<txjSaver> saver);

    const std::vector<std::unique_ptr<tXJItem>>& Items() const { return Items_; }
    // The item of `object` (by identity), made and appended when there is none.
    tXJItem* GetItem(QObject* object);
    tXJItem* AddItem(const std::string& json, QObject* object, std::string_view name);

    void LogBefore(std::string_view op);
    void LogAfter(std::string_view op);

protected:
    // Called after every item update; for subclasses.
    virtual void AfterAdd(tXJItem* item);

private:
    std::vector<std::unique_ptr<tXJItem>> Items_;
    std::unique_ptr<txjSaver> Saver_;
};
