// The protocol thread's connection to the broker: opening the socket (after looking the
// broker's host up), noticing that the connection opened, ended or fell silent, and opening a
// new one.

#include <algorithm>

#include "zorv/transport/transport_impl.h"
#include "zorv/wire/log_wire.h"

using namespace std::chrono_literals;

namespace {

// Input is bounded: a command is a requester and a record; the -4 argument inflates to at most
// 1 MiB, and its compressed form is far smaller. The reader refuses a frame that would take a
// message past this before it keeps a byte of it, and then the connection is opened again; so
// the broker's input costs at most this plus the chunks ZeroMQ holds (kReceiveHighWaterMark).
constexpr size_t kMaxInputBytes = 1024 * 1024;
const kq::zmq::ZmtpLimits kReceiveLimits{kMaxInputBytes, 16, 64 * 1024};
// After a connection ended, before a new socket connects (libzmq's own reconnect interval).
constexpr auto kReopenPause = 100ms;
// A lookup of the broker's host that takes longer is given up for this attempt (it goes on in
// the background, and the next attempt waits for it again)...
constexpr auto kLookupBound = 5s;
// ... and after one that failed or was given up, the next attempt waits this long.
constexpr auto kLookupRetry = 1s;

std::string milliseconds(std::chrono::milliseconds ms) {
    return std::to_string(ms.count()) + " ms";
}

}  // namespace

void TxLogTransport::Impl::openSocket() {
    closeSocket(0ms);
    setState(TZMQState::Connect);
    report("Connecting to broker at " + address);
    if (namedAddress) {
        // Looked up afresh for each connection; awaitHost connects once the answer is there.
        resolver.start(namedAddress->host);
        lookupDue = Clock::now() + kLookupBound;
        return;
    }
    connectSocket(address);
}

void TxLogTransport::Impl::awaitHost() {
    if (!namedAddress) return openSocket();
    const auto& named = *namedAddress;
    ::zmq::pollitem_t items[2] = {{nullptr, wakeup.fd(), ZMQ_POLLIN, 0},
                                  {nullptr, resolver.readyFd(), ZMQ_POLLIN, 0}};
    try {
        ::zmq::poll(items, 2, msUntil(lookupDue));
    } catch (const ::zmq::error_t& e) {
        if (e.num() != EINTR) throw;
        return;
    }
    if (items[0].revents & ZMQ_POLLIN) wakeup.drain();  // a request or stop: the loop looks
    if (const auto found = resolver.take()) {
        if (!found->empty())
            return connectSocket(kq::logtransport::numericTcpAddress(found->front(), named.port));
        report("Error! Unable to connect to broker at " + address + " (the host " + named.host +
               " is not known)");
    } else if (Clock::now() >= lookupDue) {
        report("Error! Unable to connect to broker at " + address + " (no address for " +
               named.host + " within " + milliseconds(kLookupBound) + ")");
    } else {
        return;
    }
    // Records wait in the queue; the host is looked up again later.
    setState(TZMQState::Disconnected);
    reopenAt = Clock::now() + kLookupRetry;
}

void TxLogTransport::Impl::connectSocket(const std::string& numeric) {
    try {
        ::zmq::socket_t s(context, ::zmq::socket_type::stream);
        s.set(::zmq::sockopt::sndhwm, kq::logwire::kSendHighWaterMark);
        s.set(::zmq::sockopt::rcvhwm, kq::logwire::kReceiveHighWaterMark);
        s.set(::zmq::sockopt::ipv6, kq::logwire::kIpv6);
        // Only a connection that is open takes bytes: nothing waits inside ZeroMQ for a broker
        // that is absent, and a connection that ends takes its bytes with it instead of
        // handing them, mid-message, to the next one.
        s.set(::zmq::sockopt::immediate, true);
        s.set(::zmq::sockopt::linger, kq::logwire::kLingerMs);
        socket.emplace(std::move(s));
        // Watched before it connects: a connection that ends at once (reset at accept) is seen
        // only through its event, and libzmq's ZMQ_STREAM does not connect again after it.
        // A failed connect matters only for a named broker (readEvents).
        events.emplace(context, *socket,
                       ZMQ_EVENT_DISCONNECTED | (namedAddress ? ZMQ_EVENT_CONNECT_RETRIED : 0));
        socket->connect(numeric);
        retryDelay = 0ms;
        setState(TZMQState::Connected);
        report("Connected to broker at " + address);
    } catch (const ::zmq::error_t&) {
        closeSocket(0ms);
        setState(TZMQState::Idle);
        report("Error! Unable to connect to broker at " + address);
    }
}

