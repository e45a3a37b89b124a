#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/framing/client_framing.h"

namespace kq::zmq {

// ZeroMQ's wire protocol (ZMTP 3, NULL security) as the DEALER end of one connection speaks it,
// over the raw bytes of the connection. The log transport talks to the broker through a
// ZMQ_STREAM socket and frames the messages itself, so that it decides how much of the broker's
// input is ever held: libzmq's own sockets buffer a whole multipart message before anyone sees
// it, however many frames it has (ZMQ_MAXMSGSIZE bounds one frame only).

// Our greeting and READY command ("Socket-Type" DEALER, empty "Identity"), sent as soon as the
// connection opens. Messages follow only once the peer's READY came (libzmq refuses earlier
// ones).
std::string zmtpOpening();
// The PONG that answers a PING with this context.
std::string zmtpPong(std::string_view context);
// Appends one message, "more" on every frame but the last.
void appendZmtpMessage(std::string& out, std::span<const std::string> frames);
// Appends the five frames of clientMessage(service, payload) without building them.
void appendZmtpClientMessage(std::string& out, std::string_view service, std::string_view payload);

struct ZmtpLimits {
    std::size_t maxMessageBytes = 1024 * 1024;  // a message's frames together
    std::size_t maxFrames = 16;                 // more are skipped, the message reported
    std::size_t maxCommandBytes = 64 * 1024;    // one command (READY, PING)
};

// What the reader found in the peer's bytes.
class ZmtpEvents {
public:
    virtual ~ZmtpEvents() = default;
    virtual void ready() = 0;  // the peer's READY
    // Answer with zmtpPong(context); a `ttl` above 0 asks for some input within that time.
    virtual void ping(std::chrono::milliseconds ttl, std::string_view context) = 0;
    virtual void message(Frames frames) = 0;             // one whole message
    virtual void tooManyFrames(std::size_t frames) = 0;  // a message skipped past maxFrames
};

// Reads the peer's side of one connection: greeting, commands, messages. It holds at most one
// message in the making, and never more than the limits allow: a frame that would take the
// message past maxMessageBytes ends the connection before a byte of it is kept.
class ZmtpReader {
public:
    explicit ZmtpReader(ZmtpLimits limits = {}) : limits_(limits) {}

    // For a new connection.
    void reset();
    // Takes the next bytes of the connection. Answers why the connection must end (broken
    // framing, an over-size message or command, the peer's ERROR, a READY of a socket type a
    // DEALER does not talk to), or empty; after a reason it takes nothing more until reset.
    std::string feed(std::string_view bytes, ZmtpEvents& events);
    // The peer's READY came: messages may be sent.
    bool ready() const { return ready_; }
    // Bytes held for the message in the making.
    std::size_t held() const;

private:
    enum class Stage { Greeting, Flags, Size, Body, Failed };
    std::string frameDone(ZmtpEvents& events);
    std::string commandDone(ZmtpEvents& events);
    std::string fail(std::string why);

    ZmtpLimits limits_;
    Stage stage_ = Stage::Greeting;
    std::string greeting_;
    bool ready_ = false;
    uint8_t flags_ = 0;
    unsigned sizeBytes_ = 0;  // of the size field still to read
    uint64_t size_ = 0;
    uint64_t left_ = 0;  // body bytes still to read
    bool keep_ = true;   // false: the body is skipped (a frame past maxFrames)
    std::string body_;   // the frame or command being read
    Frames frames_;      // the message being read
    std::size_t frameCount_ = 0;
    uint64_t messageBytes_ = 0;
};

}  // namespace kq::zmq
