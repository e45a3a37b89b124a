#include "zorv/transport/log_transport_startup.h"

#include <mutex>
#include <utility>

namespace {

struct Started {
    std::mutex mutex;
    std::shared_ptr<TxLogTransport> transport;
};

// Created on first use and never freed: a late stop at exit still finds it.
Started& started() {
    static Started* holder = new Started;
    return *holder;
}

}  // namespace

std::shared_ptr<TxLogTransport> startLogTransport(TxLogTransport::Options options) {
    auto transport = std::make_shared<TxLogTransport>(options);
    std::shared_ptr<TxLogTransport> previous;
    {
        auto& holder = started();
        std::lock_guard lock(holder.mutex);
        previous = std::exchange(holder.transport, transport);
    }
    if (previous) previous->stop(std::chrono::milliseconds(0));
    return transport;
}

void stopLogTransport(std::chrono::milliseconds flushBudget) {
    std::shared_ptr<TxLogTransport> transport;
    {
        auto& holder = started();
        std::lock_guard lock(holder.mutex);
        transport = std::move(holder.transport);
    }
    if (transport) transport->stop(flushBudget);
}

std::shared_ptr<TxLogTransport> logTransport() {
    auto& holder = started();
    std::lock_guard lock(holder.mutex);
    return holder.transport;
}
