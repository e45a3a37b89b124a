/*
 * Keeps the single started log transport and its start options in a process-wide holder. start,
 * restart and stop swap the held pointer under the mutex, and only after releasing the lock do
 * they stop, or hand over from, the transport they replaced. logTransport returns a shared copy of
 * the held pointer.
 */
#include "zorv/transport/log_transport_startup.h"

#include <mutex>
#include <utility>

#include "platform/text/no_destructor.h"

namespace {

// The options are kept so that restart can build a transport just like the last one started.
struct Started {
    std::mutex mutex;
    std::shared_ptr<TxLogTransport> transport;
    TxLogTransport::Options options;  // of the last start
};

// Created on first use and never freed: a late stop at exit still finds it.
Started& started() {
    static kq::NoDestructor<Started> holder;
    return *holder;
}

}  // namespace

std::shared_ptr<TxLogTransport> kq::logtransport::startLogTransport(
    TxLogTransport::Options options) {
    // Built before the lock is taken, so callers of logTransport are not held up while it is made.
    auto transport = std::make_shared<TxLogTransport>(options);
    std::shared_ptr<TxLogTransport> previous;
    {
        auto& holder = started();
        std::lock_guard lock(holder.mutex);
        previous = std::exchange(holder.transport, transport);
        holder.options = options;
    }
    // The replaced transport stops outside the lock, with no flush budget.
    if (previous) previous->stop(std::chrono::milliseconds(0));
    return transport;
}

std::shared_ptr<TxLogTransport> kq::logtransport::restartLogTransport() {
    std::shared_ptr<TxLogTransport> transport, previous;
    {
        auto& holder = started();
        std::lock_guard lock(holder.mutex);
        // Before start or after stop there is no transport, and nothing is made.
        if (!holder.transport) return nullptr;
        transport = std::make_shared<TxLogTransport>(holder.options);
        previous = std::exchange(holder.transport, transport);
    }
    // What the dropped transport still holds goes out through the new one.
    previous->handOver(*transport);
    return transport;
}

void kq::logtransport::stopLogTransport(std::chrono::milliseconds flushBudget) {
    std::shared_ptr<TxLogTransport> transport;
    {
        auto& holder = started();
        std::lock_guard lock(holder.mutex);
        // Moving the pointer out empties the holder, so logTransport and restartLogTransport
        // return nullptr from here on.
        transport = std::move(holder.transport);
    }
    if (transport) transport->stop(flushBudget);
}

std::shared_ptr<TxLogTransport> kq::logtransport::logTransport() {
    auto& holder = started();
    std::lock_guard lock(holder.mutex);
    // The shared copy keeps the transport alive for the caller even if it is replaced meanwhile.
    return holder.transport;
}
