// The protocol thread: the only code that touches the socket to the broker.

#include <algorithm>
#include <exception>

#include "platform/text/thread_name.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/log_record.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/transport/transport_impl.h"
#include "zorv/wire/log_wire.h"

using namespace std::chrono_literals;

namespace {

// After an unexpected exception, and the step of the bounded flush when stopping.
constexpr auto kPollTime = 5ms;
// A ZMQ_STREAM socket always reports room to send, so a refused chunk is tried again after a
// pause that doubles from the first to the last while the socket takes nothing.
constexpr auto kFirstRetry = 1ms;
constexpr auto kLastRetry = 100ms;
constexpr int kMaxReceivesPerPass = 256;  // a flooding broker cannot starve the sends
constexpr int kReplyLevel = 3;            // Error
constexpr int kNoticeLevel = 2;           // Warning
constexpr const char* kNoticeClass = "TxLogTransport";

// The most a stop leaves to what ZeroMQ holds.
constexpr auto kMaxLinger = 60s;

}  // namespace

void TxLogTransport::Impl::run() {
    threadId.store(std::this_thread::get_id());
    kq::nameThisThread("TZMQProtocol");
    for (;;) {
        std::string requested;
        uint64_t gen = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            if (requestGen != seenGen) {
                requested = target;
                gen = requestGen;
            }
        }
        try {
            if (gen) applyRequest(requested, gen);
            switch (currentState()) {
                case TZMQState::Connected:
                    pass();
                    break;
                case TZMQState::Disconnect:
                    // A short grace: what ZeroMQ already took may still reach a live broker.
                    closeSocket(options.brokerChangeLinger);
                    setState(TZMQState::Disconnected);
                    reopenAt = Clock::now() + options.reconnectPause;
                    break;
                case TZMQState::Connect:
                    awaitHost();
                    break;
                case TZMQState::Disconnected:
                    if (sleepUntil(reopenAt)) openSocket();
                    break;
                default:
                    // Not connected, and nothing to do before the next request.
                    sleepUntilRequest();
                    break;
            }
        } catch (const std::exception& e) {
            report(std::string("Error! Exception [") + e.what() + "]");
            sleepUntil(Clock::now() + kPollTime);
        } catch (...) {
            report("Error! Exception [unknown]");
            sleepUntil(Clock::now() + kPollTime);
        }
    }
    try {
        shutdown();
    } catch (...) {
        socket.reset();
    }
    setState(TZMQState::Shutdown);
}

bool TxLogTransport::Impl::sleepUntil(Clock::time_point until) {
    std::unique_lock lock(mutex);
    return !changed.wait_until(lock, until, [&] { return stopping || requestGen != seenGen; });
}

void TxLogTransport::Impl::sleepUntilRequest() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stopping || requestGen != seenGen; });
}

void TxLogTransport::Impl::applyRequest(const std::string& requested, uint64_t gen) {
    if (socket) {
        // Records queued before the change belong to the old broker: hand them over, then give
        // the old socket a short grace so a present broker still gets them. What the old
        // connection could not take stays queued for the next one.
        try {
            if (currentState() == TZMQState::Connected) sendPending();
        } catch (const ::zmq::error_t& e) {
            report(std::string("Error! Exception [") + e.what() + "]");
        }
        closeSocket(options.brokerChangeLinger);
    }
    address = requested;
    namedAddress = kq::logtransport::namedTcpAddress(requested);
    if (requested.empty())
        setState(TZMQState::Idle);
    else
        openSocket();
    seenGen = gen;
    {
        std::lock_guard lock(mutex);
        doneGen = gen;
    }
    changed.notify_all();
}

