/*
 * Owns the items a TCollection makes through its factory; add() keeps a made item only when its
 * class derives from the item class.
 */
#include "platform/reflection/collection.h"

#include <utility>

TCollection::TCollection(const QMetaObject& itemClass, Factory make, QObject* parent)
    : QObject(parent), itemClass_(&itemClass), make_(std::move(make)) {}

TCollection::~TCollection() = default;

QObject* TCollection::add() {
    std::unique_ptr<QObject> item = make_ ? make_() : nullptr;
    // A refused item is freed here, when `item` goes out of scope.
    if (!item || !item->metaObject()->inherits(itemClass_)) return nullptr;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TCollection::removeAt(qsizetype index) {
    std::unique_ptr<QObject> item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
}

void TCollection::clear() {
    std::vector<std::unique_ptr<QObject>> old;
    old.swap(items_);
}
