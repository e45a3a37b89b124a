/*
 * Turns one named operation and its JSON parameters into one HTTP call, then answers the parsed
 * reply or throws RestError. Each public call runs prepare, then send, then parseReply. prepare
 * builds the URL, method, headers and body (a query string for GET, a JSON body for POST). send
 * runs the request hook, executes the request, runs the response hook and rejects any status but
 * 200. parseBounded reads the body within the settings' depth and value bounds. callWithStream and
 * callForStream adjust the prepared call (query, content type, Accept, time-outs) before send.
 * Error replies are read only for one short server message, under fixed limits of their own.
 */
#include "platform/rest/rest_client.h"

#include <algorithm>
#include <utility>

#include "platform/http/execute.h"

namespace kq::rest {

namespace {

// A stream call keeps at most this much of an error body. serverDetail also parses no body longer
// than this, so a larger error reply is reported without detail.
constexpr std::size_t kKeptErrorBody = 64u * 1024u;  // of a failed stream reply, for its message
constexpr std::size_t kDetailChars = 300;            // of a server's error message in ours
// These two bounds are fixed rather than taken from ClientSettings: an error reply is read only
// for one message, so it is parsed far more narrowly than a result.
constexpr std::size_t kErrorReplyDepth = 16;         // of an error reply, read for its message
constexpr std::size_t kErrorReplyValues = 1024;

// Every byte outside this set is escaped by queryEncode, including each byte of a multi-byte UTF-8
// character.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string with(std::string_view a, std::string_view b) {
    std::string text(a);
    text.append(b);
    return text;
}

// The text of a query parameter's value: strings as they are, other scalars in JSON.
std::string queryText(const nlohmann::json& value) {
    // A string goes without JSON quotes and null as an empty value ("x="), while true or 12 go as
    // "true" and "12"; an array or object would go as its JSON text.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

std::string dumpStrict(const nlohmann::json& value, std::string_view operation) {
    try {
        // The strict handler throws on invalid UTF-8 instead of replacing it, so a bad parameter
        // fails as a Call error before anything is sent.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        throw RestError(RestError::Kind::Call,
                        with(operation, ": a parameter text is not valid UTF-8"));
    }
}

// The message a JSON error reply carries ({"error":{"message":...}}), cut to one short line.
std::string serverDetail(const std::string& body) {
    if (body.empty() || body.size() > kKeptErrorBody) return {};
    nlohmann::json reply;
    try {
        // A bound passed, or text that is not JSON (a discarded value, which is not an object
        // below), yields no detail rather than a second error.
        reply = parseBounded(body, "", kErrorReplyDepth, kErrorReplyValues);
    } catch (const RestError&) {
        return {};
    }
    if (!reply.is_object()) return {};
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_object()) return {};
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return {};
    std::string text = message->get<std::string>();
    if (text.size() > kDetailChars) text.resize(kDetailChars);
    // CR and LF become spaces so the detail stays on the one line that statusText keeps.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

nlohmann::json parseReply(const std::string& body, std::string_view operation,
                          const ClientSettings& settings) {
    nlohmann::json reply =
        parseBounded(body, operation, settings.maxReplyDepth, settings.maxReplyValues);
    // Only a syntax error gives a discarded value; an empty body comes back as null and passes
    // here. The status is recorded as 200 because the reply itself arrived.
    if (reply.is_discarded()) {
        throw RestError(RestError::Kind::Reply, with(operation, ": the reply is not JSON"), 200);
    }
    return reply;
}

}  // namespace

// The parser's callback sees every container as it opens, with the number of containers around
// it, and every value: a bound is checked before the value is kept, so no reply builds more than
// the bounds allow, however it nests.
nlohmann::json parseBounded(const std::string& body, std::string_view operation,
                            std::size_t maxDepth, std::size_t maxValues) {
    using Event = nlohmann::json::parse_event_t;
    // callValue rejects this null as having no "value"; an object call hands it on as it is.
    if (body.empty()) return nullptr;
    std::size_t values = 0;
    auto bound = [&](int depth, Event event, nlohmann::json&) {
        const bool opens = event == Event::object_start || event == Event::array_start;
        // depth counts the containers around the one opening, so its level is depth + 1. With
        // maxDepth 2, [[1]] passes, while [[[1]]] throws at the third "[" (2 + 1 > 2).
        if (opens && static_cast<std::size_t>(depth) + 1 > maxDepth) {
            throw RestError(RestError::Kind::Reply,
                            with(operation, ": the reply nests deeper than " +
                                                std::to_string(maxDepth) + " levels"),
                            200);
        }
        // Containers and scalars count, but keys and closing events do not: {"a":[1,2]} counts the
        // object, the array, 1 and 2, four in all.
        if ((opens || event == Event::value) && ++values > maxValues) {
            throw RestError(RestError::Kind::Reply,
                            with(operation, ": the reply holds more than " +
                                                std::to_string(maxValues) + " values"),
                            200);
        }
        // Every element is kept; the bounds work by throwing from the callback, which leaves the
        // parse at once.
        return true;
    };
    // false makes a syntax error return a discarded value instead of throwing nlohmann's
    // parse_error; the callers check for it.
    return nlohmann::json::parse(body, bound, false);
}

