#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/http/deadlines.h"
#include "platform/http/request.h"
#include "platform/http/result.h"

namespace kq::services {

// The downloader's HTTP settings: the bounds of a long download unless the owner sets tighter
// ones (the icon store does).
struct tDLClient {
    kq::http::Timeouts timeouts = kq::http::kDownloadTimeouts;
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;
    // When set, a download ends soon after the flag becomes true; it must outlive the downloader.
    const std::atomic<bool>* cancel = nullptr;
    kq::http::TlsSettings tls;  // always verified; caFile only replaces the trusted roots
};

}  // namespace kq::services

// Plain file downloader: GET one URL and, on status 200, save the body to a local file. Never
// throws. One instance serves one thread. A CurlGlobal must exist while it downloads.
class tDL : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string lastfile READ lastfile)

public:
    static constexpr int kFailed = -2;  // no reply: connect, time-out, TLS, size or write fault

    tDL();

    // Downloads `aurl` to `localfn` ("/" separated; a "\" is taken as a separator too, folders
    // are created). The file is written under a temporary name and renamed when complete, so a
    // failure leaves no partial file. An empty local name downloads without saving. Answers the
    // HTTP status (only 200 saves), or kFailed; every failure is logged at error level.
    int dl(const std::string& aurl, const std::string& localfn);
    // GET `aurl` into `body` (emptied first; filled only on status 200), for a caller that
    // checks what arrived before it keeps it. Answers and logs as dl does.
    int get(const std::string& aurl, std::string& body);

    // The local file of the last successful save; empty at start.
    const std::string& lastfile() const { return lastfile_; }
    // Why the last dl answered kFailed; empty after a download that got a reply.
    const std::string& lasterror() const { return lasterror_; }
    // What kind of failure that was, so an owner can tell a host that cannot be reached
    // (Connect, Tls, Timeout) from a refused file (TooLarge, Invalid, Write, ...); nothing after
    // a download that got a reply and was saved.
    std::optional<kq::http::TransportFailure::Kind> lastFailure() const { return lastFailure_; }

    kq::services::tDLClient hdown;

private:
    std::string lastfile_;
    std::string lasterror_;
    std::optional<kq::http::TransportFailure::Kind> lastFailure_;

    void fail(kq::http::TransportFailure::Kind kind, std::string why);
};

namespace kq::services {

// The process's own downloader (dl), made by the start-up and freed by its shutdown; nothing in
// the panel downloads through it. UI thread, like any one downloader.
void startDownloader();
void stopDownloader();

}  // namespace kq::services

// The process's downloader; throws std::logic_error before startDownloader.
tDL& dl();
