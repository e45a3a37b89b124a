/*
 * Implements the locked registry of information objects and the process-wide instance behind
 * xInfo, which is built lazily. Add appends entries under the registry mutex, and Infos hands out
 * raw pointers that stay valid while the registry lives. stopInfoRegistry detaches the instance
 * under the slot lock but destroys it only after unlocking, so the txInfo destructors run without
 * the slot mutex held. A later xInfo call then builds a fresh, empty registry.
 */
#include "xlib/services/identity/txinfoman.h"

#include "platform/text/no_destructor.h"

txInfoMan::txInfoMan() = default;
txInfoMan::~txInfoMan() = default;

void txInfoMan::Add(std::unique_ptr<txInfo> aInfo) {
    if (!aInfo) return;
    std::lock_guard lock(mutex_);
    infos_.push_back(std::move(aInfo));
}

std::vector<txInfo*> txInfoMan::Infos() const {
    std::lock_guard lock(mutex_);
    std::vector<txInfo*> list;
    list.reserve(infos_.size());
    for (const auto& info : infos_) list.push_back(info.get());
    return list;
}

std::size_t txInfoMan::count() const {
    std::lock_guard lock(mutex_);
    return infos_.size();
}

void txInfoMan::GetIcons() {
    kq::services::infoGetAllIcons();
}

namespace {

struct RegistrySlot {
    std::mutex mutex;
    std::unique_ptr<txInfoMan> registry;
};

RegistrySlot& registrySlot() {
    static kq::NoDestructor<RegistrySlot> s;
    return *s;
}

}  // namespace

txInfoMan& xInfo() {
    RegistrySlot& s = registrySlot();
    std::lock_guard lock(s.mutex);
    if (!s.registry) s.registry = std::make_unique<txInfoMan>();
    return *s.registry;
}

void kq::services::startInfoRegistry() {
    xInfo();
}

void kq::services::stopInfoRegistry() {
    std::unique_ptr<txInfoMan> gone;
    {
        RegistrySlot& s = registrySlot();
        std::lock_guard lock(s.mutex);
        gone = std::move(s.registry);
    }
}