void TxLogTransport::Impl::pass() {
    // With bytes waiting and room to send them, look for input without waiting. Otherwise wait
    // for input, a wake-up (a record queued, a request, stop) or, when the socket refused a
    // chunk, the moment to try again; with none of these the thread sleeps.
    const bool ready = connectionReady();
    const bool work =
        controlWaits() || (ready && (!chunk.empty() || !backlog.empty() || droppedConnections > 0));
    auto timeout = std::chrono::milliseconds(-1);
    if (blocked) {
        timeout = retryDelay;
    } else if (work) {
        timeout = 0ms;
    } else if (ready) {
        // Callers look at this flag after they queued; a record queued before it was set shows
        // in the queue here.
        asleep.store(true);
        if (queue.size() > 0) timeout = 0ms;
    } else if (!waitCounted) {
        // No connection takes records: the first one queued wakes the thread once, to count
        // that the socket refused it; the rest wait without waking anybody.
        if (queue.size() > 0) {
            refused.fetch_add(1, std::memory_order_relaxed);
            waitCounted = true;
        } else {
            asleep.store(true);
            if (queue.size() > 0) timeout = 0ms;
        }
    }
    // The connection must show life by its deadline, if it has one.
    if (const auto due = lifeDue(); due != Clock::time_point::max())
        timeout = timeout < 0ms ? msUntil(due) : std::min(msUntil(due), timeout);
    ::zmq::pollitem_t items[3] = {{socket->handle(), 0, ZMQ_POLLIN, 0},
                                  {nullptr, wakeup.fd(), ZMQ_POLLIN, 0},
                                  {events->socket().handle(), 0, ZMQ_POLLIN, 0}};
    try {
        ::zmq::poll(items, 3, timeout);
    } catch (const ::zmq::error_t& e) {
        asleep.store(false);
        if (e.num() != EINTR) throw;  // a signal is no reason to stop logging
        return;
    }
    asleep.store(false);
    if (items[1].revents & ZMQ_POLLIN) wakeup.drain();
    if (items[0].revents & ZMQ_POLLIN) receiveAll();
    if (currentState() != TZMQState::Connected) return;
    // After the input: what the connection sent before it ended is read first.
    if (items[2].revents & ZMQ_POLLIN) readEvents();
    if (currentState() != TZMQState::Connected) return;
    checkLife();
    if (currentState() != TZMQState::Connected) return;
    const uint64_t deliveredBefore = deliveries;
    blocked = !sendPending();
    // Back to sending at once whenever the socket took something; else wait longer each time.
    if (!blocked || deliveries != deliveredBefore)
        retryDelay = kFirstRetry;
    else
        retryDelay = std::clamp(retryDelay * 2, std::chrono::milliseconds(kFirstRetry),
                                std::chrono::milliseconds(kLastRetry));
}

void TxLogTransport::Impl::receiveAll() {
    for (int i = 0; i < kMaxReceivesPerPass; ++i) {
        // A ZMQ_STREAM message: the connection's routing id, then bytes; empty bytes tell that
        // the connection opened or ended.
        ::zmq::message_t id, data;
        if (!socket->recv(id, ::zmq::recv_flags::dontwait)) return;
        if (!id.more() || !socket->recv(data)) continue;
        const std::string_view from(id.data<char>(), id.size());
        if (data.size() == 0) {
            if (from != peer) {
                newConnection(from);
                continue;
            }
            connectionEnded();
            return;
        }
        if (from != peer) continue;  // what an ended connection had still sent
        lastInput = Clock::now();
        while (!recentlyTaken.empty() && recentlyTaken.front().last < lastInput - inputTtl)
            recentlyTaken.pop_front();
        const std::string problem = reader.feed({data.data<char>(), data.size()}, *this);
        if (!problem.empty()) {
            connectionDropped(problem);
            return;
        }
        if (currentState() != TZMQState::Connected) return;
    }
}

void TxLogTransport::Impl::tooManyFrames(std::size_t frames) {
    report("Error! Recv exception [message too large: " + std::to_string(frames) + " frames]");
}

