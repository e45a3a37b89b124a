#pragma once

#include <curl/curl.h>

#include "platform/http/curl_error.h"

namespace kq::http {

// Owns one curl easy handle. Options are passed through unchanged; a failing setopt throws
// CurlError because it means a programming error or no memory, not a failed request.
class CurlEasy {
public:
    CurlEasy();  // throws CurlError when no handle can be made
    ~CurlEasy();

    CurlEasy(CurlEasy&& other) noexcept;
    CurlEasy& operator=(CurlEasy&& other) noexcept;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* handle() const noexcept { return handle_; }

    // Pass longs as long (1L), sizes as curl_off_t: the option list is a C vararg.
    template <typename T>
    void setopt(CURLoption option, T value) {
        const CURLcode rc = curl_easy_setopt(handle_, option, value);
        if (rc != CURLE_OK) throw CurlError(rc);
    }

    template <typename T>
    T info(CURLINFO what) const {
        T value{};
        const CURLcode rc = curl_easy_getinfo(handle_, what, &value);
        if (rc != CURLE_OK) throw CurlError(rc);
        return value;
    }

    // Runs the transfer; the result is the transfer's outcome, not an exception.
    CURLcode perform() noexcept { return curl_easy_perform(handle_); }

private:
    CURL* handle_ = nullptr;
};

}  // namespace kq::http
