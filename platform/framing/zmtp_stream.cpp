/*
 * Writes the DEALER side of ZMTP 3 by hand and reads the peer's side as a resumable state machine.
 * The writers append the greeting, READY, PONG and message frames to a caller's buffer.
 * ZmtpReader::feed walks Greeting, then Flags, Size and Body for each frame, which may arrive
 * split across any number of calls. Finished frames go to frameDone and finished commands to
 * commandDone, which raise the ZmtpEvents. Any reason returned moves the reader to Failed through
 * fail, which drops what is held; only reset starts it over.
 */
#include "platform/framing/zmtp_stream.h"

#include <algorithm>
#include <utility>

namespace kq::zmq {
namespace {

constexpr uint8_t kMore = 0x01;
constexpr uint8_t kLong = 0x02;
constexpr uint8_t kCommand = 0x04;
constexpr std::size_t kGreetingSize = 64;

// Sizes up to 255 take one byte. Larger ones set the long flag and take eight bytes, most
// significant first: 300 becomes flags|0x02, then 00 00 00 00 00 00 01 2C.
void appendSize(std::string& out, uint8_t flags, std::size_t size) {
    if (size <= 255) {
        out += static_cast<char>(flags);
        out += static_cast<char>(size);
        return;
    }
    out += static_cast<char>(flags | kLong);
    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((static_cast<uint64_t>(size) >> shift) & 0xFF);
}

void appendFrame(std::string& out, std::string_view bytes, bool more) {
    appendSize(out, more ? kMore : 0, bytes.size());
    out.append(bytes);
}

void appendProperty(std::string& body, std::string_view name, std::string_view value) {
    // The name's length is written as one byte, the value's as four big-endian bytes.
    body += static_cast<char>(name.size());
    body.append(name);
    const auto size = static_cast<uint32_t>(value.size());
    for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((size >> shift) & 0xFF);
    body.append(value);
}

// A command is a single frame with the command flag set: a one-byte name length, the name, then
// the data with no further framing.
std::string command(std::string_view name, std::string_view data) {
    std::string body;
    body += static_cast<char>(name.size());
    body.append(name);
    body.append(data);
    std::string out;
    appendSize(out, kCommand, body.size());
    return out + body;
}

// READY's properties: a one-byte name length, the name, a four-byte value length, the value.
// As libzmq does, the peer's "Socket-Type" must be one a DEALER talks to; without one it passes.
std::string checkPeerProperties(std::string_view data) {
    while (!data.empty()) {
        const std::size_t nameSize = static_cast<uint8_t>(data[0]);
        // Each property needs at least its name and four length bytes; fewer bytes left means the
        // READY is cut short.
        if (data.size() < 1 + nameSize + 4) return "broken framing: a malformed READY";
        const std::string_view name = data.substr(1, nameSize);
        std::size_t valueSize = 0;
        for (std::size_t i = 0; i < 4; ++i)
            valueSize = (valueSize << 8) | static_cast<uint8_t>(data[1 + nameSize + i]);
        data.remove_prefix(1 + nameSize + 4);
        if (valueSize > data.size()) return "broken framing: a malformed READY";
        const std::string_view value = data.substr(0, valueSize);
        data.remove_prefix(valueSize);
        if (name == "Socket-Type" && value != "ROUTER" && value != "DEALER")
            return "the broker's socket type is " + std::string(value) + ", not ROUTER or DEALER";
    }
    return {};
}

}  // namespace

std::string zmtpOpening() {
    // Signature (the padding as libzmq writes it), version 3.1 (the one with PING and PONG, as
    // libzmq 4.3 announces it), mechanism NULL, not a server.
    std::string out(kGreetingSize, '\0');
    out[0] = static_cast<char>(0xFF);
    // Byte 0 and byte 9 bound the signature. Bytes 10 and 11 are the major and minor version, and
    // the 20-byte mechanism field starts at byte 12, zero-padded after "NULL".
    out[8] = 1;
    out[9] = 0x7F;
    out[10] = 3;
    out[11] = 1;
    out.replace(12, 4, "NULL");
    std::string ready;
    appendProperty(ready, "Socket-Type", "DEALER");
    appendProperty(ready, "Identity", "");
    return out + command("READY", ready);
}

std::string zmtpPong(std::string_view context) {
    return command("PONG", context);
}

void appendZmtpMessage(std::string& out, std::span<const std::string> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        appendFrame(out, frames[i], i + 1 < frames.size());
}

void appendZmtpClientMessage(std::string& out, std::string_view service, std::string_view payload) {
    const char commandByte = static_cast<char>(Command::ClientMessage);
    const std::string_view commandFrame(&commandByte, 1);
    // The empty delimiter adds no bytes to the concatenation, so this equals checkOf over the
    // frames clientMessage would build.
    const std::string check = checkOfParts({commandFrame, service, payload});
    // Reserves the service and payload bytes plus some room for the five frame headers and the
    // check.
    out.reserve(out.size() + service.size() + payload.size() + 32);
    appendFrame(out, {}, true);
    appendFrame(out, commandFrame, true);
    appendFrame(out, service, true);
    appendFrame(out, payload, true);
    appendFrame(out, check, false);
}

void ZmtpReader::reset() {
    stage_ = Stage::Greeting;
    greeting_.clear();
    ready_ = false;
    body_ = {};
    frames_ = {};
    frameCount_ = 0;
    messageBytes_ = 0;
    keep_ = true;
}

std::size_t ZmtpReader::held() const {
    std::size_t bytes = greeting_.size() + body_.size();
    for (const auto& frame : frames_) bytes += frame.size();
    return bytes;
}

std::string ZmtpReader::fail(std::string why) {
    stage_ = Stage::Failed;
    body_ = {};
    frames_ = {};
    return why;
}

std::string ZmtpReader::feed(std::string_view bytes, ZmtpEvents& events) {
    std::size_t at = 0;
    // The loop also runs with no input left when a body of zero bytes is due, so an empty frame or
    // command finishes in the same call.
    while (at < bytes.size() || (stage_ == Stage::Body && left_ == 0)) {
        switch (stage_) {
            case Stage::Failed:
                return "the connection already failed";
            case Stage::Greeting: {
                // The 64-byte greeting may arrive in pieces; greeting_ gathers it until it is
                // complete.
                const std::size_t take =
                    std::min(kGreetingSize - greeting_.size(), bytes.size() - at);
                greeting_.append(bytes.substr(at, take));
                at += take;
                if (greeting_.size() < kGreetingSize) break;
                const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(greeting_[i]); };
                // Only the low bit of byte 9 is tested, and any major version of 3 or above
                // passes.
                if (byte(0) != 0xFF || (byte(9) & 0x01) == 0 || byte(10) < 3)
                    return fail("broken framing: not a ZMTP 3 greeting");
                if (greeting_.compare(12, 20, std::string("NULL") + std::string(16, '\0')) != 0)
                    return fail("broken framing: a security mechanism other than NULL");
                greeting_.clear();
                stage_ = Stage::Flags;
                break;
            }
            case Stage::Flags:
                // The flags byte alone is read here; the size follows in the next 1 or 8 bytes,
                // which may come in later calls.
                flags_ = static_cast<uint8_t>(bytes[at++]);
                if (flags_ & ~(kMore | kLong | kCommand))
                    return fail("broken framing: reserved frame flags");
                if ((flags_ & kCommand) && (flags_ & kMore))
                    return fail("broken framing: a command with more frames");
                // Commands may come before the peer's READY; a message frame may not.
                if (!(flags_ & kCommand) && !ready_)
                    return fail("broken framing: a message before READY");
                sizeBytes_ = (flags_ & kLong) ? 8 : 1;
                size_ = 0;
                stage_ = Stage::Size;
                break;
            case Stage::Size: {
                // The size field is big-endian. sizeBytes_ counts what is still to read of it, so
                // a field split across calls resumes correctly.
                size_ = (size_ << 8) | static_cast<uint8_t>(bytes[at++]);
                if (--sizeBytes_ > 0) break;
                if (flags_ & kCommand) {
                    if (size_ > limits_.maxCommandBytes)
                        return fail("a command over " + std::to_string(limits_.maxCommandBytes) +
                                    " bytes");
                    keep_ = true;
                } else {
                    // Written as a subtraction so a huge 8-byte size cannot overflow a sum.
                    // messageBytes_ only grows after this test passes, so it never exceeds
                    // maxMessageBytes and the subtraction cannot wrap.
                    if (size_ > limits_.maxMessageBytes - messageBytes_)
                        return fail("a message over " + std::to_string(limits_.maxMessageBytes) +
                                    " bytes");
                    messageBytes_ += size_;
                    // Frames past maxFrames still count and are read through, but their bytes are
                    // not kept. With maxFrames 16, the 17th frame onward is skipped.
                    keep_ = frameCount_ < limits_.maxFrames;
                    ++frameCount_;
                }
                body_.clear();
                // The reserve comes only after the limit checks, so a claimed size never allocates
                // more than the limits allow.
                if (keep_) body_.reserve(static_cast<std::size_t>(size_));
                left_ = size_;
                stage_ = Stage::Body;
                break;
            }
            case Stage::Body: {
                const auto take =
                    static_cast<std::size_t>(std::min<uint64_t>(left_, bytes.size() - at));
                if (keep_) body_.append(bytes.substr(at, take));
                at += take;
                left_ -= take;
                if (left_ > 0) break;
                stage_ = Stage::Flags;
                std::string why = (flags_ & kCommand) ? commandDone(events) : frameDone(events);
                if (!why.empty()) return fail(std::move(why));
                break;
            }
        }
    }
    return {};
}

