#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <string>

#include "platform/reflection/object_list.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"
#include "platform/reflection/tmethod.h"
#include "xlib/core/txliststring.h"

// Classes for the serializer road's tests, one per kind group.

// Every scalar kind, a string list, a variant, a kind the road writes as null, a public-only and
// a read-only property.
class tSerScalars : public QObject {
    Q_OBJECT
public:
    enum Level { xNormal, xError, xWarn, xinfo };
    Q_ENUM(Level)
    enum Option { opA = 1 << 0, opB = 1 << 1, opC = 1 << 2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int Count MEMBER m_count)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(bool On MEMBER m_on)
    Q_PROPERTY(std::string Name MEMBER m_name)
    Q_PROPERTY(QString Title MEMBER m_title)
    Q_PROPERTY(QChar Letter MEMBER m_letter)
    Q_PROPERTY(TDateTime Stamp MEMBER m_stamp)
    Q_PROPERTY(TDateTime When MEMBER m_when)
    Q_PROPERTY(TAlphaColor Tint MEMBER m_tint)
    Q_PROPERTY(Level Level MEMBER m_level)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(QStringList Lines MEMBER m_lines)
    Q_PROPERTY(QVariant Extra MEMBER m_extra)
    Q_PROPERTY(QPoint Where MEMBER m_where)
    Q_PROPERTY(short Small MEMBER m_small)
    Q_PROPERTY(int Secret MEMBER m_secret DESIGNABLE false)
    Q_PROPERTY(int Fixed READ fixed)

public:
    Q_INVOKABLE tSerScalars() = default;
    Options options() const { return m_options; }
    void setOptions(Options v) { m_options = v; }
    int fixed() const { return m_fixed; }

    int m_count = 0;
    qint64 m_big = 9007199254740993LL;
    double m_ratio = 0.1;
    bool m_on = false;
    std::string m_name;
    QString m_title = QString::fromUtf8("Caf\xC3\xA9 \"x\"");
    QChar m_letter = u'k';
    TDateTime m_stamp;
    TDateTime m_when{45351.5};  // 2024-02-29 12:00
    TAlphaColor m_tint{0xFF102030};
    Level m_level = xError;
    Options m_options = Options(opA) | opC;
    QStringList m_lines{"a", "b c"};
    QVariant m_extra{7};
    QPoint m_where{1, 2};
    short m_small = 1;
    int m_secret = 5;
    int m_fixed = 3;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(tSerScalars::Options)

class tSerChild : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER m_value)
    Q_PROPERTY(std::string Label MEMBER m_label)
    Q_PROPERTY(bool Flag MEMBER m_flag)
public:
    Q_INVOKABLE tSerChild() = default;
    tSerChild(int value, std::string label, QObject* parent = nullptr)
        : QObject(parent), m_value(value), m_label(std::move(label)) {}
    int m_value = 1;
    std::string m_label;
    bool m_flag = false;
};

// Objects and lists: a held object, a missing one, the same object twice, one that is also a
// list item, an object list, a string list and a reference to an object of its own class.
class tSerTree : public QObject {
    Q_OBJECT
    Q_PROPERTY(tSerChild* First MEMBER m_first)
    Q_PROPERTY(tSerChild* Missing MEMBER m_missing)
    Q_PROPERTY(tSerChild* Again MEMBER m_again)
    Q_PROPERTY(tSerChild* Pick MEMBER m_pick)
    Q_PROPERTY(TObjectList<tSerChild>* Items MEMBER m_items)
    Q_PROPERTY(TXListString* Tags MEMBER m_tags)
    Q_PROPERTY(tSerTree* Self MEMBER m_self)
public:
    Q_INVOKABLE tSerTree() = default;
    tSerChild* m_first = new tSerChild(1, "one", this);
    tSerChild* m_missing = nullptr;
    tSerChild* m_again = m_first;
    tSerChild* m_pick = nullptr;
    TObjectList<tSerChild>* m_items = new TObjectList<tSerChild>(this);
    TXListString* m_tags = makeTags();
    tSerTree* m_self = nullptr;

private:
    TXListString* makeTags() {
        auto* tags = new TXListString;
        tags->setParent(this);
        return tags;
    }
};

// The three property attributes.
class tSerAttrs : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port MEMBER m_port)
    Q_PROPERTY(std::string token MEMBER m_token)
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_CLASSINFO("port@TCommentProperty", "the device's port")
    Q_CLASSINFO("port@TCustomNameProperty", "Port")
    Q_CLASSINFO("token@TNotSerializableProperty", "")
public:
    int m_port = 4747;
    std::string m_token = "secret";
    std::string m_host = "h";
};

// A derived class: reading takes its own properties first, writing the base's first.
class tSerDerived : public tSerChild {
    Q_OBJECT
    Q_PROPERTY(int Extra MEMBER m_extra)
public:
    Q_INVOKABLE tSerDerived() = default;
    int m_extra = 2;
};

// An event, a text and a plain list of objects of any class.
class tSerPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMethod onClick MEMBER m_onClick)
    Q_PROPERTY(int Width MEMBER m_width)
    Q_PROPERTY(std::string Text MEMBER m_text)
    Q_PROPERTY(TList* Parts READ Parts)
public:
    Q_INVOKABLE tSerPanel() = default;
    TList* Parts() { return &m_parts; }
    Q_INVOKABLE void ButtonClick() {}

    TMethod m_onClick;
    int m_width = 10;
    std::string m_text;
    TList m_parts;
};

// Many objects, each holding one: the path of the deepest is Items[i].Child.
class tSerHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(tSerChild* Child MEMBER m_child)
public:
    Q_INVOKABLE tSerHolder() = default;
    tSerChild* m_child = new tSerChild(1, "c", this);
};

class tSerMany : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tSerHolder>* Items MEMBER m_items)
public:
    Q_INVOKABLE tSerMany() = default;
    TObjectList<tSerHolder>* m_items = new TObjectList<tSerHolder>(this);
};
