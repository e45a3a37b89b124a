#pragma once

#include <QObject>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace kq::json {

// A sorted list of names without duplicates; names compare ignoring ASCII letter case.
class NameList {
public:
    NameList() = default;
    NameList(std::initializer_list<const char*> names);

    void add(std::string_view name);
    void remove(std::string_view name);
    bool contains(std::string_view name) const;
    void clear() { names_.clear(); }
    const std::vector<std::string>& names() const { return names_; }

    QStringList toQStringList() const;
    void assign(const QStringList& names);

private:
    std::vector<std::string> names_;
};

}  // namespace kq::json

// The options of the serializer road (TJsonSerializer): what is left out, whether an object is
// written once per write, what a failing member becomes, and the engine's own log.
class tSerializeroptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* aObject MEMBER aObject)
    Q_PROPERTY(std::string JS MEMBER JS)
    Q_PROPERTY(QStringList Log READ logList WRITE setLogList)
    Q_PROPERTY(QStringList ExClasses READ exClassesList WRITE setExClassesList)
    Q_PROPERTY(QStringList ExRecs READ exRecsList WRITE setExRecsList)
    Q_PROPERTY(QStringList ExProps READ exPropsList WRITE setExPropsList)
    Q_PROPERTY(QStringList ExFields READ exFieldsList WRITE setExFieldsList)
    Q_PROPERTY(bool Unique MEMBER Unique)
    Q_PROPERTY(bool IncErrors MEMBER IncErrors)
    Q_PROPERTY(bool IncEx MEMBER IncEx)
    Q_PROPERTY(bool LogErrors MEMBER LogErrors)
    Q_PROPERTY(bool LogInfo MEMBER LogInfo)
    Q_PROPERTY(bool LevelPublic MEMBER LevelPublic)

public:
    // The defaults: ExClasses "tapplication", "tobservers", "tcanvas", "tcanvasd2d"; ExProps
    // "beginscenescount", "canvas"; ExFields "m", "v"; Unique on, every other switch off.
    Q_INVOKABLE tSerializeroptions();

    // Appends a line to Log.
    void d(const std::string& s);
    // With aObject set: its property names (aRTTI().GetProps) or dotted names (GetPropsR) join
    // ExProps.
    void ExAll();
    void ExAllR();
    // Takes `name` out of ExProps.
    void IncP(const std::string& name);
    // True when `name` is not in ExProps; that is then logged (" allowed" = name).
    bool isAlllowed(const std::string& name);

    QObject* aObject = nullptr;  // not owned
    std::string JS;              // the escaped compact text of the last ObjectToJson
    std::vector<std::string> Log;
    kq::json::NameList ExClasses;  // a property holding an object of one of these is left out
    kq::json::NameList ExRecs;     // record types written as null
    kq::json::NameList ExProps;    // property names neither written nor read
    kq::json::NameList ExFields;   // record fields not written
    bool Unique = true;            // an object already written in the same write is left out
    bool IncErrors = false;        // a failing member is written with an error text
    bool IncEx = false;            // stored only
    bool LogErrors = false;        // LogE reaches Log
    bool LogInfo = false;          // LogI reaches Log
    bool LevelPublic = false;      // TJSerial: all properties rather than the published ones

private:
    QStringList logList() const;
    void setLogList(const QStringList& lines);
    QStringList exClassesList() const { return ExClasses.toQStringList(); }
    void setExClassesList(const QStringList& v) { ExClasses.assign(v); }
    QStringList exRecsList() const { return ExRecs.toQStringList(); }
    void setExRecsList(const QStringList& v) { ExRecs.assign(v); }
    QStringList exPropsList() const { return ExProps.toQStringList(); }
    void setExPropsList(const QStringList& v) { ExProps.assign(v); }
    QStringList exFieldsList() const { return ExFields.toQStringList(); }
    void setExFieldsList(const QStringList& v) { ExFields.assign(v); }
};
