/*
 * An HTTP test double that answers file-service operations against a local folder and serves icon
 * files by plain GET. start builds a plain or TLS cpp-httplib server, optionally placed behind a
 * TcpTap that keeps each raw header block, sends every GET, POST, PUT and DELETE to serve, and
 * runs the accept loop on its own thread. serve records the request, looks up the fault for its
 * operation and then does one of three things: it answers the fault's status, it answers the
 * fault's body, or it asks operation or icon for a Reply. answer then sends that Reply whole or
 * piece by piece. The fault map, the seen list and the upload counter share mutex_, and the shared
 * InterruptibleDelay lets stop cut every pause short.
 */
#include "fakes/fake_file_service.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fakes/self_signed_certificate.h"
#include "fakes/tcp_tap.h"

namespace kq::fakes {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// Capacity of seen_: once it holds this many requests the oldest is dropped, so requests() never
// returns more than this.
constexpr std::size_t kKeptRequests = 10000;
// Piece size for a shaped body when the fault sets no paceBytes: 256 KiB, which is 262144 bytes.
constexpr std::size_t kDefaultPiece = 256u * 1024u;

// The sizes are compared first, so std::equal never reads past the end of b; the comparison then
// goes byte by byte through tolower.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char matters because std::tolower on a negative char value
               // is undefined.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// cpp-httplib reports the peer through these made-up request fields; they were not sent.
bool isPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

// Compact output with no indentation and no ASCII escaping; invalid UTF-8, for example in a text
// file's bytes, is replaced instead of making dump throw.
std::string dump(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string readFile(const fs::path& path) {
    // Opening at the end makes tellg report the file's size, which sizes the buffer below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that gets fewer bytes than the size measured above sets failbit and throws; serve
    // turns the throw into a 500 reply.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    // A directory-creation error is ignored here, because the open below fails and throws in that
    // case anyway.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // trunc replaces any earlier content, so an upload to an existing path leaves only the new
    // bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// With a tapped raw head, the value comes only from that head, and fields that cpp-httplib dropped
// are still found; otherwise the search uses the parsed headers list.
std::optional<std::string> SeenFsRequest::header(std::string_view name) const {
    if (!rawHead.empty()) {
        std::string_view rest(rawHead);
        // Skips the request line ("POST /api/FS/GetDelim HTTP/1.1") so it is never mistaken for a
        // field.
        rest = rest.substr(std::min(rest.size(), rest.find("\r\n") + 2));  // past the request line
        while (!rest.empty()) {
            const auto end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            // A last line without CRLF ends the loop after it is examined.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            const auto colon = line.find(':');
            // A line without a colon, such as the blank line that ends the head, is skipped; the
            // name is compared untrimmed and in any case.
            if (colon == std::string_view::npos || !equalsNoCase(line.substr(0, colon), name)) {
                continue;
            }
            std::string_view value = line.substr(colon + 1);
            // Blanks are trimmed at both ends, so "CPU: BOX" gives "BOX" and "wsg:" gives an empty
            // string rather than nothing.
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return std::string(value);
        }
        // When a raw head exists but lacks the field, the parsed headers are not consulted.
        return std::nullopt;
    }
    // The parsed headers without the peer pseudo-fields; the first match in arrival order wins.
    for (const auto& [field, value] : headers) {
        if (equalsNoCase(field, name)) return value;
    }
    return std::nullopt;
}

// What an operation answers before faults shape how it is sent.
struct FakeFileService::Reply {
    // Only a 200 reply can be paced, paused or cut by answer; any other status is always sent
    // whole.
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    fs::path file;  // when set, the body is this file's contents, read as they are sent

    // A 200 reply carrying the compact JSON text of value.
    static Reply json(const ordered_json& value) {
        return {200, dump(value), "application/json", {}};
    }
    // The form of a scalar answer: for example, Reply::value(true) sends {"value":true}.
    static Reply value(const ordered_json& value) { return json(ordered_json{{"value", value}}); }
    // The body stays empty; answer streams the file from disk when it sends the reply.
    static Reply fileAt(fs::path path) {
        return {200, std::string(), "application/octet-stream", std::move(path)};
    }
    // The body has the form {"error":{"code":"404","message":...}}, with the code as a string.
    static Reply error(int status, const std::string& message) {
        ordered_json body;
        body["error"] = {{"code", std::to_string(status)}, {"message", message}};
        return {status, dump(body), "application/json", {}};
    }
};

// A request the operation cannot serve: answered with `status` and the message.
struct BadRequest : std::runtime_error {
    // serve catches BadRequest before std::exception, so this status is used instead of 500.
    BadRequest(int s, const std::string& message) : std::runtime_error(message), status(s) {}
    int status;
};

// options_ is declared before folder_, so options_ is already moved in when folder_ reads root and
// pathMap from it.
FakeFileService::FakeFileService(FakeFileServiceOptions options)
    : options_(std::move(options)),
      folder_(options_.root, options_.pathMap),
      delay_(std::make_shared<InterruptibleDelay>()) {
    if (options_.tls) certificate_ = std::make_unique<SelfSignedCertificate>();
}

// Joins the listener thread before the members go, since destroying a joinable std::thread
// terminates the program.
FakeFileService::~FakeFileService() {
    stop();
}

// Returns false without change when already started; a failed start leaves server_ empty so it can
// be tried again.
bool FakeFileService::start(int port) {
    if (server_) return false;
    // A delay interrupted by an earlier stop() must wait again after this start.
    delay_->rearm();
    if (certificate_) {
        auto tls = std::make_unique<httplib::SSLServer>(certificate_->certFile().c_str(),
                                                        certificate_->keyFile().c_str());
        // When the certificate or key does not load, the start fails and server_ stays empty.
        if (!tls->is_valid()) return false;
        // Connections offering less than TLS 1.2 are refused.
        SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        // SO_REUSEADDR lets a restart bind a port that a just-closed server left in TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // cpp-httplib refuses bodies over this size before serve sees them.
    server_->set_payload_max_length(options_.maxUploadBytes);
    server_->set_keep_alive_max_count(1);  // one request per connection: stop() is prompt
    auto route = [this](const httplib::Request& in, httplib::Response& out) { serve(in, out); };
    // Every path for the four methods reaches serve, which does all routing itself.
    server_->Get(".*", route).Post(".*", route).Put(".*", route).Delete(".*", route);

    // The tap only works with plain HTTP; with TLS, tapHeads is ignored.
    const bool tapped = options_.tapHeads && !certificate_;
    // When tapped, the server takes any free port and the tap takes the requested one, so clients
    // reach the server only through the tap.
    const int serverPort = tapped ? 0 : port;
    int bound = -1;
    if (serverPort == 0) {
        bound = server_->bind_to_any_port(options_.host);
    } else if (server_->bind_to_port(options_.host, serverPort)) {
        bound = serverPort;
    }
    // bind_to_any_port reports failure as a negative value; either failure path clears server_.
    if (bound <= 0) {
        server_.reset();
        return false;
    }
    port_ = bound;
    if (tapped) {
        tap_ = std::make_unique<TcpTap>(options_.host, bound);
        // The tap listens on port, where 0 means any free port, and forwards to the server's bound
        // port.
        if (!tap_->start(port)) {
            tap_.reset();
            server_.reset();
            return false;
        }
        // Clients are told the tap's port, so baseUrl points through the tap.
        port_ = tap_->port();
    }
    httplib::Server* raw = server_.get();
    // The thread captures the raw server rather than this; stop() joins it before server_ is
    // reset, so the pointer stays valid.
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    // stop() does nothing until the accept loop runs; bounded, the loop starts at once.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void FakeFileService::stop() {
    // Interrupted first, even before a start, so that handlers sleeping in a fault delay return
    // and server_->stop() can finish.
    delay_->interrupt();
    if (!server_) return;
    // The tap stops before the server, so no new connection is forwarded to a server that is
    // closing.
    if (tap_) tap_->stop();
    server_->stop();
    // After the join the accept loop has exited, so server_ and tap_ can be destroyed and start()
    // called again.
    if (thread_.joinable()) thread_.join();
    server_.reset();
    tap_.reset();
}

int FakeFileService::port() const {
    return port_;
}

std::string FakeFileService::baseUrl() const {
    // Uses port_, which is the tap's port when tapped and 0 before any start.
    return std::string(certificate_ ? "https" : "http") + "://" + options_.host + ":" +
           std::to_string(port_);
}

std::string FakeFileService::serviceUri() const {
    return baseUrl() + options_.basePath;
}

std::string FakeFileService::certFile() const {
    return certificate_ ? certificate_->certFile() : std::string();
}

void FakeFileService::setFault(const std::string& operation, FileServiceFault fault) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier fault for that key; the key is an operation name, or "icons".
    faults_[operation] = std::move(fault);
}

void FakeFileService::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

FileServiceFault FakeFileService::faultFor(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(operation);
    // Without an entry the fault is default-built: zero status, no delay and no shaping, so serve
    // takes its normal path.
    return it == faults_.end() ? FileServiceFault{} : it->second;
}

std::vector<SeenFsRequest> FakeFileService::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so callers can read it while the server keeps recording.
    return seen_;
}

std::optional<SeenFsRequest> FakeFileService::lastRequest(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    // Searches from the newest request backwards, so the latest one for that operation is
    // returned.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it) {
        if (it->operation == operation) return *it;
    }
    return std::nullopt;
}

void FakeFileService::serve(const httplib::Request& in, httplib::Response& out) {
    SeenFsRequest seen;
    seen.method = in.method;
    seen.path = in.path;
    // in.path excludes the query, so the query is cut from the raw target after the '?'.
    if (const auto q = in.target.find('?'); q != std::string::npos) {
        seen.query = in.target.substr(q + 1);
    }
    for (const auto& [name, value] : in.headers) {
        if (!isPseudoHeader(name)) seen.headers.emplace_back(name, value);
    }
    seen.body = in.body;
    // The tap looks up the raw head by the port the forwarded connection came from.
    if (tap_) seen.rawHead = tap_->headFrom(in.remote_port);
    const std::string prefix = options_.basePath + "/" + options_.serviceSegment + "/";
    // With the default options the prefix is "/api/FS/": "/api/FS/GetFile" is the operation
    // "GetFile", and "/api/FS/a/b" is not an operation.
    const bool isOperation =
        in.path.rfind(prefix, 0) == 0 && in.path.find('/', prefix.size()) == std::string::npos;
    if (isOperation) seen.operation = in.path.substr(prefix.size());
    const bool isIcon = !isOperation && in.path.rfind("/icons/", 0) == 0;
    // Any request that is neither an operation nor an icon looks up the fault under the empty key.
    const std::string faultKey = isOperation ? seen.operation : isIcon ? "icons" : "";
    {
        std::lock_guard lock(mutex_);
        // The request is recorded and logged before the fault delay, so a test can see a request
        // while its reply is still held back.
        if (seen_.size() >= kKeptRequests) seen_.erase(seen_.begin());
        seen_.push_back(seen);
    }
    // The log entry comes after seen_ is updated, so once a test has waited on the log,
    // lastRequest already returns the request.
    log_.add(in.method + " " + in.path);

    // The fault is copied once, so a setFault made during this reply does not change it.
    const FileServiceFault fault = faultFor(faultKey);
    if (fault.delay.count() > 0) delay_->sleep(fault.delay);
    Reply reply;
    // Precedence: a fault status wins over a fault body, which wins over the real operation;
    // either fault skips the operation and its file changes.
    if (fault.status != 0) {
        reply = Reply::error(fault.status, "fault switch for " + faultKey);
    } else if (fault.body) {
        // A body fault is still paced or cut by answer if the fault also sets those fields.
        reply = {200, *fault.body, "application/json", {}};
    } else {
        try {
            if (isOperation) {
                reply = operation(seen.operation, in, fault);
            } else if (isIcon && in.method == "GET") {
                reply = icon(in.path.substr(std::string("/icons/").size()));
            } else {
                reply = Reply::error(404, "nothing at " + in.path);
            }
        } catch (const BadRequest& e) {
            reply = Reply::error(e.status, e.what());
        } catch (const std::exception& e) {
            // Filesystem and JSON errors arrive here and become a 500 carrying their message.
            reply = Reply::error(500, e.what());
        }
    }
    answer(reply, fault, out);
}

void FakeFileService::answer(const Reply& reply, const FileServiceFault& fault,
                             httplib::Response& out) {
    out.status = reply.status;
    // Any of these fields makes the reply go out piece by piece through a content provider.
    const bool shaped = fault.cutBody || fault.paceBytes > 0 || fault.pacePause.count() > 0 ||
                        fault.midPause.count() > 0 || fault.headPause.count() > 0;
    // Non-200 replies and unshaped in-memory bodies are sent whole; file replies are always
    // streamed.
    if (reply.status != 200 || (!shaped && reply.file.empty())) {
        out.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    // Sent piece by piece: a file straight from the disk, like a real service, so the first
    // bytes leave at once however large it is.
    struct Sending {
        std::string body;
        std::ifstream file;
        std::vector<char> buffer;
        bool pausedMidway = false;
        bool pausedAfterHead = false;
    };
    // cpp-httplib may copy the provider and calls it after this function returns, so the open
    // file, the buffer and the pause flags live in shared state.
    auto sending = std::make_shared<Sending>();
    std::size_t total = reply.body.size();
    if (!reply.file.empty()) {
        sending->file.open(reply.file, std::ios::binary);
        std::error_code ec;
        // The file's size is announced as the Content-Length.
        total = static_cast<std::size_t>(fs::file_size(reply.file, ec));
        if (!sending->file || ec) {
            const Reply failed = Reply::error(500, "cannot read " + reply.file.string());
            out.status = failed.status;
            out.set_content(failed.body, failed.contentType.c_str());
            return;
        }
    } else {
        sending->body = reply.body;
    }
    // For "hello\nworld", total is 11 and half is 5; with cutBody the limit is 5, so 5 of the 11
    // announced bytes are sent.
    const std::size_t half = total / 2;
    const std::size_t limit = fault.cutBody ? half : total;
    // A copy of the shared delay, so that stop() interrupting delay_ also wakes a provider
    // sleeping on it.
    std::shared_ptr<InterruptibleDelay> delay = delay_;
    out.set_content_provider(
        total, reply.contentType,
        [sending, delay, fault, total, half, limit](std::size_t offset, std::size_t,
                                                    httplib::DataSink& sink) {
            // Returning false ends the response early, so the client sees a body shorter than
            // announced.
            if (offset >= limit) return false;  // a cut body: the connection just closes
            // The head has left by now: the provider runs only once it is written.
            if (fault.headPause.count() > 0 && !sending->pausedAfterHead) {
                sending->pausedAfterHead = true;
                delay->sleep(fault.headPause);
            }
            // The middle pause happens once, on the first call at or past half; on that call it
            // takes the place of the pace pause, which otherwise precedes every piece after the
            // first.
            if (fault.midPause.count() > 0 && !sending->pausedMidway && offset >= half) {
                sending->pausedMidway = true;
                delay->sleep(fault.midPause);
            } else if (offset > 0 && fault.pacePause.count() > 0) {
                delay->sleep(fault.pacePause);
            }
            // With paceBytes 3, total 11 and a middle pause, the pieces are 3 bytes at offset 0, 2
            // at 3 (capped at half), then the pause, 3 at 5 and 3 at 8.
            std::size_t piece = fault.paceBytes > 0 ? fault.paceBytes : kDefaultPiece;
            piece = std::min(piece, limit - offset);
            // Until the middle pause is done a piece stops at half, so exactly half the body is
            // out when the pause begins.
            if (fault.midPause.count() > 0 && !sending->pausedMidway && offset < half) {
                piece = std::min(piece, half - offset);
            }
            if (piece == 0) piece = std::min<std::size_t>(1, total - offset);
            if (!sending->file.is_open()) return sink.write(sending->body.data() + offset, piece);
            sending->buffer.resize(piece);
            // Each call seeks to the requested offset; a read that gets fewer than piece bytes
            // ends the response.
            sending->file.seekg(static_cast<std::streamoff>(offset));
            if (!sending->file.read(sending->buffer.data(), static_cast<std::streamsize>(piece))) {
                return false;
            }
            return sink.write(sending->buffer.data(), piece);
        });
}

FakeFileService::Reply FakeFileService::icon(const std::string& path) {
    // The URL remainder is joined to the icons folder as a server path and mapped to a local file;
    // a path that maps to nothing is answered 404.
    const std::optional<fs::path> local = folder_.localPath(folder_.serverPath("icons\\" + path));
    std::error_code ec;
    if (!local || !fs::is_regular_file(*local, ec)) return Reply::error(404, "no icon " + path);
    Reply reply = Reply::fileAt(*local);
    // Only .svg gets an image type; every other icon, a .png included, is sent as octet-stream.
    reply.contentType = local->extension() == ".svg" ? "image/svg+xml" : "application/octet-stream";
    return reply;
}

FakeFileService::Reply FakeFileService::operation(const std::string& name,
                                                  const httplib::Request& in,
                                                  const FileServiceFault& fault) {
    // GetServerDir is the only GET operation; every other operation needs POST, and a wrong method
    // gets 405 before the name is checked.
    const bool isGet = name == "GetServerDir";
    // These upload operations take their parameters from the query string and take the raw request
    // body as the file's bytes.
    const bool takesStream =
        name == "Uploadfile" || name == "UploadfileAUtoName" || name == "UploadURL";
    if (in.method != (isGet ? "GET" : "POST"))
        throw BadRequest(405, name + " takes " + (isGet ? "GET" : "POST"));
    ordered_json params = ordered_json::object();
    if (isGet || takesStream) {
        // Query values are all strings; when a key repeats, the last value is kept.
        for (const auto& [key, value] : in.params) params[key] = value;
    } else {
        // Parsing without exceptions: an empty or invalid body gives a discarded value, which
        // fails the object check just like "[1]" does.
        params = ordered_json::parse(in.body, nullptr, false);
        if (!params.is_object()) throw BadRequest(400, "the body is not a JSON object");
    }
    // A parameter that is absent or not a JSON string gets 400, so a number given as apath is
    // refused.
    auto text = [&](const char* key) {
        const auto it = params.find(key);
        if (it == params.end() || !it->is_string()) {
            throw BadRequest(400, std::string("missing text parameter ") + key);
        }
        return it->get<std::string>();
    };
    // Only a JSON boolean is accepted here; the string "true" gets 400.
    auto flag = [&](const char* key) {
        const auto it = params.find(key);
        if (it == params.end() || !it->is_boolean()) {
            throw BadRequest(400, std::string("missing Boolean parameter ") + key);
        }
        return it->get<bool>();
    };
    // A server path that does not map under the served folder gets 400; the tests cover "..",
    // drive segments and sibling prefixes.
    auto local = [&](const std::string& serverPath) {
        std::optional<fs::path> path = folder_.localPath(serverPath);
        if (!path) throw BadRequest(400, "not under the served folder: " + serverPath);
        return *path;
    };
    // A missing path gets 404, and an existing directory gets 400.
    auto existingFile = [&](const std::string& serverPath) {
        const fs::path path = local(serverPath);
        std::error_code ec;
        if (!fs::exists(path, ec)) throw BadRequest(404, "no such file: " + serverPath);
        if (!fs::is_regular_file(path, ec)) throw BadRequest(400, "not a file: " + serverPath);
        return path;
    };
    auto fileBytes = [&](const std::string& serverPath) {
        return readFile(existingFile(serverPath));
    };
    // Only the record-shaping fields of the fault reach the folder's records and listings.
    const RecordFault recordFault{fault.notExists, fault.recordError, fault.sizeDelta,
                                  fault.writtenNow};
    auto record = [&](const std::string& serverPath) {
        // The record's numbering starts from 1 in every reply.
        int id = 1;
        return Reply::json(folder_.record(serverPath, recordFault, id));
    };
    auto listing = [&](const std::string& serverPath, const std::string& mask, bool dirs,
                       bool files, bool recurse) {
        return Reply::json(folder_.listing(serverPath, mask, dirs, files, recurse, recordFault));
    };
    auto rename = [&](const std::string& from, const std::string& to) {
        // fs::rename throws on failure, which serve answers with 500; on success the reply is the
        // record of the new path.
        fs::rename(local(from), local(to));
        return record(to);
    };
    auto remove = [&](const std::string& serverPath) {
        std::error_code ec;
        // The error_code form makes a missing path answer {"value":false} rather than an error.
        return Reply::value(fs::remove(local(serverPath), ec));
    };
    auto create = [&](const std::string& serverPath) {
        std::error_code ec;
        // Errors are ignored here; the returned record reports what actually exists.
        fs::create_directories(local(serverPath), ec);
        return record(serverPath);
    };

    if (name == "GetPathMap") {
        if (!options_.announcePathMap) return Reply::value("");
        std::string map;
        for (const std::string& line : folder_.pathMap()) {
            // Lines are joined with CRLF and no trailing break: "a=b" and "c=d" give "a=b\r\nc=d".
            if (!map.empty()) map.append("\r\n");
            map.append(line);
        }
        return Reply::value(map);
    }
    if (name == "GetServerDir") return Reply::value(folder_.serverRoot());
    if (name == "GetDelim") return Reply::value("\\");
    if (name == "ToURL") return Reply::value(folder_.toUrl(text("apath")));
    if (name == "ToPath") return Reply::value(folder_.toPath(text("aURL")));
    if (name == "GetFile") return record(text("apath"));
    if (name == "GetURL") return record(folder_.toPath(text("aURL")));
    // Parameter names differ in case between operations (amask, aMask, aPath), and a key in the
    // wrong case gets 400.
    if (name == "GetItems") {
        return listing(text("apath"), text("amask"), flag("doDirs"), flag("doFiles"),
                       flag("doRecurse"));
    }
    if (name == "GetFiles")
        return listing(text("apath"), text("amask"), false, true, flag("recurse"));
    if (name == "GetFolders") return listing(text("apath"), "*", true, false, flag("recurse"));
    if (name == "getFileDir")
        return listing(text("apath"), text("amask"), true, true, flag("recurse"));
    if (name == "getURLDir") {
        return listing(folder_.toPath(text("aURL")), text("amask"), true, true, flag("recurse"));
    }
    if (name == "GetAll") return listing(text("aPath"), "*", true, true, true);
    if (name == "GetNames") {
        return Reply::value(folder_.names(text("apath"), text("aMask"), flag("doDirs"),
                                          flag("doFiles"), flag("doRecurse")));
    }
    // The file is streamed raw by answer rather than wrapped in JSON.
    if (name == "DownloadFile") return Reply::fileAt(existingFile(text("apath")));
    if (name == "DownloadURL") return Reply::fileAt(existingFile(folder_.toPath(text("aURL"))));
    // The bytes become a JSON string, and invalid UTF-8 is replaced by dump.
    if (name == "DownloadFileText") return Reply::value(fileBytes(text("apath")));
    if (name == "DownloadURLText") return Reply::value(fileBytes(folder_.toPath(text("aURL"))));
    if (name == "UploadFileText") {
        // Missing parent folders are created, and an existing file is replaced.
        writeFile(local(text("apath")), text("acontent"));
        return Reply::value(true);
    }
    if (name == "UploadURLText") {
        writeFile(local(folder_.toPath(text("aURL"))), text("acontent"));
        return Reply::value(true);
    }
    if (name == "CreateTextFile") {
        writeFile(local(text("afile")), text("acontent"));
        return record(text("afile"));
    }
    if (name == "Uploadfile") {
        writeFile(local(text("afile")), in.body);
        return Reply::value(true);
    }
    if (name == "UploadURL") {
        writeFile(local(folder_.toPath(text("aURL"))), in.body);
        return Reply::value(true);
    }
    if (name == "UploadfileAUtoName") {
        // Handlers run on several threads, so the counter is taken under mutex_; the files are
        // named upload-1, upload-2, and so on, and stop() does not reset the count.
        int n = 0;
        {
            std::lock_guard lock(mutex_);
            n = ++uploads_;
        }
        std::string ext = text("aExt");
        // "txt" becomes ".txt"; an empty extension leaves the name without one.
        if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
        const std::string serverPath =
            folder_.serverPath("uploads\\upload-" + std::to_string(n) + ext);
        writeFile(local(serverPath), in.body);
        ordered_json result;
        result["$id"] = 1;
        result["@xdata.type"] = "XData.Default.KQzFilePath";
        result["FullFN"] = serverPath;
        result["URL"] = folder_.toUrl(serverPath);
        result["Error"] = "";
        return Reply::json(result);
    }
    if (name == "renameFile") return rename(text("apath"), text("aNewPath"));
    if (name == "renameURL") {
        return rename(folder_.toPath(text("aURL")), folder_.toPath(text("aNewURL")));
    }
    if (name == "DeleteFile") return remove(text("apath"));
    if (name == "DeleteURL") return remove(folder_.toPath(text("aURL")));
    if (name == "CreateDir") return create(text("apath"));
    if (name == "Createurl") return create(folder_.toPath(text("aURL")));
    if (name == "GetBoolean") return Reply::value(true);
    if (name == "GetInteger") return Reply::value(42);
    if (name == "GetDate") {
        return Reply::value(
            FakeFsFolder::timeText(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count()));
    }
    if (name == "MyIP") return Reply::value(in.remote_addr);
    // Reached only after the method check, so an unknown name gets 404 with POST but 405 with GET.
    throw BadRequest(404, "no operation " + name);
}

}  // namespace kq::fakes
