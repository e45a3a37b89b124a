/*
 * Classes whose fields are published as Qt MEMBER properties, so the reflection helpers can list
 * their names and read their values as text. tHelperSettings mixes plain values, an enum, a
 * date-time, a property marked DESIGNABLE false and two pointers to version classes, the second
 * derived from the first. tHelperNode points to its own class, while tHelperPanel and
 * tHelperEvents put TMethod event properties beside plain ones, one class inside the other, so a
 * dotted walk meets events at the top and one level down.
 */
#pragma once

#include <QObject>
#include <string>

#include "platform/reflection/tdatetime.h"
#include "platform/reflection/tmethod.h"

// Classes for the reflection helpers: a version record held by a settings-like class, and a
// class that holds an object of its own type.
class tHelperVersion : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string FileVersion MEMBER m_fileVersion)
    Q_PROPERTY(bool isSet MEMBER m_isSet)
public:
    std::string m_fileVersion = "1.2.3.4";
    bool m_isSet = true;
};

// A dotted walk lists only Build under a property of this type, not the FileVersion and isSet it
// inherits.
class tHelperVersionEx : public tHelperVersion {
    Q_OBJECT
    Q_PROPERTY(int Build MEMBER m_build)
public:
    int m_build = 9;
};

class tHelperSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(tHelperVersion* LastVersion MEMBER m_last)
    Q_PROPERTY(tHelperVersionEx* NextVersion MEMBER m_next)
    Q_PROPERTY(int hidden MEMBER m_hidden DESIGNABLE false)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(TDateTime When MEMBER m_when)
public:
    enum Mode { mdOff, mdFast };
    Q_ENUM(Mode)
    Q_PROPERTY(Mode mode MEMBER m_mode)

    std::string m_host = "h";
    tHelperVersion* m_last = nullptr;
    tHelperVersionEx* m_next = nullptr;
    // Published with DESIGNABLE false, so the flat list names it but the dotted walk leaves it
    // out.
    int m_hidden = 3;
    double m_ratio = 0.25;
    TDateTime m_when{45351.5};
    Mode m_mode = mdFast;
};

class tHelperNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Name MEMBER m_name)
    Q_PROPERTY(tHelperNode* Next MEMBER m_next)
public:
    std::string m_name;
    tHelperNode* m_next = nullptr;
};

// Published events beside other properties, at the top and in a walked class.
class tHelperEvents : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Caption MEMBER m_caption)
    Q_PROPERTY(TMethod onChange MEMBER m_onChange)
public:
    std::string m_caption;
    TMethod m_onChange;
};

class tHelperPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMethod onClick MEMBER m_onClick)
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(tHelperEvents* Inner MEMBER m_inner)
public:
    TMethod m_onClick;
    std::string m_host;
    tHelperEvents* m_inner = nullptr;
};
