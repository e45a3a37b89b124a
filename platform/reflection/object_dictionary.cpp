/*
 * Keeps the keys' order in entries_ and each key's position in index_, so every change must update
 * both: insert appends at the position count() had, and remove shifts later positions down.
 */
#include "platform/reflection/object_dictionary.h"

XObjectDictionary::XObjectDictionary(const QMetaObject& itemClass, QObject* parent)
    : QObject(parent), itemClass_(&itemClass) {}

XObjectDictionary::~XObjectDictionary() = default;

QObject* XObjectDictionary::value(const QString& key) const {
    const auto found = index_.constFind(key);
    return found == index_.cend() ? nullptr : entries_[at(*found)].second.get();
}

bool XObjectDictionary::insert(const QString& key, std::unique_ptr<QObject> value) {
    if (key.isEmpty()) return false;
    // A null value passes and makes an empty slot.
    if (value && !value->metaObject()->inherits(itemClass_)) return false;
    const auto found = index_.constFind(key);
    if (found != index_.cend()) {
        // Swap first so the old value's destructor never sees a half-updated dictionary.
        std::unique_ptr<QObject> old = std::move(entries_[at(*found)].second);
        entries_[at(*found)].second = std::move(value);
        return true;
    }
    index_.insert(key, count());
    entries_.emplace_back(key, std::move(value));
    return true;
}

bool XObjectDictionary::remove(const QString& key) {
    const auto found = index_.constFind(key);
    if (found == index_.cend()) return false;
    const qsizetype removed = *found;
    std::unique_ptr<QObject> old = std::move(entries_[at(removed)].second);
    entries_.erase(entries_.begin() + removed);
    index_.remove(key);
    // Erasing moved every later entry one place down; example: keys a, b, c at 0, 1, 2, and
    // removing b leaves c at 1.
    for (auto it = index_.begin(); it != index_.end(); ++it) {
        if (*it > removed) --*it;
    }
    return true;
}

void XObjectDictionary::clear() {
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> old;
    // The old values are freed when `old` leaves scope, after index_ is cleared too.
    old.swap(entries_);
    index_.clear();
}
