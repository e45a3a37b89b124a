/*
 * Builds and checks the client's five-frame messages. setClientMessage fills frames 0 to 3 and
 * then hashes them into the 4-byte check in frame 4. parseReceived verifies that check and strips
 * it, takes the command byte, and moves the remaining frames into the body.
 */
#include "platform/framing/client_framing.h"

#include <utility>

#include "platform/protobuf/murmur2a.h"

namespace kq::zmq {

namespace {

std::string checkBytes(const pb::Murmur2A& hash) {
    const uint32_t h = hash.finish();
    std::string check(4, '\0');  // within the string's own room: no allocation
    // Low byte first: a hash of 0x11223344 becomes the bytes 44 33 22 11.
    for (std::size_t i = 0; i < 4; ++i) check[i] = static_cast<char>((h >> (8 * i)) & 0xFF);
    return check;
}

}  // namespace

std::string checkOf(std::span<const std::string> frames) {
    pb::Murmur2A hash;
    for (const auto& frame : frames) hash.update(frame);
    return checkBytes(hash);
}

std::string checkOfParts(std::initializer_list<std::string_view> parts) {
    pb::Murmur2A hash;
    for (const std::string_view part : parts) hash.update(part);
    return checkBytes(hash);
}

bool checkMatches(std::span<const std::string> frames) {
    // A message with no frames, or whose last frame is not exactly 4 bytes, fails here. The check
    // covers every frame before the last, the empty delimiter included.
    if (frames.empty() || frames.back().size() != 4) return false;
    return checkOf(frames.first(frames.size() - 1)) == frames.back();
}

Frames clientMessage(std::string_view service, std::string payload) {
    Frames frames;
    setClientMessage(frames, service, std::move(payload));
    return frames;
}

void setClientMessage(Frames& frames, std::string_view service, std::string payload) {
    frames.resize(5);
    frames[0].clear();
    frames[1].assign(1, static_cast<char>(Command::ClientMessage));
    frames[2].assign(service);
    frames[kClientPayloadFrame] = std::move(payload);
    // The check is taken last, over the four frames already filled in; any frame changed after
    // this line would no longer match it.
    frames[4] = checkOf(std::span<const std::string>(frames).first(4));  // 4 bytes: no allocation
}

ReceivedMessage parseReceived(Frames frames) {
    ReceivedMessage msg;
    if (!checkMatches(frames)) {
        msg.status = ReceiveStatus::BadCheck;
        msg.diagnostic = "Error! Recv error";
        return msg;
    }
    frames.pop_back();
    if (frames.size() < 2) {
        msg.status = ReceiveStatus::TooFewFrames;
        return msg;
    }
    if (frames[1].size() != 1) {
        msg.status = ReceiveStatus::BadCommandFrame;
        msg.diagnostic = "Error! Recv exception [Command frame of " +
                         std::to_string(frames[1].size()) + " bytes, expected 1]";
        return msg;
    }
    msg.command = static_cast<uint8_t>(frames[1][0]);
    // The delimiter (frame 0) and the command frame (frame 1) are skipped; frames from 2 on are
    // moved into the body rather than copied.
    msg.body.assign(std::make_move_iterator(frames.begin() + 2),
                    std::make_move_iterator(frames.end()));
    return msg;
}

}  // namespace kq::zmq
