#pragma once

#include <stdexcept>
#include <string>

namespace kq::device {

// A request of the HTTP core that did not end with a 2xx reply: a failed connection, a time-out,
// a TLS failure, a reply cut short or a status outside 2xx. rCode is the status of the reply that
// arrived, 0 when none did.
class EHttpFailure : public std::runtime_error {
public:
    EHttpFailure(int rCode, const std::string& message)
        : std::runtime_error(message), rCode_(rCode) {}

    int rCode() const noexcept { return rCode_; }

private:
    int rCode_;
};

// A request abandoned by its owner through the request's cancel flag: no failure of the peer.
class EHttpCancelled : public EHttpFailure {
public:
    explicit EHttpCancelled(const std::string& message) : EHttpFailure(0, message) {}
};

// A reply whose body passed the request's bound (tHTTPCore::clientMaxReplyBytes): abandoned
// there, before the rest of it was read.
class EHttpTooLarge : public EHttpFailure {
public:
    using EHttpFailure::EHttpFailure;
};

}  // namespace kq::device
