#pragma once

#include <QObject>
#include <memory>
#include <vector>

// The non-generic list: an owning list of objects of any class. Published like an object list
// (the owner creates it with itself and publishes a pointer; kind Class). The JSON road writes
// each item as an object (with its class-type member when the run writes one); reading, it
// empties the list and makes each item by the class named in the data, else as a plain QObject,
// unless the list offers IXBaseListIO, whose item class then applies.
class TList : public QObject {
    Q_OBJECT
public:
    explicit TList(QObject* parent = nullptr);
    ~TList() override;

    qsizetype count() const { return static_cast<qsizetype>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // The item at `index` (0-based, must be in range); null for an empty slot.
    QObject* itemAt(qsizetype index) const { return items_[static_cast<std::size_t>(index)].get(); }

    // Takes `item` (null makes an empty slot) and answers it.
    QObject* append(std::unique_ptr<QObject> item);
    // Frees the item at `index`.
    void removeAt(qsizetype index);
    // Frees every item.
    void clear();

private:
    std::vector<std::unique_ptr<QObject>> items_;
};
