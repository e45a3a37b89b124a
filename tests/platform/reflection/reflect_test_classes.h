#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <string>

#include "platform/reflection/object_list.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"

// Enumerations shared by several classes live in a namespace, like the inspector's settings.
namespace kq::refltest {
Q_NAMESPACE
enum txDemo { dmNone, dmOne, dmTwo };
Q_ENUM_NS(txDemo)
}  // namespace kq::refltest

// Small list item; its constructor sets a default the way settings classes do.
class tReflItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER m_value)
    Q_PROPERTY(kq::refltest::txDemo Demo MEMBER m_demo)
public:
    tReflItem() = default;
    int m_value = 7;
    kq::refltest::txDemo m_demo = kq::refltest::dmNone;
};

class tReflItemEx : public tReflItem {
    Q_OBJECT
};

// Same name as tReflItem but for letter case: the class registry must refuse it.
class TReflItem : public QObject {
    Q_OBJECT
};

// Known by name but cannot be made without arguments.
class tReflNoCtor : public QObject {
    Q_OBJECT
public:
    explicit tReflNoCtor(int) {}
};

class tReflBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int PollMS MEMBER m_pollMS)
    Q_PROPERTY(QString AOG READ AOG)
    Q_PROPERTY(QString fn MEMBER m_fn DESIGNABLE false)
    Q_CLASSINFO("PollMS@TW", "")
    Q_CLASSINFO("name@help", "base help")
public:
    QString AOG() const { return {}; }
    QString m_name;
    int m_pollMS = 500;
    QString m_fn;
};

// One property of every kind, declared out of settings-file order, plus a redeclared PollMS.
class tReflAll : public tReflBase {
    Q_OBJECT
public:
    enum Mode { mdOff, mdSlow, mdFast };
    Q_ENUM(Mode)
    enum Option { opA = 1 << 0, opB = 1 << 1, opC = 1 << 2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int port MEMBER m_port)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(short Short MEMBER m_short)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(TDateTime LastCheck MEMBER m_lastCheck)
    Q_PROPERTY(TAlphaColor Tint MEMBER m_tint)
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(QChar Letter MEMBER m_letter)
    Q_PROPERTY(bool EnablePolling MEMBER m_enablePolling)
    Q_PROPERTY(Mode Mode MEMBER m_mode)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(QStringList Lines MEMBER m_lines)
    Q_PROPERTY(tReflItem* Child MEMBER m_child)
    Q_PROPERTY(TObjectList<tReflItem>* Items READ Items)
    Q_PROPERTY(QVariant Extra MEMBER m_extra)
    Q_PROPERTY(QPoint Size MEMBER m_size)
    Q_PROPERTY(int PollMS READ pollMS WRITE setPollMS)
    Q_CLASSINFO("port@help", "device port")
    Q_CLASSINFO("name@help", "derived help")

public:
    TObjectList<tReflItem>* Items() { return &m_items; }
    int pollMS() const { return m_pollMS; }
    Options options() const { return m_options; }
    void setOptions(Options v) { m_options = v; }
    void setPollMS(int v) { m_pollMS = v; }

    int m_port = 4747;
    qint64 m_big = 0;
    short m_short = 0;
    double m_ratio = 0;
    TDateTime m_lastCheck;
    TAlphaColor m_tint;
    std::string m_host;
    QChar m_letter;
    bool m_enablePolling = true;
    Mode m_mode = mdOff;
    Options m_options;
    QStringList m_lines;
    tReflItem* m_child = nullptr;
    TObjectList<tReflItem> m_items;
    QVariant m_extra;
    QPoint m_size;
};
