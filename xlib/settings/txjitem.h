#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

#include "xlib/json/properties/x_property_paths.h"

class tXJOps;

// The record of one object written or read by a tXJOps: its JSON text, the trace of the run
// and who the object is. Owned by its tXJOps.
class tXJItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string json MEMBER json)
    Q_PROPERTY(QStringList ParseLog MEMBER ParseLog)
    Q_PROPERTY(std::string classname MEMBER classname)
    Q_PROPERTY(std::string name MEMBER name)
    Q_PROPERTY(std::string ownerName MEMBER ownerName)
    Q_PROPERTY(std::string ParentName MEMBER ParentName)
    Q_PROPERTY(bool IsComp MEMBER IsComp)

public:
    tXJItem() = default;

    std::string json;        // the object's JSON text
    QStringList ParseLog;    // trace lines of the run that produced it
    std::string classname;   // the object's class name
    std::string name;        // the item's name (the control's name for a visual control)
    std::string ownerName;   // visual control: name of the window holding it
    std::string ParentName;  // visual control: name of its parent
    bool IsComp = false;     // the object is a visual control

    QPointer<QObject> aObject;          // null once the object is freed
    kq::json::XPropertyPaths proplist;  // property paths written
    std::string UIName;
    tXJOps* XJO = nullptr;  // the operations object that made it

    // This item's own published properties as JSON, without `json` and `ParseLog`.
    std::string MetaJson();
    // Fills this item's published properties from `text`; false when the text cannot be read.
    bool setMetaJson(const std::string& text);
    // `json` laid out with line breaks and an indentation of two blanks; empty when it is not
    // valid JSON.
    std::string niceJson() const;
};
