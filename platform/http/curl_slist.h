#pragma once

#include <curl/curl.h>

#include <string>

namespace kq::http {

// Owns a curl string list (request header lines).
class CurlSlist {
public:
    CurlSlist() = default;
    ~CurlSlist();

    CurlSlist(CurlSlist&& other) noexcept;
    CurlSlist& operator=(CurlSlist&& other) noexcept;
    CurlSlist(const CurlSlist&) = delete;
    CurlSlist& operator=(const CurlSlist&) = delete;

    void append(const std::string& line);  // throws CurlError when out of memory
    curl_slist* get() const noexcept { return list_; }
    bool empty() const noexcept { return list_ == nullptr; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace kq::http