std::string ZmtpReader::frameDone(ZmtpEvents& events) {
    // A skipped frame is not pushed, so an oversized message never holds more than its first
    // maxFrames frames before tooManyFrames discards it.
    if (keep_) frames_.push_back(std::move(body_));
    body_ = {};
    if (flags_ & kMore) return {};
    const std::size_t count = frameCount_;
    Frames message = std::move(frames_);
    frames_ = {};
    // The counters are cleared before the event is raised, so the next frame starts a new message
    // whatever the handler does.
    frameCount_ = 0;
    messageBytes_ = 0;
    if (count > limits_.maxFrames)
        events.tooManyFrames(count);
    else
        events.message(std::move(message));
    return {};
}

std::string ZmtpReader::commandDone(ZmtpEvents& events) {
    const std::string body = std::move(body_);
    body_ = {};
    // The first byte is the name's length; a body shorter than that length plus one holds no whole
    // name.
    if (body.empty() || static_cast<uint8_t>(body[0]) + 1u > body.size())
        return "broken framing: a command without a name";
    const std::string_view name(body.data() + 1, static_cast<uint8_t>(body[0]));
    const std::string_view data = std::string_view(body).substr(1 + name.size());
    if (name == "READY") {
        if (ready_) return "broken framing: a second READY";
        if (std::string why = checkPeerProperties(data); !why.empty()) return why;
        ready_ = true;
        events.ready();
    } else if (name == "PING") {
        if (data.size() < 2) return "broken framing: a PING without its time to live";
        // The time to live counts tenths of a second.
        const unsigned tenths = static_cast<unsigned>(static_cast<uint8_t>(data[0]) << 8) |
                                static_cast<uint8_t>(data[1]);
        // The two bytes are big-endian: 0x00 0x32 is 50 tenths, a ttl of 5000 ms. The context is
        // the up to 16 bytes after them.
        events.ping(std::chrono::milliseconds(100 * tenths), data.substr(2, 16));
    } else if (name == "ERROR") {
        const std::size_t length = data.empty() ? 0 : static_cast<uint8_t>(data[0]);
        return "the broker's ERROR: " + std::string(data.substr(data.empty() ? 0 : 1, length));
    } else if (!ready_) {
        return "broken framing: " + std::string(name) + " before READY";
    }
    // Other commands (PONG, SUBSCRIBE, ...) mean nothing to this end.
    return {};
}

}  // namespace kq::zmq
