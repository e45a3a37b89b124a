#pragma once

#include <netinet/in.h>

#include <cstddef>

namespace kq::fakes {

// Sends all `size` bytes, retrying on interruption; false once the peer is gone.
bool sendAll(int fd, const char* data, std::size_t size);

// The listening side of a plain-socket fake: a socket listening on `address` (port 0: an
// ephemeral one, which `address` then holds) and a wake pipe, whose read end a stopping fake
// makes readable to end its waits. False, with nothing left open, when either cannot be made.
bool listenWithWake(sockaddr_in& address, int& listener, int (&wake)[2]);

}  // namespace kq::fakes
