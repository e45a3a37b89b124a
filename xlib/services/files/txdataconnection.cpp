/*
 * Keeps the process-wide bearer token and "wsg" value behind one mutex, and attaches a
 * connection's hooks to its client so that every outgoing call gets time-outs and header fields,
 * and every response sets the state and error text. The constructor installs both hooks before
 * anything else, so every call made through xdclient passes through XDRequest and XDResponse.
 * SetURI only gives the client its service URI, marks the state Connecting and calls the owner's
 * InternalConnected. The owner's init makes the real calls. A failed response reaches
 * InternalError, then onError, then the status change.
 */
#include "xlib/services/files/txdataconnection.h"

#include <chrono>
#include <mutex>

#include "platform/rest/rest_error.h"
#include "platform/text/no_destructor.h"
#include "zorv/client/tlogtest.h"

namespace {

// Both values share one mutex. Each accessor locks it for a single read or write and returns a
// copy, so no caller holds a reference into the guarded state.
struct HeaderGlobals {
    std::mutex mutex;
    std::string token;
    std::string guid;
};

HeaderGlobals& headerGlobals() {
    // As a function-local static it is built on the first call, once, even when several threads
    // make that first call together.
    static kq::NoDestructor<HeaderGlobals> globals;
    return *globals;
}

}  // namespace

std::string JWTtoken() {
    std::lock_guard lock(headerGlobals().mutex);
    return headerGlobals().token;
}

void setJWTtoken(const std::string& token) {
    std::lock_guard lock(headerGlobals().mutex);
    headerGlobals().token = token;
}

std::string WsCurGuid() {
    std::lock_guard lock(headerGlobals().mutex);
    return headerGlobals().guid;
}

void setWsCurGuid(const std::string& guid) {
    std::lock_guard lock(headerGlobals().mutex);
    headerGlobals().guid = guid;
}

txDataConnection::txDataConnection(const std::string& aURI)
    : status_(std::make_unique<txDataStatus>()), client_(std::make_unique<kq::rest::Client>()) {
    status_->SetState(txDataState::xdsIdle);
    // The hooks capture this. The client lives in client_, so it cannot outlive the object whose
    // methods the hooks call.
    client_->setRequestHook([this](kq::rest::OutgoingCall& call) { XDRequest(call); });
    client_->setResponseHook(
        [this](const kq::rest::OutgoingCall& call, const kq::http::Response& response) {
            XDResponse(call, response);
        });
    uri_ = aURI;
    // NoAutoInit still holds its default false at this point, so the constructor always runs Init.
    // With an empty URI, Init only switches UseWS on.
    if (!NoAutoInit) Init();
}

txDataConnection::~txDataConnection() = default;

void txDataConnection::Init() {
    UseWS = true;
    // In the constructor InternalConnected is still empty, so this second SetURI only sets the
    // client's URI and the Connecting state.
    if (!uri_.empty()) SetURI(uri_);
}

void txDataConnection::SetURI(const std::string& value) {
    if (value.empty()) return;
    status_->SetState(txDataState::xdsConnecting);
    client_->setServiceUri(value);
    // The owner's hook runs before uri_ is updated, so during it URI() here still returns the
    // previous value.
    if (InternalConnected) InternalConnected();
    uri_ = value;
}

void txDataConnection::setOnStatus(tXDStatusEvent handler) {
    onStatus = handler;
    // The handler is copied into onStatus first, because the move hands the original to the status
    // object.
    status_->onChange = std::move(handler);
}

void txDataConnection::SetInternalStatus(tXDStatusEvent handler) {
    InternalStatus = handler;
    status_->InternalStatus = std::move(handler);
}

void txDataConnection::XDRequest(kq::rest::OutgoingCall& request) {
    // 0 keeps the client's own limits. For example, timeout = 5000 gives 5 s to connect and 5 s of
    // allowed stall, each counted separately.
    if (timeout != 0) {
        request.timeouts.connect = std::chrono::milliseconds(timeout);
        request.timeouts.stall = std::chrono::milliseconds(timeout);
    }
    // The process-wide guid is sent as it is, even when it is empty.
    if (UseWS) request.setHeader("wsg", WsCurGuid());
    request.setHeader("CPU", kq::log::zorvOf(*this).getcpu());
    // The Authorization field is added only when a token is set. An empty token sends no header
    // rather than "Bearer ".
    if (const std::string token = JWTtoken(); !token.empty()) {
        request.setHeader("Authorization", "Bearer " + token);
    }
}

void txDataConnection::XDResponse(const kq::rest::OutgoingCall&,
                                  const kq::http::Response& response) {
    // Only status 200 counts as success. Any other code, even another 2xx such as 204, takes the
    // error path.
    if (response.status == 200) {
        status_->SetState(txDataState::xdsLive);
        error_.clear();
        return;
    }
    error_ = kq::rest::statusText(response.status, response.reason);
    const int code = static_cast<int>(response.status);
    if (InternalError) InternalError(code, error_, nullptr);
    if (onError) onError(code, error_, nullptr);
    // The state changes last, so status handlers already see the new error text. For example, a
    // 404 fills error_, calls InternalError, calls onError, and only then sets Error.
    status_->SetState(txDataState::xdsError);
}
