#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_fs_folder.h"
#include "fakes/http_request_log.h"
#include "fakes/interruptible_delay.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kq::fakes {

class SelfSignedCertificate;
class TcpTap;

struct FakeFileServiceOptions {
    std::filesystem::path root;  // the local folder served
    // "URL prefix=server folder" lines; the first line's server folder is `root`.
    std::vector<std::string> pathMap = {"/files=d:\\files"};
    std::string basePath = "/api";      // of the service URI
    std::string serviceSegment = "FS";  // between the base path and the operation
    std::string host = "127.0.0.1";
    bool tls = false;  // HTTPS with a fresh self-signed certificate for 127.0.0.1
    // Plain HTTP only: accept connections through a TcpTap, so each request's header block is
    // also kept exactly as sent (cpp-httplib alone drops fields with an empty value).
    bool tapHeads = false;
    std::size_t maxUploadBytes = 64u * 1024u * 1024u;
    bool announcePathMap = true;  // false: GetPathMap answers an empty map
};

// A fault switched on for one operation (or "icons" for the plain icon GETs).
struct FileServiceFault {
    int status = 0;                          // answer this status, with its usual reason phrase
    std::chrono::milliseconds delay{0};      // wait this long before the reply starts
    bool cutBody = false;                    // announce the whole body, send half, close
    bool notExists = false;                  // records say fExists false
    std::string recordError{};               // records carry this Error text
    std::int64_t sizeDelta = 0;              // records say a file is this much bigger
    bool writtenNow = false;                 // records say a file was written at that moment
    std::size_t paceBytes = 0;               // send the body in pieces of this size,
    std::chrono::milliseconds pacePause{0};  // with this pause before each further piece
    std::chrono::milliseconds midPause{0};   // one pause once half of the body is out
    std::chrono::milliseconds headPause{0};  // one pause once the head is out, before any body
    // When set, a 200 reply with exactly this JSON body in place of the operation's answer.
    std::shared_ptr<const std::string> body{};
};

// One request as the fake received it.
struct SeenFsRequest {
    std::string method;
    std::string path;
    std::string operation;  // empty for a request outside the service
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;
    std::string rawHead;  // the header block as sent; only with tapHeads

    // The value of the first field of that name (any case), or nothing when it was not sent;
    // read from rawHead when there is one.
    std::optional<std::string> header(std::string_view name) const;
};

// A loopback file service: serves a local folder through the file-service contract at
// <base URI>/<segment>/<Operation> (docs/rest-wire.md) and plain GETs of the files under
// <root>/icons at "/icons/...". Records report the local files' times as their server times.
// Fault switches per operation; every request is logged ("POST /api/FS/GetFile") so tests can
// wait for it.
class FakeFileService {
public:
    explicit FakeFileService(FakeFileServiceOptions options);  // throws when TLS set-up fails
    ~FakeFileService();

    FakeFileService(const FakeFileService&) = delete;
    FakeFileService& operator=(const FakeFileService&) = delete;

    bool start(int port = 0);  // false when the port cannot be bound
    void stop();               // cuts delays and paced replies short
    int port() const;
    std::string baseUrl() const;     // "http://127.0.0.1:<port>", https with TLS
    std::string serviceUri() const;  // baseUrl() + base path
    std::string certFile() const;    // PEM to trust; empty without TLS

    const FakeFsFolder& folder() const { return folder_; }

    void setFault(const std::string& operation, FileServiceFault fault);
    void clearFaults();

    HttpRequestLog& log() { return log_; }
    std::vector<SeenFsRequest> requests() const;
    // The last request for that operation, or nothing.
    std::optional<SeenFsRequest> lastRequest(const std::string& operation) const;

private:
    struct Reply;
    void serve(const httplib::Request& in, httplib::Response& out);
    void answer(const Reply& reply, const FileServiceFault& fault, httplib::Response& out);
    Reply operation(const std::string& name, const httplib::Request& in,
                    const FileServiceFault& fault);
    Reply icon(const std::string& path);
    FileServiceFault faultFor(const std::string& operation) const;

    FakeFileServiceOptions options_;
    FakeFsFolder folder_;
    std::unique_ptr<SelfSignedCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<TcpTap> tap_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;  // faults_, seen_, uploads_
    std::map<std::string, FileServiceFault> faults_;
    std::vector<SeenFsRequest> seen_;
    int uploads_ = 0;
    HttpRequestLog log_;
    std::shared_ptr<InterruptibleDelay> delay_;
};

}  // namespace kq::fakes