void TxLogTransport::Impl::handleMessage(kq::zmq::Frames frames) {
    auto message = kq::zmq::parseReceived(std::move(frames));
    if (message.status != kq::zmq::ReceiveStatus::Ok) {
        if (!message.diagnostic.empty()) report(message.diagnostic);
        return;
    }
    switch (static_cast<kq::zmq::Command>(message.command)) {
        case kq::zmq::Command::Ready:
            brokerId = message.body.empty() ? std::string() : message.body.front();
            break;
        case kq::zmq::Command::Heartbeat:
            lastHeartbeat = Clock::now();
            break;
        case kq::zmq::Command::Disconnect:
            setState(TZMQState::Disconnect);
            break;
        default:
            doRecv(message.body);
            break;
    }
}

void TxLogTransport::Impl::doRecv(const kq::zmq::Frames& body) {
    auto outcome = kq::logtransport::answerCommand(
        body, {kq::log::liveWatchSource(), kq::log::instancesSource()});
    if (!outcome.problem.empty()) report("Error! Recv exception [" + outcome.problem + "]");
    if (!outcome.reply) return;
    auto& reply = *outcome.reply;
    kq::logtransport::QueuedMessage message;
    message.service = reply.service.empty() ? currentService() : reply.service;
    message.payload = encode({}, kReplyLevel, reply.dataFormat, reply.data, {}, {});
    // Every record passes the kept-errors handler, the replies included.
    if (tLogCFG* store = kq::log::logConfigIfCreated()) {
        const kq::log::LogBytes data(reply.data.begin(), reply.data.end());
        store->HandleMessage(message.service, {}, kReplyLevel, reply.dataFormat, data, {}, {});
    }
    queue.push(std::move(message));  // leaves at the end of this pass
}

TxLogTransport::Impl::Delivery TxLogTransport::Impl::deliver(const std::string& bytes) {
    try {
        if (!socket->send(::zmq::buffer(peer),
                          ::zmq::send_flags::sndmore | ::zmq::send_flags::dontwait))
            return Delivery::Refused;
    } catch (const ::zmq::error_t& e) {
        if (e.num() == EHOSTUNREACH) return Delivery::Gone;  // the connection ended
        throw;
    }
    // The connection took the routing id, so it takes the bytes after it.
    (void)socket->send(::zmq::buffer(bytes), ::zmq::send_flags::dontwait);
    ++deliveries;
    return Delivery::Accepted;
}

bool TxLogTransport::Impl::sendPending() {
    // Our opening first, then the PONG owed, each as a chunk of its own between records.
    for (std::string* control : {&opening, &pong}) {
        if (control->empty()) continue;
        switch (deliver(*control)) {
            case Delivery::Refused:
                return false;
            case Delivery::Gone:
                connectionEnded();
                return true;
            case Delivery::Accepted:
                control->clear();
                break;
        }
    }
    if (!connectionReady()) return true;
    for (;;) {
        if (chunk.empty() && !buildChunk()) return true;
        switch (deliver(chunk)) {
            case Delivery::Refused:
                refused.fetch_add(1, std::memory_order_relaxed);
                return false;
            case Delivery::Gone:
                // What the chunk held is still in the backlog, for the next connection.
                connectionEnded();
                return true;
            case Delivery::Accepted:
                commitChunk();
                break;
        }
    }
}

bool TxLogTransport::Impl::buildChunk() {
    size_t waiting = 0;
    for (const auto& m : backlog) waiting += m.payload.size();
    if (waiting < kq::logwire::kSendChunkBytes)
        queue.takeSome(backlog, sentPayloads, kq::logwire::kSendChunkBytes - waiting);
    chunkDroppedConnections = droppedConnections;
    if (droppedConnections) appendNotice(chunk, currentService(), droppedConnectionsText());
    size_t n = 0;
    for (; n < backlog.size(); ++n) {
        const auto& next = backlog[n];
        if (n > 0 && chunk.size() + next.payload.size() > kq::logwire::kSendChunkBytes) break;
        if (next.droppedBefore)
            appendNotice(chunk, next.service,
                         std::to_string(next.droppedBefore) +
                             " log records dropped: the send queue was full");
        kq::zmq::appendZmtpClientMessage(chunk, next.service, next.payload);
    }
    chunkMessages = n;
    return !chunk.empty();
}

