#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>

// Reflected classes for the watch tests: three marked properties and one that is not, and a
// class whose marked property cannot be read.
class tWatchedSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(bool on MEMBER on)
    Q_PROPERTY(QString note MEMBER note)
    Q_CLASSINFO("level@TW", "")
    Q_CLASSINFO("ratio@TW", "")
    Q_CLASSINFO("on@TW", "")

public:
    QString name;
    int level = 0;
    double ratio = 0;
    bool on = false;
    QString note;
};

class tBrokenSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level)
    Q_CLASSINFO("level@TW", "")

public:
    int level() const { throw std::runtime_error("sensor gone"); }
};
