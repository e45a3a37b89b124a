#include "xlib/services/identity/tdl.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "platform/http/execute.h"
#include "xlib/core/file_replace.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

tDL::tDL() = default;

int tDL::get(const std::string& aurl, std::string& body) {
    body.clear();
    tlogtest& log = zorvOf(*this);
    lasterror_.clear();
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
            lasterror_ = aurl + ": " + result.failure.message;
            log.error("dl", lasterror_);
            return kFailed;
        }
        kq::http::Response& response = *result.response;
        if (response.status != 200) {
            log.error(aurl + " - " + response.reason, static_cast<int>(response.status));
            return static_cast<int>(response.status);
        }
        body = std::move(response.body);
        return 200;
    } catch (const std::exception& e) {
        lasterror_ = e.what();
        log.error("dl", lasterror_);
    } catch (...) {
        lasterror_ = "unknown failure";
        log.error("dl", lasterror_);
    }
    return kFailed;
}

int tDL::dl(const std::string& aurl, const std::string& localfn) {
    std::string body;
    const int status = get(aurl, body);
    if (status != 200) return status;
    try {
        std::string localName = localfn;
        std::replace(localName.begin(), localName.end(), '\\', '/');
        if (!localName.empty()) {
            const std::filesystem::path target(localName);
            // Icon sets arrive into folders of their own that may not exist yet.
            if (target.has_parent_path() && target.has_filename())
                std::filesystem::create_directories(target.parent_path());
            std::string error;
            if (!kq::core::replaceFileContents(target, body, error))
                throw std::runtime_error(error);
            lastfile_ = localName;
        }
        return 200;
    } catch (const std::exception& e) {
        zorvOf(*this).error("dl", e.what());
    } catch (...) {
        zorvOf(*this).error("dl", "unknown failure");
    }
    return kFailed;
}
