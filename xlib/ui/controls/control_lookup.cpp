/*
 * Keeps a map from string keys to txControlID entries. A named control's key is its parent's id
 * number, an underscore and the lower-case name, so the parent is first given an entry of its own
 * under a random numeric key; Find rebuilds the same key to look the control up. Entries hold
 * QPointers and are never removed, so destroyed controls leave dead entries.
 */
#include "xlib/ui/controls/control_lookup.h"

#include <chrono>

#include "platform/text/no_destructor.h"
#include "zorv/client/tlogtest.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

tlogtest& Log() {
    return zorvCFG("txControlLookup");
}

}  // namespace

std::uint64_t txControlLookup::GetGuid() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc() & 0xFFFFFFFFu;
#else
    return std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) & 0xFFFFFFFFu;
#endif
}

QString txControlLookup::NewIdKey() {
    // Two ids from the counter can meet; draw again rather than overwrite an entry.
    for (;;) {
        const QString key = QString::number(GetGuid());
        if (ids_.find(key) == ids_.end()) return key;
    }
}

// A linear scan; an entry made by Setname matches too, since it stores the control.
txControlID* txControlLookup::GetID(QWidget* control, bool doCreate) {
    if (control) {
        for (auto& [key, id] : ids_) {
            if (id.Control == control) return &id;
        }
    }
    if (!doCreate || !control) {
        Log().Send("Not found");
        return nullptr;
    }
    const QString key = NewIdKey();
    txControlID& id = ids_[key];
    // The key is the number's decimal text, so it converts back to the same Guid.
    id.Guid = key.toULongLong();
    id.Control = control;
    return &id;
}

QString txControlLookup::Key(QWidget* parent, const QString& name) {
    // A parent with Guid 123 and the name "OK" gives the key "123_ok"; the parent gains an entry
    // first if it had none.
    return (QString::number(GetID(parent, true)->Guid) + QLatin1Char('_') + name).toLower();
}

void txControlLookup::Setname(QWidget* control, const QString& name) {
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent) {
        Log().error("parent not assigned");
        return;
    }
    // Naming again under the same parent and name reuses the entry and replaces its control; only
    // a new entry gets a fresh counter value.
    txControlID& id = ids_[Key(parent, name)];
    if (id.Guid == 0) id.Guid = GetGuid();
    id.Control = control;
    id.xName = name.toLower();
}

QWidget* txControlLookup::Find(const QString& name, QWidget* parent) {
    if (!parent) {
        Log().error("parent not assigned");
        return nullptr;
    }
    const auto it = ids_.find(Key(parent, name));
    // data() is null when the registered control has been destroyed.
    return it == ids_.end() ? nullptr : it->second.Control.data();
}

QString txControlLookup::Getname(QWidget* control) {
    // With doCreate an unnamed control gains an entry with an empty name, so the answer is empty
    // rather than null.
    const txControlID* id = GetID(control, true);
    return id ? id->xName : QString();
}

int txControlLookup::DeadCount() const {
    int dead = 0;
    for (const auto& [key, id] : ids_) {
        if (!id.Control) ++dead;
    }
    return dead;
}

txControlLookup& xLookup() {
    static kq::NoDestructor<txControlLookup> lookup;
    return *lookup;
}
