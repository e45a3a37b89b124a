#pragma once

#include "platform/http/request.h"
#include "platform/http/result.h"

namespace kq::http {

// Runs one request on a fresh curl handle on the calling thread and disposes of the handle.
// Never throws for a failed transfer; a CurlGlobal must exist.
Result execute(const Request& request);

}  // namespace kq::http
