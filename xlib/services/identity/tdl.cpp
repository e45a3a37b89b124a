/*
 * Implements the downloader. get makes one HTTP GET through kq::http::execute using the settings
 * in hdown, and records any failure's text and kind through fail. tDL::dl calls get and then
 * writes the body to a file. Each get clears the error and failure kind first, so both describe
 * only the latest call. The process-wide instance sits in a mutex-guarded slot: startDownloader
 * fills it, stopDownloader empties it, and the free function dl() returns it.
 */
#include "xlib/services/identity/tdl.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/http/execute.h"
#include "platform/text/no_destructor.h"
#include "xlib/core/file_replace.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

tDL::tDL() = default;

// Callers answer kFailed right after this call.
void tDL::fail(kq::http::TransportFailure::Kind kind, std::string why) {
    lasterror_ = std::move(why);
    lastFailure_ = kind;
    zorvOf(*this).error("dl", lasterror_);
}

int tDL::get(const std::string& aurl, std::string& body) {
    using Kind = kq::http::TransportFailure::Kind;
    // Clearing here means a non-200 reply leaves lasterror empty and lastFailure unset.
    body.clear();
    lasterror_.clear();
    lastFailure_.reset();
    try {
        kq::http::Request request;
        request.method = "GET";
        request.url = aurl;
        request.timeouts = hdown.timeouts;
        request.cancel = hdown.cancel;
        request.tls = hdown.tls;
        request.maxBodyBytes = hdown.maxBodyBytes;

        kq::http::Result result = kq::http::execute(request);
        if (!result.ok()) {
            const kq::http::TransportFailure& failure = result.failure;
            // curl calls a refused size "Failure writing output to destination".
            if (failure.kind == Kind::TooLarge) {
                fail(failure.kind, aurl + " is larger than the " +
                                       std::to_string(hdown.maxBodyBytes) + " bytes allowed");
            } else {
                fail(failure.kind,
                     aurl + ": " + kq::http::kindName(failure.kind) + ": " + failure.message);
            }
            return kFailed;
        }
        kq::http::Response& response = *result.response;
        // A reply that is not 200, such as 404, is logged with its status and answered as that
        // status. The body stays empty and no failure is recorded.
        if (response.status != 200) {
            zorvOf(*this).error(aurl + " - " + response.reason, static_cast<int>(response.status));
            return static_cast<int>(response.status);
        }
        body = std::move(response.body);
        return 200;
    } catch (const std::exception& e) {
        fail(Kind::Other, aurl + ": " + e.what());
    } catch (...) {
        fail(Kind::Other, aurl + ": unknown failure");
    }
    return kFailed;
}

int tDL::dl(const std::string& aurl, const std::string& localfn) {
    std::string body;
    const int status = get(aurl, body);
    // Both kFailed and non-200 statuses pass through, and nothing is written.
    if (status != 200) return status;
    std::string localName = localfn;
    try {
        // "icons\\a.png" becomes "icons/a.png" before the path is taken apart.
        std::replace(localName.begin(), localName.end(), '\\', '/');
        if (!localName.empty()) {
            const std::filesystem::path target(localName);
            // Icon sets arrive into folders of their own that may not exist yet.
            if (target.has_parent_path() && target.has_filename())
                std::filesystem::create_directories(target.parent_path());
            std::string error;
            if (!kq::core::replaceFileContents(target, body, error))
                throw std::runtime_error(error);
            // lastfile_ changes only after a successful write. An empty local name answers 200 and
            // leaves it as it was.
            lastfile_ = localName;
        }
        return 200;
    } catch (const std::exception& e) {
        fail(kq::http::TransportFailure::Kind::Write, localName + ": " + e.what());
    } catch (...) {
        fail(kq::http::TransportFailure::Kind::Write, localName + ": unknown failure");
    }
    return kFailed;
}

namespace {

struct DownloaderSlot {
    std::mutex mutex;
    std::unique_ptr<tDL> downloader;
};

DownloaderSlot& downloaderSlot() {
    // NoDestructor never runs the slot's destructor, so the mutex is still usable during static
    // teardown.
    static kq::NoDestructor<DownloaderSlot> slot;
    return *slot;
}

}  // namespace

void kq::services::startDownloader() {
    DownloaderSlot& s = downloaderSlot();
    std::lock_guard lock(s.mutex);
    // A second start keeps the existing instance.
    if (!s.downloader) s.downloader = std::make_unique<tDL>();
}

void kq::services::stopDownloader() {
    DownloaderSlot& s = downloaderSlot();
    std::lock_guard lock(s.mutex);
    s.downloader.reset();
}

tDL& dl() {
    DownloaderSlot& s = downloaderSlot();
    std::lock_guard lock(s.mutex);
    // The same error is thrown after stopDownloader has emptied the slot.
    if (!s.downloader) throw std::logic_error("dl used before the start-up made it");
    return *s.downloader;
}
