/*
 * Implements the base data service: it splits a URI into host, port, path and query for the URI
 * properties, and links itself to its connection's hooks. SetURI runs CheckURI, ParseURI and
 * store, then passes the URI to the connection. The connection calls back InternalConnected, which
 * runs the subclass's virtual init and then onReady, unless noAutoInit, readyLater or a non-empty
 * error stops it. Failed responses reach onerror through InternalError. Status changes come back
 * through the virtual InternalStatus.
 */
#include "xlib/services/files/txdataservice.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/text/ascii_text.h"
#include "zorv/client/tlogtest.h"

namespace {

struct UriParts {
    std::string host;  // with the scheme still in front ("https://files.example.net")
    std::string path;
    std::string query;
    int port = 0;  // 0 when the URI names none
};

// Splits "scheme://user@host:port/path?query#fragment". Throws std::invalid_argument for a port
// that is not a number from 0 to 65535.
UriParts splitUri(const std::string& uri) {
    UriParts parts;
    std::string_view rest(uri);
    std::string_view scheme;
    if (const auto at = rest.find("://"); at != std::string_view::npos) {
        scheme = rest.substr(0, at + 3);
        rest.remove_prefix(at + 3);
    }
    // With no "/", "?" or "#" after the scheme, all of it is authority, and path and query stay
    // empty.
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The last "@" ends the user part, so the user name and password never reach the host.
    if (const auto user = authority.rfind('@'); user != std::string_view::npos) {
        authority.remove_prefix(user + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets, and a port is read only when ":" directly follows
    // "]". So "[::1]:8080" gives host "[::1]" and port 8080. With no "]", the whole authority is
    // the host.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        host = authority.substr(0, close == std::string_view::npos ? close : close + 1);
        if (close != std::string_view::npos && close + 1 < authority.size() &&
            authority[close + 1] == ':') {
            port = authority.substr(close + 2);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // The scheme stays in front of the host here. ParseURI removes it after reading it for uriSSL.
    parts.host = std::string(scheme).append(host);
    if (!port.empty()) {
        // Leading signs and trailing characters are rejected: "90x" stops before its end and
        // throws, and "-1" parses but fails the range check. So does "70000".
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), parts.port);
        if (ec != std::errc() || end != port.data() + port.size() || parts.port < 0 ||
            parts.port > 65535) {
            throw std::invalid_argument("the port of " + uri + " is not a number from 0 to 65535");
        }
    }
    // The fragment is cut first, so a "?" inside the fragment never starts a query.
    const auto fragment = rest.find('#');
    rest = rest.substr(0, fragment);
    const auto question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    return parts;
}

}  // namespace

// The connection is made without a URI, so its constructor sends nothing, and the hooks below are
// in place before any URI is set.
txDataService::txDataService() : connection_(std::make_unique<txDataConnection>()) {
    connection_->InternalConnected = [this] { InternalConnected(); };
    connection_->InternalError = [this](int code, const std::string& text, QObject* object) {
        InternalError(code, text, object);
    };
    // Through the virtual call, so a subclass's InternalStatus receives the changes.
    connection_->SetInternalStatus([this](txDataStatus* status) { InternalStatus(status); });
    // This points into the connection's own status object. It stays valid exactly as long as
    // connection_ does.
    status_ = connection_->Status();
}

txDataService::~txDataService() = default;

void txDataService::setTimeout(int value) {
    // The value is also stored on the connection, because XDRequest reads its own field on every
    // call.
    timeout_ = value;
    connection_->timeout = value;
}

// This writes the same onChange slot as the connection's setOnStatus, so whichever is called last
// decides the handler.
void txDataService::setOnStatus(tXDStatusEvent handler) {
    onStatus = handler;
    status_->onChange = std::move(handler);
}

void txDataService::SetError(const std::string& value) {
    error_ = value;
}

void txDataService::InternalStatus(txDataStatus* aStatus) {
    status_ = aStatus;
}

void txDataService::init() {}

void txDataService::CheckURI(std::string&) {}

void txDataService::SetURI(const std::string& value) {
    // The URI is copied so CheckURI can complete it before parsing and storing.
    std::string uri = value;
    CheckURI(uri);
    // When splitting throws, no part is assigned, so host, port, path, query and uriSSL keep the
    // previous URI's values.
    ParseURI(uri);
    // uri_ is stored before the connection is told, so init and shownUri already see the new URI.
    uri_ = uri;
    connection_->NoAutoInit = noAutoInit;
    // An empty URI stops here inside the connection, so neither init nor onReady runs, though uri_
    // is now empty.
    connection_->SetURI(uri);
}

void txDataService::ParseURI(const std::string& aURI) {
    try {
        const UriParts parts = splitUri(aURI);
        uriHost_ = parts.host;
        uriPath_ = parts.path;
        uriQuery_ = parts.query;
        uriPort_ = parts.port;
        uriSSL_ = kq::text::lowerAscii(uriHost_).find("https://") != std::string::npos;
        uriHost_ = kq::text::replaceFirstNoCase(uriHost_, "https://", "");
        uriHost_ = kq::text::replaceFirstNoCase(uriHost_, "http://", "");
    } catch (const std::exception& e) {
        kq::log::zorvOf(*this).error("parseURI", e.what());
    }
}

void txDataService::InternalConnected() {
    if (noAutoInit) return;
    // The flag is cleared before init, and std::exchange reads and clears it again, so a
    // readyLater from one init never holds back the next one's onReady.
    readyLater_ = false;
    init();
    if (std::exchange(readyLater_, false)) return;
    // Subclasses report failure by leaving error set. onReady fires only for a clean init and when
    // a handler is assigned.
    if (error_.empty() && onReady) onReady(this);
}

void txDataService::InternalError(int acode, const std::string& aMsg, QObject* aobject) {
    // Only the service's handler runs here. The connection fires its own onError separately.
    if (onerror) onerror(acode, aMsg, aobject);
}