void TxLogTransport::Impl::closeSocket(std::chrono::milliseconds linger) {
    lost();
    events.reset();
    if (!socket) return;
    try {
        socket->set(::zmq::sockopt::linger, static_cast<int>(linger.count()));
    } catch (const ::zmq::error_t&) {
    }
    socket.reset();
}

void TxLogTransport::Impl::lost() {
    waitCounted = false;
    peer.clear();
    reader = kq::zmq::ZmtpReader(kReceiveLimits);  // every connection is read within these
    opening.clear();
    pong.clear();
    inputTtl = 0ms;
    recentlyTaken.clear();
    chunk.clear();
    chunkMessages = 0;
    chunkDroppedConnections = 0;
    blocked = false;
}

void TxLogTransport::Impl::connectionEnded() {
    closeSocket(0ms);
    setState(TZMQState::Disconnected);
    reopenAt = Clock::now() + kReopenPause;
}

void TxLogTransport::Impl::readEvents() {
    // A connect that failed is tried again by libzmq itself, at the numeric address it was
    // given; for a broker named by its host, a new socket tries instead, after a new lookup.
    bool ended = false;
    while (auto event = events->next())
        if (event->event == ZMQ_EVENT_DISCONNECTED ||
            (namedAddress && event->event == ZMQ_EVENT_CONNECT_RETRIED))
            ended = true;
    if (ended) connectionEnded();
}

void TxLogTransport::Impl::newConnection(std::string_view id) {
    // With ZMQ_IMMEDIATE every connection has a routing id of its own: one we do not know is a
    // new connection, and the one before it is gone.
    lost();
    peer.assign(id);
    opening = kq::zmq::zmtpOpening();
    openedAt = lastInput = Clock::now();
}

void TxLogTransport::Impl::noteDrop(const std::string& why) {
    report("Error! Connection to broker at " + address + " dropped, connecting again (" + why +
           ")");
    ++droppedConnections;
    dropReason = why;
}

void TxLogTransport::Impl::connectionDropped(const std::string& why) {
    noteDrop(why);
    setState(TZMQState::Disconnect);
}

void TxLogTransport::Impl::connectionLost(const std::string& why) {
    noteDrop(why);
    connectionEnded();
}

TxLogTransport::Impl::Clock::time_point TxLogTransport::Impl::lifeDue() const {
    if (peer.empty()) return Clock::time_point::max();
    if (!reader.ready()) return openedAt + options.handshakeTimeout;
    if (inputTtl > 0ms) return lastInput + inputTtl;
    return Clock::time_point::max();
}

void TxLogTransport::Impl::checkLife() {
    if (Clock::now() < lifeDue()) return;
    if (!reader.ready())
        return connectionLost("no greeting and READY within " +
                              milliseconds(options.handshakeTimeout));
    const size_t mayBeLost = recentlyTakenRecords();
    connectionLost("nothing from the broker within the time to live of its PING, " +
                   milliseconds(inputTtl) + "; " + std::to_string(mayBeLost) +
                   (mayBeLost == 1 ? " record" : " records") + " sent since " +
                   milliseconds(inputTtl) + " before it was last heard may be lost");
}

void TxLogTransport::Impl::noteTaken(size_t records) {
    const auto now = Clock::now();
    if (!recentlyTaken.empty() && now - recentlyTaken.back().start < kTakenSpan) {
        recentlyTaken.back().last = now;
        recentlyTaken.back().records += records;
        return;
    }
    recentlyTaken.push_back({now, now, records});
}

size_t TxLogTransport::Impl::recentlyTakenRecords() const {
    size_t records = 0;
    for (const auto& taken : recentlyTaken) records += taken.records;
    return records;
}