std::string queryEncode(std::string_view text) {
    // Each escaped byte becomes "%" and two uppercase hex digits: a space gives "%20", "/" gives
    // "%2F", and UTF-8 C3 A9 gives "%C3%A9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

void OutgoingCall::setHeader(std::string_view name, std::string value) {
    bool replaced = false;
    // The first match keeps its place in the list. For example, Accept, X, accept with
    // setHeader("Accept", "b") becomes Accept: b, X.
    for (auto it = headers.begin(); it != headers.end();) {
        if (!http::equalsIgnoringCase(it->first, name)) {
            ++it;
        } else if (!replaced) {
            it->second = std::move(value);
            replaced = true;
            ++it;
        } else {
            it = headers.erase(it);
        }
    }
    if (!replaced) headers.emplace_back(std::string(name), std::move(value));
}

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {}

void Client::setServiceUri(std::string uri) {
    while (!uri.empty() && uri.back() == '/') uri.pop_back();
    serviceUri_ = std::move(uri);
}

std::string Client::operationUrl(std::string_view operation) const {
    std::string url = serviceUri_;
    url.append("/").append(settings_.serviceSegment).append("/").append(operation);
    return url;
}

OutgoingCall Client::prepare(std::string_view operation, Verb verb, const nlohmann::json& params,
                             std::string& body) const {
    if (serviceUri_.empty()) {
        throw RestError(RestError::Kind::Call, with(operation, ": no service URI is set"));
    }
    // Null means no parameters: a GET then carries no query, and a POST sends "{}".
    if (!params.is_null() && !params.is_object()) {
        throw RestError(RestError::Kind::Call, with(operation, ": parameters must be named"));
    }
    OutgoingCall call;
    call.operation = std::string(operation);
    call.url = operationUrl(operation);
    call.timeouts = settings_.callTimeouts;
    // callForStream replaces this field later through setHeader, which is why setHeader replaces a
    // field instead of appending one.
    call.headers.emplace_back("Accept", "application/json");
    if (verb == Verb::Get) {
        call.method = "GET";
        char joint = '?';
        if (params.is_object()) {
            // Parameters go in the object's key order, the first after "?" and the rest after "&":
            // {"apath":"/a b","recurse":true} gives ?apath=%2Fa%20b&recurse=true.
            for (const auto& [name, value] : params.items()) {
                call.url.push_back(joint);
                call.url.append(queryEncode(name))
                    .append("=")
                    .append(queryEncode(queryText(value)));
                joint = '&';
            }
        }
        // body is the caller's buffer, so it is cleared for a GET, which sends none.
        body.clear();
    } else {
        call.method = "POST";
        call.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        body = params.is_object() ? dumpStrict(params, operation) : std::string("{}");
    }
    return call;
}

http::Response Client::send(OutgoingCall& call, std::string_view body, std::size_t maxBytes,
                            const StreamSink* sink) {
    // The hook runs first, so its changes to headers and time-outs go into the request built
    // below.
    if (requestHook_) requestHook_(call);

    http::Request request;
    request.method = call.method;
    request.url = call.url;
    for (const auto& [name, value] : call.headers) {
        // curl drops a field written "Name:"; "Name;" is how it sends one with an empty value.
        request.headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    request.body.assign(body);
    request.timeouts = call.timeouts;
    request.cancel = settings_.cancel;
    request.tls = settings_.tls;
    // A 3xx answer is not followed; it fails below as a Status error.
    request.followRedirects = false;
    request.http11 = true;
    request.maxBodyBytes = maxBytes;

    // A stream reply's body goes to the sink only when the head says 200; the body of any other
    // reply is kept (in part) for its error message.
    long headStatus = 0;
    std::string errorBody;
    if (sink) {
        request.onHead = [&headStatus](const http::Response& head) { headStatus = head.status; };
        request.bodySink = [&](std::string_view piece) {
            // A false from the sink ends the transfer, which comes back as a failed result and so
            // as a Transport error.
            if (headStatus == 200) return (*sink)(piece);
            // min keeps the subtraction from wrapping. With 65,000 bytes kept and a 2,000-byte
            // piece, room is 536; once 64 KiB are kept, room is 0.
            const std::size_t room = kKeptErrorBody - std::min(kKeptErrorBody, errorBody.size());
            errorBody.append(piece.substr(0, room));
            // true lets an error reply be read to its end, so it is reported by its status rather
            // than as a transport failure.
            return true;
        };
    }

    http::Result result = http::execute(request);
    if (!result.ok()) {
        std::string message = call.operation;
        message.append(": ").append(http::kindName(result.failure.kind));
        message.append(": ").append(result.failure.message);
        // The message reads "operation: kind: message", and the failure's status goes with it.
        throw RestError(message, result.failure.kind, result.failure.status);
    }
    http::Response& reply = *result.response;
    // For a non-200 stream reply, the kept part of the body replaces the reply body, so the
    // response hook and serverDetail can read it.
    if (sink && reply.status != 200) reply.body = std::move(errorBody);
    // The hook runs before the status check, so it also sees replies that throw below.
    if (responseHook_) responseHook_(call, reply);
    // Exactly 200 counts as success, so a 201 or 204 fails too.
    if (reply.status != 200) {
        // A 404 "Not Found" whose body is {"error":{"message":"no such file"}} gives "404:Not
        // Found (no such file)".
        std::string message = statusText(reply.status, reply.reason);
        if (const std::string detail = serverDetail(reply.body); !detail.empty()) {
            message.append(" (").append(detail).append(")");
        }
        throw RestError(RestError::Kind::Status, message, reply.status, reply.reason);
    }
    return std::move(reply);
}

nlohmann::json Client::callJson(std::string_view operation, Verb verb, const nlohmann::json& params,
                                ReplySize size) {
    std::string body;
    OutgoingCall call = prepare(operation, verb, params, body);
    // By default a Small reply may have 256 KiB and a Document 16 MiB.
    const std::size_t cap =
        size == ReplySize::Small ? settings_.maxSmallReplyBytes : settings_.maxReplyBytes;
    const http::Response reply = send(call, body, cap, nullptr);
    return parseReply(reply.body, operation, settings_);
}

nlohmann::json Client::callValue(std::string_view operation, Verb verb,
                                 const nlohmann::json& params, ReplySize size) {
    nlohmann::json reply = callJson(operation, verb, params, size);
    // {"value":3} answers 3; a null reply or {"result":3} throws a Reply error.
    if (!reply.is_object() || !reply.contains("value")) {
        throw RestError(RestError::Kind::Reply,
                        with(operation, ": the reply has no member \"value\""), 200);
    }
    return std::move(reply["value"]);
}

nlohmann::json Client::callWithStream(std::string_view operation, std::string_view stream,
                                      std::string_view queryName, std::string_view queryValue) {
    std::string unused;
    // With null parameters, prepare sets up a POST with a JSON content type and a "{}" body. That
    // body goes unused, because the stream is sent in its place.
    OutgoingCall call = prepare(operation, Verb::Post, nullptr, unused);
    // A prepared POST URL has no query yet, so "?" correctly opens the only parameter.
    call.url.append("?").append(queryEncode(queryName)).append("=").append(queryEncode(queryValue));
    // This replaces the JSON content type added by prepare, so only one Content-Type field is
    // sent.
    call.setHeader("Content-Type", "application/octet-stream");
    // The reply to an upload is a document, so it is bounded by maxReplyBytes rather than the
    // small cap.
    const http::Response reply = send(call, stream, settings_.maxReplyBytes, nullptr);
    return parseReply(reply.body, operation, settings_);
}

void Client::callForStream(std::string_view operation, Verb verb, const nlohmann::json& params,
                           const StreamSink& sink) {
    std::string body;
    OutgoingCall call = prepare(operation, verb, params, body);
    // Setting this before send lets the request hook see the stream time-outs and change them.
    call.timeouts = settings_.streamTimeouts;
    // This replaces the "application/json" that prepare set.
    call.setHeader("Accept", "application/octet-stream");
    // The returned Response is dropped because its body is empty; the result has already gone to
    // the sink.
    send(call, body, settings_.maxStreamBytes, &sink);
}

}  // namespace kq::rest
