#pragma once

#include <chrono>

#include "platform/http/request.h"

namespace kq::http {

// The time bounds of every outgoing exchange of the program, written once here and named in
// docs/behaviour.md. Each is met by a healthy server 300 ms away on a slow line: a TLS connection
// costs about four round trips and a lost packet one more second. A peer that answers too slowly,
// trickles a byte at a time or stalls after its head meets one of them, and the exchange fails
// as a time-out. Every exchange also ends early when the program stops (abandonAll).

// The switch device, a small reply on the local network. A toggle on the UI thread may wait for
// one poll in flight and then for its own request, so twice this in all.
inline constexpr Timeouts kDeviceTimeouts{
    .connect = std::chrono::milliseconds(2000),
    .total = std::chrono::milliseconds(5000),
};

// A call whose reply is a JSON or text document (file-service operations, icon listings, the
// update check): a whole-call limit, which a trickle cannot stretch.
inline constexpr Timeouts kCallTimeouts{
    .connect = std::chrono::milliseconds(5000),
    .total = std::chrono::milliseconds(15000),
    .stall = std::chrono::milliseconds(5000),
};

// One icon or another small file (at most a few MiB): as a call, but a little longer in all.
inline constexpr Timeouts kSmallFileTimeouts{
    .connect = std::chrono::milliseconds(5000),
    .total = std::chrono::milliseconds(30000),
    .stall = std::chrono::milliseconds(5000),
};

// A long download (a build of the program): no whole-transfer limit that a large file on a slow
// line could miss, but one that averages under 1 KiB/s for 15 s fails, and so does one that
// moves nothing for 5 s; an hour ends even a download that keeps just above that pace.
inline constexpr Timeouts kDownloadTimeouts{
    .connect = std::chrono::milliseconds(5000),
    .total = std::chrono::milliseconds(3600 * 1000),
    .lowSpeedTime = std::chrono::seconds(15),
    .lowSpeedBytesPerSecond = 1024,
    .stall = std::chrono::milliseconds(5000),
};

}  // namespace kq::http
