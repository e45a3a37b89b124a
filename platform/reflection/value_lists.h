#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>

// Lists of plain values that an owner creates with itself and publishes as a pointer, like an
// object list: the JSON road writes each as an array of bare values and, reading, empties it and
// refills it in place. A property holding one is of kind Class; the road tells the list kinds
// apart by class (see docs/reflected-classes.md).

// A list of texts (the string list object). A QStringList property holds the same kind of data
// by value; this class is for owners that hand the list itself around.
class TStrings : public QObject {
    Q_OBJECT
public:
    explicit TStrings(QObject* parent = nullptr);
    ~TStrings() override;

    const QStringList& lines() const { return lines_; }
    void setLines(QStringList lines) { lines_ = std::move(lines); }
    qsizetype count() const { return lines_.size(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    const QString& at(qsizetype index) const { return lines_.at(index); }
    void append(const QString& line) { lines_.append(line); }
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
};

// The generic list of texts. It is a string list too, so whatever takes a TStrings takes it.
class XStringList : public TStrings {
    Q_OBJECT
public:
    explicit XStringList(QObject* parent = nullptr);
    ~XStringList() override;
};

// The generic list of whole numbers (32-bit, as the JSON road reads them).
class XIntegerList : public QObject {
    Q_OBJECT
public:
    explicit XIntegerList(QObject* parent = nullptr);
    ~XIntegerList() override;

    const QList<int>& values() const { return values_; }
    void setValues(QList<int> values) { values_ = std::move(values); }
    qsizetype count() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    int at(qsizetype index) const { return values_.at(index); }
    void append(int value) { values_.append(value); }
    void clear() { values_.clear(); }

private:
    QList<int> values_;
};

// The generic list of floating-point numbers.
class XDoubleList : public QObject {
    Q_OBJECT
public:
    explicit XDoubleList(QObject* parent = nullptr);
    ~XDoubleList() override;

    const QList<double>& values() const { return values_; }
    void setValues(QList<double> values) { values_ = std::move(values); }
    qsizetype count() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    double at(qsizetype index) const { return values_.at(index); }
    void append(double value) { values_.append(value); }
    void clear() { values_.clear(); }

private:
    QList<double> values_;
};