void TxLogTransport::Impl::commitChunk() {
    for (size_t i = 0; i < chunkMessages; ++i) {
        if (sentPayloads.size() < kq::logtransport::OutgoingQueue::kMaxSpares)
            sentPayloads.push_back(std::move(backlog.front().payload));
        backlog.pop_front();
    }
    droppedConnections -= chunkDroppedConnections;
    if (inputTtl > 0ms && chunkMessages > 0) noteTaken(chunkMessages);
    chunkMessages = 0;
    chunkDroppedConnections = 0;
    chunk.clear();
    // A chunk that held one large record does not keep its room.
    if (chunk.capacity() > 4 * kq::logwire::kSendChunkBytes) std::string().swap(chunk);
}

bool TxLogTransport::Impl::allSent() const {
    return chunk.empty() && backlog.empty() && droppedConnections == 0 && queue.size() == 0;
}

std::string TxLogTransport::Impl::droppedConnectionsText() const {
    return "Connection to the log broker dropped and opened again (" +
           std::to_string(droppedConnections) + "x): " + dropReason;
}

std::string TxLogTransport::Impl::noticePayload(const std::string& text) const {
    return encode(text, kNoticeLevel, 0, {}, kNoticeClass, {});
}

void TxLogTransport::Impl::appendNotice(std::string& out, const std::string& service,
                                        const std::string& text) const {
    kq::zmq::appendZmtpClientMessage(out, service, noticePayload(text));
}

std::shared_ptr<TxLogTransport::Impl> TxLogTransport::Impl::successorNow() {
    std::lock_guard lock(mutex);
    return successor;
}

void TxLogTransport::Impl::shutdown() {
    Clock::time_point deadline;
    std::shared_ptr<Impl> next;
    bool named = false;
    {
        std::lock_guard lock(mutex);
        deadline = stopDeadline;
        next = successor;
        named = !target.empty();
    }
    if (next) {
        // Handed over: what this transport had not sent goes to the next one, in order, behind
        // a notice of a dropped connection when one was still to be told.
        closeSocket(options.brokerChangeLinger);
        std::deque<kq::logtransport::QueuedMessage> unsent = std::move(backlog);
        backlog.clear();
        if (droppedConnections)
            unsent.push_front({currentService(), noticePayload(droppedConnectionsText()), 0});
        for (auto& message : queue.takeEverything()) unsent.push_back(std::move(message));
        next->queue.adoptHeld(std::move(unsent));
        return;
    }
    // Records held for a broker go along with the flush once one was named.
    if (named) queue.releaseHeld(currentService());
    while (socket && currentState() == TZMQState::Connected && Clock::now() < deadline) {
        // Bounded flush: hand ZeroMQ what it takes until the budget is spent.
        // Our opening goes out before the connection is ready, the records once it is.
        const bool taken = sendPending();
        if (currentState() != TZMQState::Connected) break;
        const bool ready = connectionReady();
        if (ready && taken && allSent()) break;
        ::zmq::pollitem_t item{socket->handle(), 0, ZMQ_POLLIN, 0};
        const auto wait =
            std::min(ready ? std::chrono::milliseconds(kFirstRetry) : kPollTime, msUntil(deadline));
        try {
            ::zmq::poll(&item, 1, wait);
            if (item.revents & ZMQ_POLLIN) receiveAll();
        } catch (const ::zmq::error_t&) {
        }
    }
    // What ZeroMQ holds gets the rest of the budget to reach the broker; closing the context
    // (in stop) waits for at most that long.
    closeSocket(std::min<std::chrono::milliseconds>(msUntil(deadline), kMaxLinger));
    backlog.clear();
    queue.clear();
}
