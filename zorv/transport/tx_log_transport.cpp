/*
 * Implements the public side of the log transport. The constructor starts the protocol thread,
 * which shares the Impl with this object, and every public call reaches that thread only through
 * the Impl's mutex, request generations, condition variable and wake calls. Logging threads encode
 * their own records and push them to the Impl's queue, reusing a thread-local buffer that the
 * queue hands back. After a stop, Send, Hold and ReleaseHeld follow the successor chain that
 * handOver set, so late records reach the transport that took over. stop marks the Impl as
 * stopping, then joins the thread and closes the context, or detaches the thread when it is called
 * from the protocol thread itself.
 */
#include "zorv/transport/tx_log_transport.h"

#include "zorv/client/zorvlog.h"
#include "zorv/transport/debug_texts.h"
#include "zorv/transport/process_facts.h"
#include "zorv/transport/transport_impl.h"
#include "zorv/wire/tx_log_message_protocol.h"

using kq::log::LogRecord;
using kq::logtransport::QueuedMessage;

TxLogTransport::Impl::Impl(const Options& options_)
    : options(options_),
      appName(kq::logtransport::executableName()),
      pid(kq::logtransport::processId()),
      clientId(kq::logtransport::localNowDays() + static_cast<double>(pid)),
      queue(options_.maxQueued, options_.maxQueuedBytes),
      connectedService(zorvLog::DefaultService),
      resolver(options_.lookupHost) {}

TxLogTransport::Impl::~Impl() = default;

std::string TxLogTransport::Impl::encode(std::string_view text, int level, int dataFormat,
                                         std::string_view data, std::string_view logClass,
                                         std::string_view messageData, std::string buffer) const {
    // The thread id and time stamp are taken here at encoding time, so a held record keeps the
    // time it was made, not the time it was released.
    const kq::logwire::TxLogMessageView record{.MessageText = text,
                                               .Level = level,
                                               .ProcessId = pid,
                                               .ThreadId = kq::logtransport::currentThreadId(),
                                               .AppName = appName,
                                               .TimeStamp = kq::logtransport::localNowDays(),
                                               .DataFormat = dataFormat,
                                               .Data = data,
                                               .LogClass = logClass,
                                               .ClientID = clientId,
                                               .MessageData = messageData};
    // The caller's buffer is moved into encode so that its memory can hold the new payload.
    return record.encode(std::move(buffer));
}

std::string TxLogTransport::Impl::currentService() {
    std::lock_guard lock(mutex);
    return connectedService;
}

void TxLogTransport::Impl::report(const std::string& text) {
    // The hook is copied under the mutex and called outside it, so a hook that calls back into the
    // transport (for example setOnDiagnostic) does not try to take the mutex this thread already
    // holds.
    DiagnosticHook hook;
    {
        std::lock_guard lock(mutex);
        hook = onDiagnostic;
    }
    try {
        if (hook) hook(text);
    } catch (...) {
        // A diagnostic listener must not stop the protocol thread.
    }
}

TxLogTransport::TxLogTransport() : TxLogTransport(Options{}) {}

TxLogTransport::TxLogTransport(Options options)
    : impl_(std::make_shared<Impl>(options)), thread_([impl = impl_] { impl->run(); }) {
    // threadId lets onProtocolThread recognise calls made from the protocol thread, which must not
    // wait for or join themselves.
    impl_->threadId.store(thread_.get_id());
}

TxLogTransport::~TxLogTransport() {
    // The budget is zero here. If stop was called earlier, its deadline stands, because stop sets
    // the deadline only the first time.
    stop(std::chrono::milliseconds(0));
}

void TxLogTransport::Connect(const std::string& broker, const std::string& service) {
    if (impl_->stopped.load(std::memory_order_relaxed)) return;
    std::unique_lock lock(impl_->mutex);
    impl_->connectedService = service;
    // With the same broker only the service changes, and the caller returns at once without
    // waiting.
    if (broker == impl_->target) return;
    impl_->target = broker;
    // Each request gets a new generation. The wait below ends when the thread's doneGen reaches
    // it, so a later request also satisfies an earlier waiter.
    const uint64_t gen = ++impl_->requestGen;
    impl_->changed.notify_all();
    impl_->wake();
    // The protocol thread itself (a command handler logging) must not wait for itself.
    if (impl_->onProtocolThread()) return;
    // Waits at most connectWait, and returns early once the transport starts stopping.
    impl_->changed.wait_for(lock, impl_->options.connectWait,
                            [&] { return impl_->doneGen >= gen || impl_->stopping; });
}

