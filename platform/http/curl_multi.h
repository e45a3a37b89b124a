#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>

#include "platform/http/curl_easy.h"

namespace kq::http {

// Owns one curl multi handle. Used to run a single easy transfer while waking at a chosen
// rate, which curl_easy_perform does not offer (it sleeps up to a second when nothing arrives).
class CurlMulti {
public:
    CurlMulti();  // throws CurlError when no handle can be made
    ~CurlMulti();

    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    CURLM* handle() const noexcept { return handle_; }

    // Runs `easy` to its end and answers its outcome, as curl_easy_perform would. Between
    // socket events it wakes at least every `wakeStep`, so the easy's progress callback runs
    // that often, and asks `stop` (when set) after each wait in which no socket moved: true ends
    // the transfer at once as CURLE_ABORTED_BY_CALLBACK, even while its name is still being
    // resolved, where libcurl runs no progress callback. `onSocketEvent` (when set) runs after a
    // wait that a socket ended: bytes came or could go, even those of a header line that no
    // callback sees until it is whole. Throws CurlError when the multi handle itself fails (no
    // memory).
    //
    // The easy handle should carry CURLOPT_QUICK_EXIT: libcurl otherwise joins the thread of a
    // name look-up in flight when the transfer ends early (a time-out, a stop), however long the
    // name server takes.
    CURLcode perform(CurlEasy& easy, std::chrono::milliseconds wakeStep,
                     const std::function<bool()>& stop = {},
                     const std::function<void()>& onSocketEvent = {});

private:
    CURLM* handle_ = nullptr;
};

}  // namespace kq::http
