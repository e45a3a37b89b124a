#pragma once

#include <cstddef>
#include <cstdint>

// Fixed values of the connection to the log broker.
namespace kq::logwire {

inline constexpr uint16_t kDefaultBrokerPort = 7337;
// The transport frames the connection's messages itself and hands ZeroMQ the byte stream in
// chunks (see platform/framing/zmtp_stream.h); the high-water marks count those chunks. Few of
// them, so that what ZeroMQ holds for a broker that dies, and loses without a mark, stays small.
inline constexpr size_t kSendChunkBytes = 16 * 1024;  // records framed into one chunk
inline constexpr int kSendHighWaterMark = 4;          // chunks ZeroMQ holds for the broker
inline constexpr int kReceiveHighWaterMark = 64;      // chunks of the broker's input, 8 KiB each
inline constexpr int kIpv6 = 1;
inline constexpr int kLingerMs = 0;

inline constexpr char kAliveReply[] = "AllGood";         // reply data of command -6
inline constexpr char kTextCommandReply[] = "All Good";  // default reply text of command -4

// Upper bound for the inflated argument of command -4: input from the broker is bounded.
inline constexpr size_t kMaxTextCommandSize = 1024 * 1024;

}  // namespace kq::logwire
