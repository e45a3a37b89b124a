#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <string>

#include "platform/reflection/object_list.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"

// List item; its constructor sets defaults the way settings classes do.
class tXPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int Value MEMBER m_value)
public:
    tXPart() = default;
    QString m_name = "part";
    int m_value = 7;
};

// A subclass a list of tXPart may hold when the data names it.
class tXPartEx : public tXPart {
    Q_OBJECT
    Q_PROPERTY(bool Extra MEMBER m_extra)
public:
    bool m_extra = false;
};

// Registered by name but cannot be made without arguments.
class tXNoCtor : public tXPart {
    Q_OBJECT
public:
    explicit tXNoCtor(int) {}
};

// Never registered.
class tXUnknown : public tXPart {
    Q_OBJECT
};

// Not a tXPart.
class tXOther : public QObject {
    Q_OBJECT
};

class tXNested : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString host MEMBER m_host)
    Q_PROPERTY(int port MEMBER m_port)
public:
    QString m_host = "localhost";
    int m_port = 4747;
};

// A property of every kind, declared out of the settings-file order.
class tXAll : public QObject {
    Q_OBJECT
public:
    enum Mode { mdOff, mdSlow, mdFast };
    Q_ENUM(Mode)
    enum Option { opA = 1 << 0, opB = 1 << 1, opC = 1 << 2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int PollMS MEMBER m_pollMS)
    Q_PROPERTY(QString AOG READ AOG)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(short Short MEMBER m_short)
    Q_PROPERTY(unsigned Count MEMBER m_count)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(TDateTime LastCheck MEMBER m_lastCheck)
    Q_PROPERTY(TAlphaColor Tint MEMBER m_tint)
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(QChar Letter MEMBER m_letter)
    Q_PROPERTY(bool EnablePolling MEMBER m_enablePolling)
    Q_PROPERTY(Mode Mode MEMBER m_mode)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(QStringList Lines MEMBER m_lines)
    Q_PROPERTY(tXNested* Net READ Net)
    Q_PROPERTY(tXNested* Spare MEMBER m_spare)
    Q_PROPERTY(TObjectList<tXPart>* Parts READ Parts)
    Q_PROPERTY(QVariant Extra MEMBER m_extra)
    Q_PROPERTY(QPoint Where MEMBER m_where)
    Q_PROPERTY(QString fn MEMBER m_fn DESIGNABLE false)

public:
    QString AOG() const { return {}; }
    tXNested* Net() { return &m_net; }
    Options options() const { return m_options; }
    void setOptions(Options v) { m_options = v; }
    TObjectList<tXPart>* Parts() { return &m_parts; }

    int m_pollMS = 500;
    qint64 m_big = 0;
    short m_short = 0;
    unsigned m_count = 0;
    double m_ratio = 0;
    TDateTime m_lastCheck;
    TAlphaColor m_tint;
    QString m_name;
    std::string m_host = "kqz";
    QChar m_letter = u'k';
    bool m_enablePolling = true;
    Mode m_mode = mdOff;
    Options m_options;
    QStringList m_lines;
    tXNested m_net;
    tXNested* m_spare = nullptr;
    TObjectList<tXPart> m_parts;
    QVariant m_extra;
    QPoint m_where;
    QString m_fn;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(tXAll::Options)

// A list whose own name begins like the item segment of a path (root.Items.Item0.x).
class tXItemsHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tXPart>* Items READ Items)
public:
    TObjectList<tXPart>* Items() { return &m_items; }
    TObjectList<tXPart> m_items;
};
