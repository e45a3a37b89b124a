// The protocol thread: the only code that touches the DEALER socket.

#include <pthread.h>

#include <algorithm>
#include <exception>

#include "platform/zmq/multipart.h"
#include "zorv/client/zorvlog.h"
#include "zorv/transport/transport_impl.h"
#include "zorv/wire/log_wire.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kPollTime = 5ms;
constexpr int kMaxReceivesPerPass = 256;  // a flooding broker cannot starve the sends
// Input is bounded: a command is a requester and a record; the -4 argument inflates to at
// most 1 MiB, so its compressed form is far below this.
const kq::zmq::ReceiveLimits kReceiveLimits{16, 4 * 1024 * 1024};
constexpr int kReplyLevel = 3;  // Error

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
                    sleepUntil(Clock::now() + kPollTime);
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
        s.connect(to);
        socket.emplace(std::move(s));
        blocked = false;
        setState(TZMQState::Connected);
        report("Connected to broker at " + to);
    } catch (const ::zmq::error_t&) {
        setState(TZMQState::Idle);
        report("Error! Unable to connect to broker at " + to);
    }
}

void TxLogTransport::Impl::closeSocket(std::chrono::milliseconds linger) {
    if (!socket) return;
    try {
        socket->set(::zmq::sockopt::linger, static_cast<int>(linger.count()));
    } catch (const ::zmq::error_t&) {
    }
    socket.reset();
    blocked = false;
}

void TxLogTransport::Impl::pass() {
    // With records waiting and room to send them, look for input without waiting.
    const bool work = !blocked && (head || !backlog.empty() || queue.size() > 0);
    ::zmq::pollitem_t item{socket->handle(), 0,
                           static_cast<short>(ZMQ_POLLIN | (blocked ? ZMQ_POLLOUT : 0)), 0};
    try {
        ::zmq::poll(&item, 1, work ? 0ms : kPollTime);
    } catch (const ::zmq::error_t& e) {
        if (e.num() != EINTR) throw;  // a signal is no reason to stop logging
        return;
    }
    if (item.revents & ZMQ_POLLIN) receiveAll();
    if (currentState() != TZMQState::Connected) return;
    blocked = !sendQueued();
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
    kq::logtransport::LiveWatchSource watches;
    {
        std::lock_guard lock(mutex);
        watches = liveWatches;
    }
    auto outcome = kq::logtransport::answerCommand(body, watches);
    if (!outcome.problem.empty()) report("Error! Recv exception [" + outcome.problem + "]");
    if (!outcome.reply) return;
    auto& reply = *outcome.reply;
    kq::logtransport::QueuedMessage message;
    message.service = reply.service.empty() ? zorvLog::FService() : reply.service;
    message.payload = encode({}, kReplyLevel, reply.dataFormat, reply.data, {}, {});
    queue.push(std::move(message));  // leaves at the end of this pass
}

bool TxLogTransport::Impl::sendQueued() {
    queue.takeAll(backlog);
    queue.trim(backlog);
    for (;;) {
        if (!head) {
            if (backlog.empty()) return true;
            auto& next = backlog.front();
            head = kq::zmq::clientMessage(next.service, std::move(next.payload));
            backlog.pop_front();
        }
        if (kq::zmq::sendMultipart(*socket, *head, true) == kq::zmq::SendResult::WouldBlock)
            return false;
        head.reset();
    }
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
