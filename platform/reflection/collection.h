#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// A collection: an owning list whose items the collection makes itself, all of one item class.
// Published like an object list (the owner creates it with itself and publishes a pointer; kind
// Class). The JSON road writes each item as an object; reading, it reads each element into an
// object of the item class and copies that object's published properties into a new item made
// by the collection (add(), or the collection's IXBaseCollectionIO when it offers one).
class TCollection : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    // `make` answers a new item of `itemClass` (or of a class derived from it).
    TCollection(const QMetaObject& itemClass, Factory make, QObject* parent = nullptr);
    ~TCollection() override;

    const QMetaObject& itemClass() const { return *itemClass_; }

    qsizetype count() const { return static_cast<qsizetype>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // The item at `index` (0-based, must be in range).
    QObject* itemAt(qsizetype index) const { return items_[static_cast<std::size_t>(index)].get(); }

    // A new item, appended and answered; null when the factory made none or one of another class.
    QObject* add();
    // Frees the item at `index`.
    void removeAt(qsizetype index);
    // Frees every item.
    void clear();

private:
    const QMetaObject* itemClass_;
    Factory make_;
    std::vector<std::unique_ptr<QObject>> items_;
};

// Typed layer over TCollection: items of T made by T's default constructor (moc takes no
// templates, so this has no meta-object of its own).
template <class T>
class TCollectionOf : public TCollection {
public:
    explicit TCollectionOf(QObject* parent = nullptr)
        : TCollection(
              T::staticMetaObject, [] { return std::unique_ptr<QObject>(new T()); }, parent) {}

    T* at(qsizetype index) const { return static_cast<T*>(itemAt(index)); }
    T* add() { return static_cast<T*>(TCollection::add()); }
};
