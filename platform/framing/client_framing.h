#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::zmq {

// One multipart message; each frame's bytes in a std::string.
using Frames = std::vector<std::string>;

// The command byte, frame 2 of every message (frame 1 is the empty delimiter).
enum class Command : uint8_t {
    Ready = 1,
    Heartbeat = 2,
    Disconnect = 3,
    WorkerMessage = 4,
    ClientMessage = 5,
};

// The 4-byte check: MurmurHash2A (seed 0) of all the frames' bytes concatenated, little-endian.
std::string checkOf(std::span<const std::string> frames);
// The same check over a message's bytes given piece by piece, without building its frames.
std::string checkOfParts(std::initializer_list<std::string_view> parts);

// True when the last frame is 4 bytes and equals the check of the frames before it.
bool checkMatches(std::span<const std::string> frames);

// The five frames a client sends: "", command byte 5, service, payload, check.
Frames clientMessage(std::string_view service, std::string payload);
// The same five frames written into `frames`, reusing the vector and the frames' room (a sender
// that builds one message after another).
void setClientMessage(Frames& frames, std::string_view service, std::string payload);
// Where the payload sits among those frames.
inline constexpr std::size_t kClientPayloadFrame = 3;

enum class ReceiveStatus {
    Ok,
    BadCheck,         // dropped: "Error! Recv error"
    TooFewFrames,     // dropped silently
    BadCommandFrame,  // dropped: "Error! Recv exception [...]"
};

struct ReceivedMessage {
    ReceiveStatus status = ReceiveStatus::Ok;
    uint8_t command = 0;
    Frames body;             // the frames after the command byte, check removed
    std::string diagnostic;  // the report for a drop; empty for Ok and for a silent drop
};

// Applies the receive rules to a message as a DEALER receives it (no routing frame):
// verify and remove the check, drop under 2 frames, discard the delimiter, take the command byte.
ReceivedMessage parseReceived(Frames frames);

}  // namespace kq::zmq
