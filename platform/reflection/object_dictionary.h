#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

// Owning dictionary from texts to objects of one item class, in the order the keys were added.
// Published like an object list: the owner creates it with itself and publishes a pointer
// (kind Class). The JSON road writes it as an array of one-member objects, [{"key":{...}}, ...],
// and reading, empties it and refills it with items made by class name.
class XObjectDictionary : public QObject {
    Q_OBJECT
public:
    explicit XObjectDictionary(const QMetaObject& itemClass, QObject* parent = nullptr);
    ~XObjectDictionary() override;

    // The class every value is of (or derives from).
    const QMetaObject& itemClass() const { return *itemClass_; }

    qsizetype count() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    // The key and value at `index` (0-based, in the order the keys were added; must be in range).
    // A value may be null: an empty slot.
    const QString& keyAt(qsizetype index) const { return entries_[at(index)].first; }
    QObject* valueAt(qsizetype index) const { return entries_[at(index)].second.get(); }

    bool contains(const QString& key) const { return index_.contains(key); }
    // The value under `key` (keys compare exactly); null when there is none or the slot is empty.
    QObject* value(const QString& key) const;

    // Adds `key` with `value`, or gives an existing key the new value (its place is kept). An
    // empty key, or a value of another class, is refused (and the value freed); the answer says
    // whether it was taken.
    bool insert(const QString& key, std::unique_ptr<QObject> value);
    // Frees the value under `key` and drops the key; false when there is none.
    bool remove(const QString& key);
    // Frees every value.
    void clear();

private:
    static std::size_t at(qsizetype index) { return static_cast<std::size_t>(index); }

    const QMetaObject* itemClass_;
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> entries_;
    QHash<QString, qsizetype> index_;
};

// Typed layer over XObjectDictionary (moc takes no templates, so this has no meta-object of its
// own).
template <class T>
class TObjectDictionary : public XObjectDictionary {
public:
    explicit TObjectDictionary(QObject* parent = nullptr)
        : XObjectDictionary(T::staticMetaObject, parent) {}

    T* value(const QString& key) const { return static_cast<T*>(XObjectDictionary::value(key)); }
    T* valueAt(qsizetype index) const { return static_cast<T*>(XObjectDictionary::valueAt(index)); }
    // A new default item under `key` (replacing what was there); null for an empty key.
    T* add(const QString& key) {
        auto item = std::make_unique<T>();
        T* raw = item.get();
        return insert(key, std::move(item)) ? raw : nullptr;
    }
};
