#pragma once

#include <QObject>
#include <memory>
#include <vector>

// Owning list of objects of one item class: the base of every generic object list, so that the
// JSON reader can empty it and refill it with items made by class name. A list property is
// declared as a pointer to it (or to TObjectList<T>); the owner creates the list in its
// constructor and keeps it.
class XObjectList : public QObject {
    Q_OBJECT
public:
    explicit XObjectList(const QMetaObject& itemClass, QObject* parent = nullptr);
    ~XObjectList() override;

    // The class every item is of (or derives from).
    const QMetaObject& itemClass() const { return *itemClass_; }

    qsizetype count() const { return static_cast<qsizetype>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // The item at `index` (0-based, must be in range); null for an empty slot.
    QObject* itemAt(qsizetype index) const { return items_[static_cast<std::size_t>(index)].get(); }

    // Frees every item.
    void clear();
    // Takes `item` (null makes an empty slot). An item of another class is refused and freed;
    // the answer says whether it was added.
    bool append(std::unique_ptr<QObject> item);
    // Frees the item at `index`.
    void removeAt(qsizetype index);

private:
    const QMetaObject* itemClass_;
    std::vector<std::unique_ptr<QObject>> items_;
};

// Typed layer over XObjectList (moc takes no templates, so this has no meta-object of its own).
template <class T>
class TObjectList : public XObjectList {
public:
    explicit TObjectList(QObject* parent = nullptr) : XObjectList(T::staticMetaObject, parent) {}

    T* at(qsizetype index) const { return static_cast<T*>(itemAt(index)); }
    // Appends a new default item and returns it.
    T* add() { return add(std::make_unique<T>()); }
    T* add(std::unique_ptr<T> item) {
        T* raw = item.get();
        append(std::move(item));
        return raw;
    }

    class const_iterator {
    public:
        const_iterator(const TObjectList* list, qsizetype i) : list_(list), i_(i) {}
        T* operator*() const { return list_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const TObjectList* list_;
        qsizetype i_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count()); }
};
