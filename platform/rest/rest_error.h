#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/http/result.h"

namespace kq::rest {

// A service call that did not give its result. Thrown by every call of Client and FileService;
// the message is meant for a log line or an error field as it is.
class RestError : public std::runtime_error {
public:
    enum class Kind {
        Transport,  // no complete reply: connect, time-out, TLS, size cap, refused write
        Status,     // a reply other than 200
        Reply,      // a 200 reply whose body is not what the operation returns
        Call,       // the call itself cannot be made (no service address, bad parameters)
    };

    RestError(Kind kind, const std::string& message, long status = 0, std::string reason = {})
        : std::runtime_error(message), kind_(kind), status_(status), reason_(std::move(reason)) {}
    // A transport failure, with what became of the transfer.
    RestError(const std::string& message, http::TransportFailure::Kind transport, long status)
        : RestError(Kind::Transport, message, status) {
        transport_ = transport;
    }

    Kind kind() const noexcept { return kind_; }
    long status() const noexcept { return status_; }                // 0 without a reply
    const std::string& reason() const noexcept { return reason_; }  // of the status line
    // Why the transfer failed, for an error of kind Transport; empty for the others.
    std::optional<http::TransportFailure::Kind> transport() const noexcept { return transport_; }

private:
    Kind kind_;
    long status_;
    std::string reason_;
    std::optional<http::TransportFailure::Kind> transport_;
};

// The text a failed reply is reported with: the decimal status, ":", and the reason phrase
// with every CR LF pair replaced by ",", so the text stays one line ("500:Internal Server Error").
std::string statusText(long status, std::string_view reason);

}  // namespace kq::rest
