#pragma once

#include <QObject>
#include <QStringList>

#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"

// Reflected classes for the object-dump tests: every scalar kind, a base class, a child object.
class tDumpBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(int baseValue MEMBER baseValue)
    Q_PROPERTY(QString name MEMBER name)
public:
    int baseValue = 7;
    QString name = "base";
};

class tDumpSample : public tDumpBase {
    Q_OBJECT
public:
    enum tMode { mOff, mOn, mAuto };
    Q_ENUM(tMode)
    enum tOption { oRed = 1, oGreen = 2, oBlue = 4 };
    Q_DECLARE_FLAGS(tOptions, tOption)
    Q_FLAG(tOptions)

private:
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool on MEMBER on)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(qint64 big MEMBER big)
    Q_PROPERTY(TDateTime when MEMBER when)
    Q_PROPERTY(TAlphaColor colour MEMBER colour)
    Q_PROPERTY(tMode mode MEMBER mode)
    Q_PROPERTY(tOptions options READ getOptions WRITE setOptions)
    Q_PROPERTY(QStringList lines MEMBER lines)
    Q_PROPERTY(tDumpSample* child MEMBER child)
    Q_PROPERTY(QString hidden MEMBER hidden DESIGNABLE false)
public:
    QString text = "a\"b\\c\t\u00e9";
    bool on = true;
    double ratio = 0.25;
    qint64 big = -9000000000LL;
    TDateTime when{45356.5};
    TAlphaColor colour{0xFFFF0000u};
    tMode mode = mAuto;
    tOptions options = tOptions(oRed | oBlue);
    QStringList lines{"x", "y z"};
    tDumpSample* child = nullptr;
    tOptions getOptions() const { return options; }
    void setOptions(tOptions o) { options = o; }
    QString hidden = "never";
};

// Redeclares the base's baseValue (read through its own getter) and adds one of its own: the
// dump writes the redeclared one where the base declared it.
class tDumpRedeclared : public tDumpBase {
    Q_OBJECT
    Q_PROPERTY(int baseValue READ doubled)
    Q_PROPERTY(QString own MEMBER own)
public:
    int doubled() const { return 2 * baseValue; }
    QString own = "mine";
};

// A class of its own, no larger than tDumpSample, for an object made where one of those was.
class tDumpOther : public QObject {
    Q_OBJECT
    Q_PROPERTY(int other MEMBER other)
public:
    int other = 3;
};
