#pragma once

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace kq::http {

// A libcurl call that should not fail did (out of memory, unknown option, bad global init).
class CurlError : public std::runtime_error {
public:
    explicit CurlError(CURLcode code) : std::runtime_error(curl_easy_strerror(code)), code_(code) {}
    CurlError(CURLcode code, const std::string& what) : std::runtime_error(what), code_(code) {}

    CURLcode code() const noexcept { return code_; }

private:
    CURLcode code_;
};

}  // namespace kq::http
