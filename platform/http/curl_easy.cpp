/*
 * Owns one curl easy handle and frees it exactly once: a move leaves the source null, and the
 * destructor skips a null handle.
 */
#include "platform/http/curl_easy.h"

#include <utility>

namespace kq::http {

CurlEasy::CurlEasy() : handle_(curl_easy_init()) {
    if (handle_ == nullptr) throw CurlError(CURLE_FAILED_INIT);
}

CurlEasy::~CurlEasy() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

CurlEasy::CurlEasy(CurlEasy&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

CurlEasy& CurlEasy::operator=(CurlEasy&& other) noexcept {
    if (this != &other) {
        // Frees the handle being replaced; a self-move skips this and keeps the handle.
        if (handle_ != nullptr) curl_easy_cleanup(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

}  // namespace kq::http
