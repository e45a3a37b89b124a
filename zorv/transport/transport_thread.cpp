// The protocol thread: the only code that touches the DEALER socket.

#include <pthread.h>

#include <algorithm>
#include <exception>

#include "platform/zmq/multipart.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/transport/transport_impl.h"
#include "zorv/wire/log_wire.h"

using namespace std::chrono_literals;

namespace {

// After an unexpected exception, and the step of the bounded flush when stopping.
constexpr auto kPollTime = 5ms;
constexpr int kMaxReceivesPerPass = 256;  // a flooding broker cannot starve the sends
// Input is bounded: a command is a requester and a record; the -4 argument inflates to at
// most 1 MiB, so its compressed form is far below this. ZeroMQ itself refuses a larger frame
// before it allocates it (and then drops the connection); the receive limit also bounds the
// sum of a message's frames.
constexpr int64_t kMaxInputBytes = 4 * 1024 * 1024;
const kq::zmq::ReceiveLimits kReceiveLimits{16, static_cast<size_t>(kMaxInputBytes)};
constexpr int kReplyLevel = 3;   // Error
constexpr int kNoticeLevel = 2;  // Warning
constexpr const char* kNoticeClass = "TxLogTransport";
// libzmq follows a lost connection with a retry at once; a disconnect without one within
// this time means it gave the connection up.
constexpr auto kDroppedConnectionGrace = 250ms;
constexpr int kWatchedEvents = ZMQ_EVENT_CONNECTED | ZMQ_EVENT_CONNECT_DELAYED |
                               ZMQ_EVENT_CONNECT_RETRIED | ZMQ_EVENT_DISCONNECTED;

int toMs(std::chrono::steady_clock::duration d) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

}  // namespace

void TxLogTransport::Impl::run() {
    threadId.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), "TZMQProtocol");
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
                    closeSocket(0ms);
                    setState(TZMQState::Disconnected);
                    disconnectedAt = Clock::now();
                    break;
                case TZMQState::Disconnected:
                    if (sleepUntil(disconnectedAt + options.reconnectPause)) openSocket(address);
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
        events.reset();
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
        // the old socket a short grace so a present broker still gets them.
        try {
            if (currentState() == TZMQState::Connected) sendQueued();
        } catch (const ::zmq::error_t& e) {
            report(std::string("Error! Exception [") + e.what() + "]");
        }
        closeSocket(options.brokerChangeLinger);
    }
    address = requested;
    if (requested.empty())
        setState(TZMQState::Idle);
    else
        openSocket(requested);
    seenGen = gen;
    {
        std::lock_guard lock(mutex);
        doneGen = gen;
    }
    changed.notify_all();
}

void TxLogTransport::Impl::openSocket(const std::string& to) {
    closeSocket(0ms);
    setState(TZMQState::Connect);
    report("Connecting to broker at " + to);
    try {
        ::zmq::socket_t s(context, ::zmq::socket_type::dealer);
        s.set(::zmq::sockopt::sndhwm, kq::logwire::kSendHighWaterMark);
        s.set(::zmq::sockopt::rcvhwm, kq::logwire::kReceiveHighWaterMark);
        s.set(::zmq::sockopt::ipv6, kq::logwire::kIpv6);
        s.set(::zmq::sockopt::linger, kq::logwire::kLingerMs);
        s.set(::zmq::sockopt::maxmsgsize, kMaxInputBytes);
        s.connect(to);
        socket.emplace(std::move(s));
        events.emplace(context, *socket, kWatchedEvents);
        blocked = false;
        setState(TZMQState::Connected);
        report("Connected to broker at " + to);
    } catch (const ::zmq::error_t&) {
        closeSocket(0ms);
        setState(TZMQState::Idle);
        report("Error! Unable to connect to broker at " + to);
    }
}

void TxLogTransport::Impl::closeSocket(std::chrono::milliseconds linger) {
    events.reset();
    lostSince.reset();
    if (!socket) return;
    try {
        socket->set(::zmq::sockopt::linger, static_cast<int>(linger.count()));
    } catch (const ::zmq::error_t&) {
    }
    socket.reset();
    blocked = false;
}

