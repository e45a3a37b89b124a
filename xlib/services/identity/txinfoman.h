#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "xlib/services/identity/txinfo.h"

// The registry of information objects, in order of creation. It owns them until it goes.
// Locked: any thread may add entries while another reads them.
class txInfoMan {
public:
    txInfoMan();
    ~txInfoMan();
    txInfoMan(const txInfoMan&) = delete;
    txInfoMan& operator=(const txInfoMan&) = delete;

    // Makes a T (a txInfo), registers it and answers it. Registering after construction means
    // a reader never meets a half-built entry.
    template <class T, class... Args>
    T& create(Args&&... args) {
        auto info = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *info;
        Add(std::move(info));
        return ref;
    }

    // Appends and takes ownership; null is ignored.
    void Add(std::unique_ptr<txInfo> aInfo);

    // The entries at this moment, in order. The objects live as long as the registry.
    std::vector<txInfo*> Infos() const;
    std::size_t count() const;

    // Asks the icon store to fetch all its icons through the installed hook; nothing happens
    // while none is installed (see setInfoIconHooks).
    void GetIcons();

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<txInfo>> infos_;
};

// The process's registry: created by startInfoRegistry or on first use, freed by
// stopInfoRegistry (after every thread that adds entries has ended). Safe from any thread.
txInfoMan& xInfo();

namespace kq::services {
void startInfoRegistry();
void stopInfoRegistry();
}  // namespace kq::services
