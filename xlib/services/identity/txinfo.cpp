/*
 * Keeps one process-wide pair of icon-store hooks behind a mutex, and implements txInfo's locked
 * text accessors. setInfoIconHooks replaces the pair. infoIconKnown and infoGetAllIcons copy the
 * pair under the lock and call it only after the lock is released, so a hook may itself call
 * setInfoIconHooks without blocking on this mutex. txInfo::icon reads its fields under the
 * object's own lock and then checks a name built from xClass through the copied hook.
 */
#include "xlib/services/identity/txinfo.h"

#include <mutex>

#include "platform/text/no_destructor.h"

namespace kq::services {

namespace {

struct IconHookSlot {
    std::mutex mutex;
    InfoIconHooks hooks;
};

IconHookSlot& slot() {
    static kq::NoDestructor<IconHookSlot> s;
    return *s;
}

// Returns a copy so callers can run the hooks after the slot's mutex is released.
InfoIconHooks currentHooks() {
    IconHookSlot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.hooks;
}

}  // namespace

void setInfoIconHooks(InfoIconHooks hooks) {
    IconHookSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.hooks = std::move(hooks);
}

bool infoIconKnown(const std::string& iconName) {
    // Called outside the lock: the store may take its time or log.
    const InfoIconHooks hooks = currentHooks();
    return hooks.hasIcon && hooks.hasIcon(iconName);
}

void infoGetAllIcons() {
    const InfoIconHooks hooks = currentHooks();
    if (hooks.getAllIcons) hooks.getAllIcons();
}

}  // namespace kq::services

txInfo::txInfo() = default;
txInfo::~txInfo() = default;

std::string txInfo::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}
void txInfo::setName(const std::string& value) {
    std::lock_guard lock(mutex_);
    name_ = value;
}
std::string txInfo::xClass() const {
    std::lock_guard lock(mutex_);
    return xClass_;
}
void txInfo::setXClass(const std::string& value) {
    std::lock_guard lock(mutex_);
    xClass_ = value;
}
void txInfo::setIcon(const std::string& value) {
    std::lock_guard lock(mutex_);
    icon_ = value;
}

std::string txInfo::icon() const {
    std::string candidate;
    {
        std::lock_guard lock(mutex_);
        if (!icon_.empty()) return icon_;
        // For example, xClass "editor" gives the candidate "editor-svg", and an empty xClass gives
        // "-svg"; either one is answered only if hasIcon accepts it.
        candidate = xClass_ + "-svg";
    }
    // Asked outside the lock: the icon store may take its time or log.
    return kq::services::infoIconKnown(candidate) ? candidate : "x-svg";
}