void TxLogTransport::Impl::pass() {
    // With records waiting and room to send them, look for input without waiting. Otherwise
    // wait for input, room, a wake-up (a record queued, a request, stop) or the end of the
    // dropped-connection grace, whichever comes first; with none of these the thread sleeps.
    const bool work = !blocked && (head || !backlog.empty() || droppedConnections > 0);
    auto timeout = std::chrono::milliseconds(-1);
    if (lostSince)
        timeout = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), *lostSince + kDroppedConnectionGrace - Clock::now()));
    if (work) {
        timeout = 0ms;
    } else if (!blocked) {
        // Callers look at this flag after they queued; a record queued before it was set shows
        // in the queue here.
        asleep.store(true);
        if (queue.size() > 0) timeout = 0ms;
    }
    ::zmq::pollitem_t items[3] = {
        {socket->handle(), 0, static_cast<short>(ZMQ_POLLIN | (blocked ? ZMQ_POLLOUT : 0)), 0},
        {nullptr, wakeFd, ZMQ_POLLIN, 0},
        {events ? events->socket().handle() : nullptr, 0, ZMQ_POLLIN, 0}};
    try {
        ::zmq::poll(items, events ? 3 : 2, timeout);
    } catch (const ::zmq::error_t& e) {
        asleep.store(false);
        if (e.num() != EINTR) throw;  // a signal is no reason to stop logging
        return;
    }
    asleep.store(false);
    if (items[1].revents & ZMQ_POLLIN) drainWake();
    if (items[2].revents & ZMQ_POLLIN) readEvents();
    if (lostSince && Clock::now() - *lostSince >= kDroppedConnectionGrace) {
        connectionDropped();
        return;
    }
    if (items[0].revents & ZMQ_POLLIN) receiveAll();
    if (currentState() != TZMQState::Connected) return;
    blocked = !sendQueued();
}

void TxLogTransport::Impl::readEvents() {
    while (auto event = events->next()) {
        if (event->event == ZMQ_EVENT_DISCONNECTED) {
            if (!lostSince) lostSince = Clock::now();
        } else {
            lostSince.reset();  // libzmq is connecting again by itself
        }
    }
}

void TxLogTransport::Impl::connectionDropped() {
    report("Error! Connection to broker at " + address + " dropped, connecting again");
    ++droppedConnections;
    setState(TZMQState::Disconnect);
}

void TxLogTransport::Impl::receiveAll() {
    for (int i = 0; i < kMaxReceivesPerPass; ++i) {
        kq::zmq::Frames frames;
        const auto result = kq::zmq::recvMultipart(*socket, frames, true, kReceiveLimits);
        if (result == kq::zmq::RecvResult::WouldBlock) return;
        if (result == kq::zmq::RecvResult::TooLarge) {
            report("Error! Recv exception [message too large]");
            continue;
        }
        handleMessage(std::move(frames));
        if (currentState() != TZMQState::Connected) return;
    }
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
    queue.push(std::move(message));  // leaves at the end of this pass
}

bool TxLogTransport::Impl::sendQueued() {
    queue.takeAll(backlog, sentPayloads);
    queue.trim(backlog);
    for (;;) {
        if (!head) {
            if (droppedConnections) {
                head = notice(currentService(),
                              "Connection to the log broker dropped and opened again (" +
                                  std::to_string(droppedConnections) + "x): a message over " +
                                  std::to_string(kMaxInputBytes) + " bytes or broken framing");
                droppedConnections = 0;
            } else if (backlog.empty()) {
                return true;
            } else if (auto& next = backlog.front(); next.droppedBefore) {
                head = notice(next.service, std::to_string(next.droppedBefore) +
                                                " log records dropped: the send queue was full");
                next.droppedBefore = 0;
            } else {
                kq::zmq::setClientMessage(frameRoom, next.service, std::move(next.payload));
                head = std::move(frameRoom);
                backlog.pop_front();
            }
        }
        if (kq::zmq::sendMultipart(*socket, *head, true) == kq::zmq::SendResult::WouldBlock) {
            refused.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        if (sentPayloads.size() < kq::logtransport::OutgoingQueue::kMaxSpares &&
            head->size() > kq::zmq::kClientPayloadFrame)
            sentPayloads.push_back(std::move((*head)[kq::zmq::kClientPayloadFrame]));
        frameRoom = std::move(*head);
        head.reset();
    }
}

kq::zmq::Frames TxLogTransport::Impl::notice(const std::string& service,
                                             const std::string& text) const {
    return kq::zmq::clientMessage(service, encode(text, kNoticeLevel, 0, {}, kNoticeClass, {}));
}

void TxLogTransport::Impl::shutdown() {
    Clock::time_point deadline;
    {
        std::lock_guard lock(mutex);
        deadline = stopDeadline;
    }
    if (socket && currentState() == TZMQState::Connected) {
        // Bounded flush: hand ZeroMQ what it takes until the budget is spent.
        while (!sendQueued() && Clock::now() < deadline) {
            ::zmq::pollitem_t item{socket->handle(), 0, ZMQ_POLLOUT, 0};
            const auto wait =
                std::min(kPollTime, std::chrono::milliseconds(toMs(deadline - Clock::now())));
            try {
                ::zmq::poll(&item, 1, wait);
            } catch (const ::zmq::error_t&) {
            }
        }
    }
    // What ZeroMQ holds gets the rest of the budget to reach the broker; closing the context
    // (in stop) waits for at most that long.
    closeSocket(std::chrono::milliseconds(toMs(deadline - Clock::now())));
    head.reset();
    backlog.clear();
    queue.clear();
}
