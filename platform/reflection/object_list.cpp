/*
 * Owns the items of an XObjectList, refusing items whose class does not derive from the item class
 * while taking null as an empty slot.
 */
#include "platform/reflection/object_list.h"

XObjectList::XObjectList(const QMetaObject& itemClass, QObject* parent)
    : QObject(parent), itemClass_(&itemClass) {}

XObjectList::~XObjectList() = default;

void XObjectList::clear() {
    // Detach first so an item's destructor never sees a half-cleared list.
    std::vector<std::unique_ptr<QObject>> old;
    old.swap(items_);
}

bool XObjectList::append(std::unique_ptr<QObject> item) {
    if (item && !item->metaObject()->inherits(itemClass_)) return false;
    items_.push_back(std::move(item));
    return true;
}

void XObjectList::removeAt(qsizetype index) {
    // Moved out first, the item is freed only after the erase.
    std::unique_ptr<QObject> item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
}
