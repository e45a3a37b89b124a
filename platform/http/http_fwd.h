#pragma once

// Forward declarations of the HTTP layer's types that other libraries name by pointer or
// reference only, so their headers need not open this library's namespace.

namespace kq::http {
class HttpServer;
struct Request;
struct Response;
struct ServerReply;
struct ServerRequest;
}  // namespace kq::http
