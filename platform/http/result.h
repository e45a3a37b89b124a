#pragma once

#include <optional>
#include <string>

#include "platform/http/header_field.h"

namespace kq::http {

// An HTTP reply, whatever its status.
struct Response {
    long status = 0;
    std::string reason;    // reason phrase of the status line, may be empty
    HeaderFields headers;  // of the final reply, in arrival order
    std::string body;      // empty when the request had a bodySink

    std::string header(std::string_view name) const { return findHeader(headers, name); }
};

// No complete reply: the transfer itself failed.
struct TransportFailure {
    enum class Kind { Connect, Timeout, Tls, TooLarge, Write, Invalid, Cancelled, Other };
    Kind kind = Kind::Other;
    int curlCode = 0;
    std::string message;
    long status = 0;  // status line of a reply cut short, 0 when none arrived
};

struct Result {
    std::optional<Response> response;  // set when a complete reply arrived
    TransportFailure failure;          // meaningful only when response is empty

    bool ok() const noexcept { return response.has_value(); }
};

const char* kindName(TransportFailure::Kind kind) noexcept;

}  // namespace kq::http
