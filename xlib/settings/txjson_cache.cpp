/*
 * Hands out operations objects keyed either by object or by class, creating each one under a
 * single mutex on first use. An object's entry is kept until that object's destroyed signal runs
 * forget, while class entries stay for the cache's life.
 */
#include "xlib/settings/txjson_cache.h"

#include "platform/text/no_destructor.h"

TXjSON::TXjSON() = default;
TXjSON::~TXjSON() = default;

tXJOps& TXjSON::GetOps(QObject& aObject) {
    std::unique_lock lock(mutex_);
    auto at = OpsObjects_.find(&aObject);
    if (at != OpsObjects_.end()) return *at->second;
    auto ops = std::make_unique<tXJOps>(&aObject);
    tXJOps& result = *ops;
    OpsObjects_.emplace(&aObject, std::move(ops));
    // The connect runs without the lock held; forget, run later on destruction, takes the same
    // mutex.
    lock.unlock();
    // Direct: runs in the destroying thread, while the address still names that object.
    connect(
        &aObject, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); },
        Qt::DirectConnection);
    return result;
}

tXJOps& TXjSON::GetOps(const QMetaObject& aClass) {
    std::lock_guard lock(mutex_);
    auto& slot = OpsClasses_[&aClass];
    if (!slot) slot = std::make_unique<tXJOps>(aClass);
    return *slot;
}

// Nothing is stored, so repeated calls give separate objects that the cache never tracks.
std::unique_ptr<tXJOps> TXjSON::GetOps() {
    return std::make_unique<tXJOps>();
}

std::size_t TXjSON::objectCount() const {
    std::lock_guard lock(mutex_);
    return OpsObjects_.size();
}

void TXjSON::forget(const QObject* object) {
    std::unique_ptr<tXJOps> gone;
    {
        std::lock_guard lock(mutex_);
        auto at = OpsObjects_.find(object);
        if (at == OpsObjects_.end()) return;
        // Moving the entry out before erasing it lets its tXJOps be destroyed after the lock scope
        // ends.
        gone = std::move(at->second);
        OpsObjects_.erase(at);
    }
    // `gone` is freed here, outside the lock.
}

// The wrapper keeps the cache alive for the whole process, so a late destroyed signal still finds
// it.
TXjSON& xJson() {
    static kq::NoDestructor<TXjSON> cache;
    return *cache;
}
