#include "zorv/transport/log_transport_startup.h"

#include <mutex>

#include "zorv/client/zorvlog.h"

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<TxLogTransport> transport;
};

// Created on first use and never freed: a late log call at exit still finds it.
Installed& installed() {
    static Installed* holder = new Installed;
    return *holder;
}

}  // namespace

std::shared_ptr<TxLogTransport> startLogTransport(TxLogTransport::Options options) {
    auto transport = std::make_shared<TxLogTransport>(options);
    std::shared_ptr<TxLogTransport> previous;
    {
        auto& holder = installed();
        std::lock_guard lock(holder.mutex);
        previous = std::exchange(holder.transport, transport);
    }
    zorvLog::setTransport(transport);
    if (previous) previous->stop(std::chrono::milliseconds(0));
    return transport;
}

void stopLogTransport(std::chrono::milliseconds flushBudget) {
    std::shared_ptr<TxLogTransport> transport;
    {
        auto& holder = installed();
        std::lock_guard lock(holder.mutex);
        transport = std::move(holder.transport);
    }
    if (!transport) return;
    zorvLog::setTransport(nullptr);
    transport->stop(flushBudget);
}

std::shared_ptr<TxLogTransport> logTransport() {
    auto& holder = installed();
    std::lock_guard lock(holder.mutex);
    return holder.transport;
}
