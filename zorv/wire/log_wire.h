#pragma once

#include <cstddef>
#include <cstdint>

// Fixed values of the connection to the log broker.
namespace kq::logwire {

inline constexpr uint16_t kDefaultBrokerPort = 7337;
inline constexpr int kSendHighWaterMark = 10000;
inline constexpr int kReceiveHighWaterMark = 10000;
inline constexpr int kIpv6 = 1;
inline constexpr int kLingerMs = 0;

inline constexpr char kAliveReply[] = "AllGood";         // reply data of command -6
inline constexpr char kTextCommandReply[] = "All Good";  // default reply text of command -4

// Upper bound for the inflated argument of command -4: input from the broker is bounded.
inline constexpr size_t kMaxTextCommandSize = 1024 * 1024;

}  // namespace kq::logwire
