#include "platform/http/execute.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/http/abandon.h"
#include "platform/http/curl_easy.h"
#include "platform/http/curl_multi.h"
#include "platform/http/curl_slist.h"
#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"

namespace kq::http {

namespace {

using namespace std::chrono_literals;

// How often a transfer looks at its cancel flag, the program's stop and the stall watch while
// nothing arrives.
constexpr std::chrono::milliseconds kWakeStep = 50ms;

bool cancelRequested(const Request& request) {
    return abandoningAll() || (request.cancel && request.cancel->load());
}

struct Transfer {
    const Request* request = nullptr;
    CURL* easy = nullptr;
    Response response;
    std::size_t received = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    bool cancelled = false;
    bool headShown = false;  // onHead has run
    // The stall watch: when a byte last moved, and the upload count it was seen at.
    bool connected = false;
    bool stalled = false;
    std::chrono::steady_clock::time_point lastMove;
    curl_off_t uploaded = 0;

    void moved() { lastMove = std::chrono::steady_clock::now(); }
    // The request's cancel flag or the program's stop; once seen, the transfer stays cancelled.
    bool cancelNow() {
        cancelled = cancelled || cancelRequested(*request);
        return cancelled;
    }
};

// Hands the reply's head to the request's onHead, once.
bool showHead(Transfer& t) {
    if (t.headShown || !t.request->onHead) return true;
    t.headShown = true;
    try {
        t.request->onHead(t.response);
    } catch (...) {
        return false;
    }
    return true;
}

long statusOf(std::string_view statusLine) {
    // "HTTP/1.1 200 OK" or "HTTP/2 200": the number after the first space.
    const auto space = statusLine.find(' ');
    if (space == std::string_view::npos) return 0;
    long status = 0;
    for (char c : statusLine.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

// Called once per header line, status lines included; a new status line (redirect, 100
// Continue) starts a new header set so only the final reply's fields remain.
size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept try {
    auto* t = static_cast<Transfer*>(user);
    t->moved();
    const std::string_view line = kq::text::trimEnd(std::string_view(data, size * count), "\r\n");
    if (line.substr(0, 5) == "HTTP/") {
        t->response.headers.clear();
        t->response.reason.clear();
        t->response.status = statusOf(line);
        // "HTTP/1.1 200 OK": the reason is what follows the second space.
        const auto first = line.find(' ');
        const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second != std::string_view::npos) t->response.reason = line.substr(second + 1);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        t->response.headers.emplace_back(
            std::string(kq::text::trim(line.substr(0, colon), " \t")),
            std::string(kq::text::trim(line.substr(colon + 1), " \t")));
    }
    return size * count;
} catch (...) {
    return 0;  // out of memory: curl ends the transfer
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->moved();
    // Only the final reply's body reaches this callback, so its first piece marks the end of
    // the final head.
    if (!showHead(*t)) {
        t->sinkRefused = true;
        return 0;
    }
    if (t->received + n > t->request->maxBodyBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->received += n;
    // Nothing may unwind through libcurl's C frames.
    try {
        if (t->request->bodySink) {
            if (!t->request->bodySink(std::string_view(data, n))) {
                t->sinkRefused = true;
                return 0;
            }
        } else {
            t->response.body.append(data, n);
        }
    } catch (...) {
        t->sinkRefused = true;
        return 0;
    }
    return n;
}

// Progress callback: non-zero aborts.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelNow()) return 1;
    const auto stall = t->request->timeouts.stall;
    if (stall.count() <= 0) return 0;
    // Connecting has a time-out of its own; the stall watch starts once the peer is there.
    if (!t->connected) {
        curl_off_t connectTime = 0;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONNECT_TIME_T, &connectTime) != CURLE_OK ||
            connectTime <= 0) {
            return 0;
        }
        t->connected = true;
        t->moved();
    }
    if (ulnow != t->uploaded) {
        t->uploaded = ulnow;
        t->moved();
    }
    if (std::chrono::steady_clock::now() - t->lastMove <= stall) return 0;
    t->stalled = true;
    return 1;
}

// How often curl is woken to run the progress callback: often enough for a stop to be seen
// promptly and for a stall to be caught within a fraction of its limit.
std::chrono::milliseconds wakeStepFor(const Request& request) {
    const auto stall = request.timeouts.stall;
    if (stall.count() > 0) return std::clamp(stall / 4, std::chrono::milliseconds(1), kWakeStep);
    return kWakeStep;
}

// Trusted certificates, loaded once per CA file (the system bundle included) and shared by
// every request for an hour: reading a system bundle of a hundred or more certificates takes
// tens of milliseconds, as long as a whole loopback request.
struct StoreRelease {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, StoreRelease>;

class TrustStoreCache {
public:
    // A new reference to the store of `file`; null when it cannot be loaded (curl then reads
    // the file itself and reports what is wrong with it).
    TrustStore get(const std::string& file) {
        constexpr auto kKeep = std::chrono::hours(1);
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        auto it = entries_.find(file);
        if (it == entries_.end() || now - it->second.loaded > kKeep) {
            TrustStore store(X509_STORE_new());
            if (!store || X509_STORE_load_file(store.get(), file.c_str()) != 1) return nullptr;
            // As curl sets up its own stores: a trusted intermediate may end a chain.
            X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
            if (it == entries_.end()) it = entries_.emplace(file, Entry{}).first;
            it->second = Entry{std::move(store), now};
        }
        X509_STORE_up_ref(it->second.store.get());
        return TrustStore(it->second.store.get());
    }

private:
    struct Entry {
        TrustStore store;
        std::chrono::steady_clock::time_point loaded;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

TrustStoreCache& trustStores() {
    static kq::NoDestructor<TrustStoreCache> cache;
    return *cache;
}

// The store for a request's CA file, or for the bundle curl would read by default.
TrustStore trustStoreFor(const CurlEasy& easy, const Request& request) {
    if (request.url.compare(0, 8, "https://") != 0) return nullptr;
    std::string file = request.tls.caFile;
    if (file.empty()) {
        char* bundle = nullptr;
        if (curl_easy_getinfo(easy.handle(), CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle) {
            return nullptr;
        }
        file = bundle;
    }
    return trustStores().get(file);
}

// Runs as curl sets up a TLS connection: the shared store becomes the connection's trust.
CURLcode onSslContext(CURL*, void* sslContext, void* store) noexcept {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

TransportFailure::Kind classify(CURLcode rc, const Transfer& t) {
    switch (rc) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransportFailure::Kind::Connect;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportFailure::Kind::Timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return TransportFailure::Kind::Tls;
        case CURLE_ABORTED_BY_CALLBACK:
            if (t.cancelled) return TransportFailure::Kind::Cancelled;
            return t.stalled ? TransportFailure::Kind::Timeout : TransportFailure::Kind::Other;
        case CURLE_WRITE_ERROR:
            if (t.tooLarge) return TransportFailure::Kind::TooLarge;
            if (t.sinkRefused) return TransportFailure::Kind::Write;
            return TransportFailure::Kind::Other;
        default:
            return TransportFailure::Kind::Other;
    }
}

void setMethodAndBody(CurlEasy& easy, const Request& request) {
    if (request.method == "GET") {
        easy.setopt(CURLOPT_HTTPGET, 1L);
        return;
    }
    if (request.method == "HEAD") {
        easy.setopt(CURLOPT_NOBODY, 1L);
        return;
    }
    // Posting the fields (possibly none) makes curl send the body with its length; any
    // other verb is then named explicitly.
    easy.setopt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    easy.setopt(CURLOPT_POSTFIELDS, request.body.data());
    if (request.method != "POST") easy.setopt(CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

bool isTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A method or header line that could carry a line break would let a caller's data add
// header lines or whole requests of its own; refuse it before anything is sent.
const char* invalidPart(const Request& request) {
    if (request.method.empty()) return "empty method";
    for (char c : request.method) {
        if (!isTokenChar(c)) return "method is not an HTTP token";
    }
    for (const auto& line : request.headerLines) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return "header line holds a line break or NUL";
        }
    }
    return nullptr;
}

}  // namespace

const char* kindName(TransportFailure::Kind kind) noexcept {
    switch (kind) {
        case TransportFailure::Kind::Connect:
            return "connect";
        case TransportFailure::Kind::Timeout:
            return "timeout";
        case TransportFailure::Kind::Tls:
            return "tls";
        case TransportFailure::Kind::TooLarge:
            return "too large";
        case TransportFailure::Kind::Write:
            return "write";
        case TransportFailure::Kind::Invalid:
            return "invalid request";
        case TransportFailure::Kind::Cancelled:
            return "cancelled";
        case TransportFailure::Kind::Other:
            return "other";
    }
    return "other";
}

Result execute(const Request& request) {
    Result result;
    if (const char* why = invalidPart(request)) {
        result.failure.kind = TransportFailure::Kind::Invalid;
        result.failure.curlCode = CURLE_BAD_FUNCTION_ARGUMENT;
        result.failure.message = why;
        return result;
    }
    if (cancelRequested(request)) {
        result.failure.kind = TransportFailure::Kind::Cancelled;
        result.failure.curlCode = CURLE_ABORTED_BY_CALLBACK;
        result.failure.message = "cancelled before sending";
        return result;
    }
    Transfer transfer;
    transfer.request = &request;
    transfer.moved();
    char errorText[CURL_ERROR_SIZE] = {};

    try {
        CurlEasy easy;
        transfer.easy = easy.handle();
        CurlSlist headers;
        for (const auto& line : request.headerLines) headers.append(line);

        easy.setopt(CURLOPT_ERRORBUFFER, errorText);
        easy.setopt(CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM; we run on many threads
        // A transfer that ends during its name look-up (its connect bound, a stop) leaves the
        // resolver thread to end on its own: libcurl would otherwise join it, and a silent name
        // server holds it for 10 s or more.
        easy.setopt(CURLOPT_QUICK_EXIT, 1L);
        easy.setopt(CURLOPT_URL, request.url.c_str());
        easy.setopt(CURLOPT_PROTOCOLS_STR, "http,https");
        easy.setopt(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        easy.setopt(CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        // An empty proxy name disables proxies, including those from the environment.
        easy.setopt(CURLOPT_PROXY, "");
        easy.setopt(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        easy.setopt(CURLOPT_SSL_VERIFYPEER, 1L);
        easy.setopt(CURLOPT_SSL_VERIFYHOST, 2L);
        if (request.http11)
            easy.setopt(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        if (!request.tls.caFile.empty()) easy.setopt(CURLOPT_CAINFO, request.tls.caFile.c_str());
        const TrustStore trust = trustStoreFor(easy, request);
        if (trust) {
            // The certificates are already loaded: curl need not read the files again, which
            // would count against the connect time-out of every request.
            easy.setopt(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
            easy.setopt(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
            easy.setopt(CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
            easy.setopt(CURLOPT_SSL_CTX_DATA, static_cast<void*>(trust.get()));
        }

        const auto& to = request.timeouts;
        easy.setopt(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(to.connect.count()));
        easy.setopt(CURLOPT_TIMEOUT_MS, static_cast<long>(to.total.count()));
        if (to.lowSpeedTime.count() > 0) {
            easy.setopt(CURLOPT_LOW_SPEED_TIME, static_cast<long>(to.lowSpeedTime.count()));
            easy.setopt(CURLOPT_LOW_SPEED_LIMIT, to.lowSpeedBytesPerSecond);
        }

        setMethodAndBody(easy, request);
        if (!headers.empty()) easy.setopt(CURLOPT_HTTPHEADER, headers.get());
        easy.setopt(CURLOPT_HEADERFUNCTION, &onHeader);
        easy.setopt(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
        easy.setopt(CURLOPT_WRITEFUNCTION, &onBody);
        easy.setopt(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        easy.setopt(CURLOPT_XFERINFOFUNCTION, &onProgress);
        easy.setopt(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
        easy.setopt(CURLOPT_NOPROGRESS, 0L);

        CurlMulti multi;
        // A head trickled a byte at a time reaches no callback until a line is whole, yet its
        // bytes move: each socket event counts for the stall watch.
        const auto stop = [&transfer] { return transfer.cancelNow(); };
        CURLcode rc =
            multi.perform(easy, wakeStepFor(request), stop, [&transfer] { transfer.moved(); });
        const long status = easy.info<long>(CURLINFO_RESPONSE_CODE);
        if (rc == CURLE_OK) {
            transfer.response.status = status;
            // A reply without a body has not shown its head yet.
            if (!showHead(transfer)) {
                rc = CURLE_WRITE_ERROR;
                transfer.sinkRefused = true;
            }
        }
        if (rc == CURLE_OK) {
            result.response = std::move(transfer.response);
        } else {
            result.failure.kind = classify(rc, transfer);
            result.failure.curlCode = rc;
            if (transfer.stalled) {
                result.failure.message =
                    "no data moved for " + std::to_string(to.stall.count()) + " ms";
            } else {
                result.failure.message = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
            }
            result.failure.status = status;
        }
    } catch (const CurlError& e) {
        result.response.reset();
        result.failure.kind = TransportFailure::Kind::Other;
        result.failure.curlCode = e.code();
        result.failure.message = e.what();
    }
    return result;
}

}  // namespace kq::http