namespace {

// A payload buffer the queue handed back, kept by each logging thread for its next record so
// that encoding reuses memory instead of allocating (and the protocol thread freeing) a new one.
thread_local std::string spareBuffer;

QueuedMessage encoded(const TxLogTransport::Impl& impl, const LogRecord& record) {
    const std::string_view data(reinterpret_cast<const char*>(record.data.data()),
                                record.data.size());
    const std::string_view messageData(reinterpret_cast<const char*>(record.messageData.data()),
                                       record.messageData.size());
    QueuedMessage message;
    message.payload = impl.encode(record.text, record.level, record.dataFormat, data,
                                  record.logClass, messageData, std::move(spareBuffer));
    message.service = record.service;
    return message;
}

// The transport records go to: this one, or after a hand-over the one that took over (a record
// that found this transport before the facade dropped it); null when it was stopped for good.
std::shared_ptr<TxLogTransport::Impl> live(const std::shared_ptr<TxLogTransport::Impl>& impl) {
    // Follows successor links until it finds a transport that is still running, or null. A chain A
    // to B to C in which A and B are stopped yields C.
    std::shared_ptr<TxLogTransport::Impl> at = impl;
    while (at && at->stopped.load(std::memory_order_relaxed)) at = at->successorNow();
    return at;
}

}  // namespace

void TxLogTransport::Send(const LogRecord& record) {
    Impl* impl = impl_.get();
    std::shared_ptr<Impl> next;
    // While this transport runs, no shared_ptr copy is made. The copy in next keeps a successor
    // alive while the record is pushed.
    if (impl->stopped.load(std::memory_order_relaxed)) {
        next = live(impl_);
        if (!next) return;
        impl = next.get();
    }
    QueuedMessage message = encoded(*impl, record);
    // The service is filled here from the target transport, not in encoded, so held records get
    // theirs only at ReleaseHeld.
    if (message.service.empty()) message.service = impl->currentService();
    // push returns a buffer that this thread reuses for its next record.
    spareBuffer = impl->queue.push(std::move(message));
    impl->wakeIfAsleep();
    kq::logtransport::keepDebugText(record.text);
}

bool TxLogTransport::Hold(const LogRecord& record) {
    // Answers true even when the chain ends in null and the record is discarded.
    if (const auto impl = live(impl_)) impl->queue.hold(encoded(*impl, record));
    return true;
}

void TxLogTransport::ReleaseHeld() {
    if (const auto impl = live(impl_)) {
        impl->queue.releaseHeld(impl->currentService());
        impl->wakeIfAsleep();
    }
}

void TxLogTransport::handOver(TxLogTransport& next) {
    // Handing over to itself would make this transport its own successor, and live() would then
    // loop forever once it is stopped.
    if (&next == this) return;
    {
        std::lock_guard lock(impl_->mutex);
        // The successor is set before stop marks the transport stopped, so a Send that sees
        // stopped already finds where to go.
        impl_->successor = next.impl_;
    }
    stop(std::chrono::milliseconds(0));
}

void TxLogTransport::Disconnect() {
    std::lock_guard lock(impl_->mutex);
    impl_->target.clear();
    // Bumps the generation without waiting, so the caller never blocks on the close.
    ++impl_->requestGen;
    impl_->changed.notify_all();
    impl_->wake();
}

double TxLogTransport::ClientID() const {
    return impl_->clientId;
}

TZMQState TxLogTransport::state() const {
    return impl_->currentState();
}

std::string TxLogTransport::Broker() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->target;
}

const std::string& TxLogTransport::AppName() const {
    return impl_->appName;
}

uint32_t TxLogTransport::ProcessId() const {
    return impl_->pid;
}

uint64_t TxLogTransport::droppedCount() const {
    return impl_->queue.dropped();
}

size_t TxLogTransport::queuedBytes() const {
    return impl_->queue.bytes();
}

uint64_t TxLogTransport::refusedCount() const {
    return impl_->refused.load(std::memory_order_relaxed);
}

void TxLogTransport::setOnDiagnostic(DiagnosticHook hook) {
    std::lock_guard lock(impl_->mutex);
    impl_->onDiagnostic = std::move(hook);
}

void TxLogTransport::stop(std::chrono::milliseconds flushBudget) {
    std::lock_guard stopLock(stopMutex_);
    {
        std::lock_guard lock(impl_->mutex);
        // Only the first stop sets the deadline; a later call with a longer budget does not extend
        // it.
        if (!impl_->stopping) {
            impl_->stopping = true;
            impl_->stopDeadline = Impl::Clock::now() + flushBudget;
        }
    }
    impl_->stopped.store(true);
    impl_->changed.notify_all();
    impl_->wake();
    // A repeated stop finds the thread already joined or detached and returns here.
    if (!thread_.joinable()) return;
    if (impl_->onProtocolThread()) {
        // Called from a command handler: the thread ends after this pass; nobody joins it.
        thread_.detach();
        return;
    }
    thread_.join();
    // Closing the context waits for the socket's linger, which the thread set to what is
    // left of the flush budget.
    impl_->context.close();
}
