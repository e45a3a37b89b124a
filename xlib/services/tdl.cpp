/*
 * Downloads one URL with a GET and, when the answer is HTTP 200, writes the body over a local
 * file.
 */
#include "xlib/services/tdl.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/http/execute.h"
#include "xlib/services/file_write.h"
#include "zorv/client/tlogtest.h"

tDL::tDL() = default;

int tDL::dl(const std::string& aurl, const std::string& localfn) {
    tlogtest& log = zorvOf(*this);
    try {
        std::string localName = localfn;
        // Backslashes become forward slashes, so a name such as a\b.bin is written as a/b.bin.
        std::replace(localName.begin(), localName.end(), '\\', '/');

        kq::http::Request request;
        request.method = "GET";
        request.url = aurl;
        request.timeouts.connect = hdown.connectTimeout;
        request.timeouts.lowSpeedTime = hdown.stallTimeout;
        // A floor of one byte per second is paired with stallTimeout, so only a transfer that all
        // but stops counts as too slow.
        request.timeouts.lowSpeedBytesPerSecond = 1;
        request.tls = hdown.tls;
        request.maxBodyBytes = hdown.maxBodyBytes;

        kq::http::Result result = kq::http::execute(request);
        if (!result.ok()) {
            log.error("dl", aurl + ": " + result.failure.message);
            return kFailed;
        }
        const kq::http::Response& response = *result.response;
        if (response.status != 200) {
            log.error(aurl + " - " + response.reason, static_cast<int>(response.status));
            // Any status but 200, even another 2xx such as 204, is logged and returned as the
            // result itself.
            return static_cast<int>(response.status);
        }
        // An empty local name fetches without saving and leaves lastfile_ unchanged, yet still
        // answers 200.
        if (!localName.empty()) {
            xlib::writeFileReplacing(std::filesystem::path(localName), response.body);
            lastfile_ = localName;
        }
        return 200;
    } catch (const std::exception& e) {
        log.error("dl", e.what());
    } catch (...) {
        log.error("dl", "unknown failure");
    }
    return kFailed;
}
