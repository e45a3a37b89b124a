#include "platform/reflection/plain_list.h"

TList::TList(QObject* parent) : QObject(parent) {}

TList::~TList() = default;

QObject* TList::append(std::unique_ptr<QObject> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TList::removeAt(qsizetype index) {
    std::unique_ptr<QObject> item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
}

void TList::clear() {
    // Detach first so an item's destructor never sees a half-cleared list.
    std::vector<std::unique_ptr<QObject>> old;
    old.swap(items_);
}
