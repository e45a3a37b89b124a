/*
 * Declares the QObject types the inspector tests bind to, each described only through the Qt
 * property system, so the inspector finds every property by reflection. tIxSample carries one
 * property of each editable kind, plus a getter-only string, a non-designable string, a nested
 * object and an object list. tIxLists holds a filled list and an empty list of tIxRow. tIxThrowing
 * and tIxLoop give a getter that throws and an object that returns itself. The constructors parent
 * their child objects and lists to the owner, so Qt deletes them along with it.
 */
#pragma once

// Objects for the inspector tests: one property of every kind the inspector edits, a nested
// object, an object list, and a getter that throws.

#include <QObject>
#include <QStringList>
#include <stdexcept>

#include "platform/reflection/object_list.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"

namespace kq::ixtest {
// Q_NAMESPACE with Q_ENUM_NS registers txLevel with the meta-object system, so its value names can
// be shown and typed, as the Level edit does with "lvHigh".
Q_NAMESPACE
enum txLevel { lvLow, lvMid, lvHigh };
Q_ENUM_NS(txLevel)
}  // namespace kq::ixtest

// A list item.
class tIxRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int size MEMBER m_size)
public:
    tIxRow() = default;
    QString m_name = "row";
    int m_size = 1;
};

// The object behind a class-typed property.
class tIxPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString build MEMBER m_build)
    Q_PROPERTY(int major MEMBER m_major)
public:
    tIxPart() = default;
    QString m_build = "b42";
    int m_major = 3;
};

// One property of each kind, declared out of the settings-file order.
class tIxSample : public QObject {
    Q_OBJECT
public:
    // Bit values 1, 2 and 4, so the default Options(opRed) | opBlue is 5. Q_FLAG lets the set be
    // read and written by element names.
    enum Option { opRed = 1 << 0, opGreen = 1 << 1, opBlue = 1 << 2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int port MEMBER m_port)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(bool Enabled MEMBER m_enabled)
    Q_PROPERTY(kq::ixtest::txLevel Level MEMBER m_level)
    Q_PROPERTY(Options Flags READ flags WRITE setFlags)
    Q_PROPERTY(QString host MEMBER m_host)
    Q_PROPERTY(TDateTime LastCheck MEMBER m_lastCheck)
    Q_PROPERTY(TAlphaColor Tint MEMBER m_tint)
    Q_PROPERTY(QChar Letter MEMBER m_letter)
    Q_PROPERTY(QStringList Lines MEMBER m_lines)
    Q_PROPERTY(QString AOG READ AOG)
    Q_PROPERTY(QString fn MEMBER m_fn DESIGNABLE false)
    Q_PROPERTY(tIxPart* LastVersion READ LastVersion)
    Q_PROPERTY(TObjectList<tIxRow>* Rows READ Rows)

public:
    // The member initializers below create m_part and m_rows before this body runs; setting their
    // parent here hands their ownership to the sample.
    tIxSample() {
        setObjectName("sample");
        m_part->setParent(this);
        m_rows->setParent(this);
    }
    QString AOG() const { return "g-1"; }
    Options flags() const { return m_flags; }
    void setFlags(Options v) { m_flags = v; }
    tIxPart* LastVersion() const { return m_part; }
    TObjectList<tIxRow>* Rows() const { return m_rows; }

    int m_port = 4747;
    // 5000000000 does not fit in 32 bits, so Big needs qint64.
    qint64 m_big = 5000000000LL;
    double m_ratio = 0.25;
    bool m_enabled = true;
    kq::ixtest::txLevel m_level = kq::ixtest::lvMid;
    Options m_flags = Options(opRed) | opBlue;
    QString m_host = "127.0.0.1";
    TDateTime m_lastCheck = TDateTime(45413.5);  // 2024-05-01 12:00
    TAlphaColor m_tint = TAlphaColor(0xFF336699u);
    QChar m_letter = 'K';
    QStringList m_lines = {"one", "two"};
    QString m_fn = "hidden";
    tIxPart* m_part = new tIxPart;
    TObjectList<tIxRow>* m_rows = new TObjectList<tIxRow>;
};
// Declares the global | operators for Option values, so that opRed | opGreen yields an Options.
Q_DECLARE_OPERATORS_FOR_FLAGS(tIxSample::Options)

// Two rows and an empty list; for the list tests.
class tIxLists : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tIxRow>* Rows READ Rows)
    Q_PROPERTY(TObjectList<tIxRow>* Empty READ Empty)
    Q_PROPERTY(QString title MEMBER m_title)
public:
    // Rows gets three items named row0, row1 and row2, with sizes 10, 20 and 30 (10 * (i + 1));
    // Empty keeps no items.
    tIxLists() {
        m_rows->setParent(this);
        m_empty->setParent(this);
        for (int i = 0; i < 3; ++i) {
            tIxRow* r = m_rows->add();
            r->m_name = QStringLiteral("row%1").arg(i);
            r->m_size = 10 * (i + 1);
        }
    }
    TObjectList<tIxRow>* Rows() const { return m_rows; }
    TObjectList<tIxRow>* Empty() const { return m_empty; }
    QString m_title = "lists";
    TObjectList<tIxRow>* m_rows = new TObjectList<tIxRow>;
    TObjectList<tIxRow>* m_empty = new TObjectList<tIxRow>;
};

// A getter that throws, between two plain properties.
class tIxThrowing : public QObject {
    Q_OBJECT
    Q_PROPERTY(int alpha MEMBER m_alpha)
    Q_PROPERTY(int broken READ broken)
    Q_PROPERTY(int gamma MEMBER m_gamma)
public:
    // Every read throws std::runtime_error with "device gone", placed between the plain properties
    // alpha and gamma.
    int broken() const { throw std::runtime_error("device gone"); }
    int m_alpha = 1;
    int m_gamma = 3;
};

// An object that holds itself: reading must stop.
class tIxLoop : public QObject {
    Q_OBJECT
    Q_PROPERTY(tIxLoop* self READ self)
    Q_PROPERTY(int n MEMBER m_n)
public:
    // Returns this, so following self leads back to the same object at every depth.
    tIxLoop* self() { return this; }
    int m_n = 1;
};
