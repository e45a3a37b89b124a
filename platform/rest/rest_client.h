#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/deadlines.h"
#include "platform/http/header_field.h"
#include "platform/http/request.h"
#include "platform/http/result.h"
#include "platform/rest/rest_error.h"

namespace kq::rest {

// How calls travel; see docs/rest-wire.md. Bounds apply to every reply.
struct ClientSettings {
    std::string serviceSegment = "FS";  // the path segment between the service URI and operation
    http::TlsSettings tls;              // peer and host always verified
    std::size_t maxReplyBytes = 16u * 1024u * 1024u;     // JSON and text replies
    std::size_t maxStreamBytes = 1024u * 1024u * 1024u;  // stream replies (a whole executable)
    // A reply that is one text, number or record (GetFile, GetPathMap, ...): a few of them.
    std::size_t maxSmallReplyBytes = 256u * 1024u;
    // The shape of a JSON reply: nesting (the project's own reader allows 256 levels) and the
    // values it holds (each costs tens of bytes as a document, so this bounds the memory a
    // reply can take: a few MB over its bytes).
    std::size_t maxReplyDepth = 256;
    std::size_t maxReplyValues = 64u * 1024u;
    // The bounds of a call whose reply is a document, and of one that streams a file; a request
    // hook may change them per call.
    http::Timeouts callTimeouts = http::kCallTimeouts;
    http::Timeouts streamTimeouts = http::kDownloadTimeouts;
    // When set, every call ends soon after the flag becomes true (a RestError of kind
    // Transport, "cancelled"). The flag must outlive the client.
    const std::atomic<bool>* cancel = nullptr;
};

// One call as the request hook sees it, before it is sent. The hook may set fields and
// time-outs; the operation, method and URL are for reading.
struct OutgoingCall {
    std::string operation;
    std::string method;  // "GET" or "POST"
    std::string url;
    // Sent in this order. An empty value is sent as a field with an empty value, not dropped.
    http::HeaderFields headers;
    http::Timeouts timeouts;  // the settings' bounds for this kind of call

    // Replaces the first field of that name (any letter case) and drops its repeats, or appends.
    void setHeader(std::string_view name, std::string value);
    // The value of the first field of that name, or empty.
    std::string header(std::string_view name) const { return http::findHeader(headers, name); }
};

// Runs on the calling thread for every call, before it is sent.
using RequestHook = std::function<void(OutgoingCall& call)>;
// Runs on the calling thread for every complete reply, whatever its status, before the call
// returns or throws. The body of a stream reply is not in `reply`.
using ResponseHook = std::function<void(const OutgoingCall& call, const http::Response& reply)>;

enum class Verb { Get, Post };

// Receives a stream result piece by piece; false abandons the call.
using StreamSink = std::function<bool(std::string_view piece)>;

// Caller of the operations of one typed service at one service URI. Every call runs on the
// calling thread and either answers its result or throws RestError; a reply counts only with
// status 200 exactly. Not for two threads at once. A CurlGlobal must exist while it calls.
class Client {
public:
    explicit Client(ClientSettings settings = {});

    // "https://host:90/api": scheme, host, port and base path; a trailing "/" is ignored.
    void setServiceUri(std::string uri);
    const std::string& serviceUri() const { return serviceUri_; }

    ClientSettings& settings() { return settings_; }
    const ClientSettings& settings() const { return settings_; }

    void setRequestHook(RequestHook hook) { requestHook_ = std::move(hook); }
    void setResponseHook(ResponseHook hook) { responseHook_ = std::move(hook); }

    // The URL of an operation: service URI + "/" + service segment + "/" + operation.
    std::string operationUrl(std::string_view operation) const;

    // How large a reply may be: a document (a listing, a text file) or one small value.
    enum class ReplySize { Document, Small };

    // An operation whose parameters are the members of `params` (a JSON object): POST sends them
    // as the JSON body, GET as query parameters. Answers the reply body as JSON, parsed within
    // the settings' bounds (bytes, depth, values): a reply past one is a RestError of kind Reply.
    nlohmann::json callJson(std::string_view operation, Verb verb, const nlohmann::json& params,
                            ReplySize size = ReplySize::Document);
    // The same for an operation with a scalar result: the reply's member "value".
    nlohmann::json callValue(std::string_view operation, Verb verb, const nlohmann::json& params,
                             ReplySize size = ReplySize::Document);
    // An operation with a stream parameter: POST with `stream` as the raw body and the other
    // parameter in the query. Answers the reply body as JSON.
    nlohmann::json callWithStream(std::string_view operation, std::string_view stream,
                                  std::string_view queryName, std::string_view queryValue);
    // An operation with a stream result: the body of a 200 reply goes to `sink`; the body of any
    // other reply never does.
    void callForStream(std::string_view operation, Verb verb, const nlohmann::json& params,
                       const StreamSink& sink);

private:
    // Sends one call and answers the 200 reply (its body empty when `sink` is given).
    http::Response send(OutgoingCall& call, std::string_view body, std::size_t maxBytes,
                        const StreamSink* sink);
    OutgoingCall prepare(std::string_view operation, Verb verb, const nlohmann::json& params,
                         std::string& body) const;

    ClientSettings settings_;
    std::string serviceUri_;
    RequestHook requestHook_;
    ResponseHook responseHook_;
};

// `body` as JSON within these bounds of nesting and values; discarded (is_discarded()) when it
// is not JSON. Past a bound: a RestError of kind Reply naming `operation`. An empty body is null.
nlohmann::json parseBounded(const std::string& body, std::string_view operation,
                            std::size_t maxDepth, std::size_t maxValues);

// Percent-encodes a query value: everything but the unreserved characters of RFC 3986.
std::string queryEncode(std::string_view text);

}  // namespace kq::rest
