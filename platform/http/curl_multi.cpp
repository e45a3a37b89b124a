/*
 * Runs one easy transfer through a curl multi handle so the caller regains control at least once
 * per wake step. perform attaches the easy handle through a scoped guard and alternates
 * curl_multi_perform with a bounded poll until nothing runs. It then takes the transfer's code
 * from the multi's message queue.
 */
#include "platform/http/curl_multi.h"

namespace kq::http {

namespace {

// Multi codes have no easy equivalent, so CURLE_OUT_OF_MEMORY carries the multi's own message.
void check(CURLMcode rc) {
    if (rc != CURLM_OK) throw CurlError(CURLE_OUT_OF_MEMORY, curl_multi_strerror(rc));
}

// Takes the easy handle out of the multi again however perform ends.
class Attached {
public:
    Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        check(curl_multi_add_handle(multi_, easy_));
    }
    // Runs however perform leaves, including the early return on a stop and a thrown CurlError.
    ~Attached() { curl_multi_remove_handle(multi_, easy_); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

}  // namespace

CurlMulti::CurlMulti() : handle_(curl_multi_init()) {
    if (handle_ == nullptr) throw CurlError(CURLE_FAILED_INIT);
}

CurlMulti::~CurlMulti() {
    if (handle_ != nullptr) curl_multi_cleanup(handle_);
}

CURLcode CurlMulti::perform(CurlEasy& easy, std::chrono::milliseconds wakeStep,
                            const std::function<bool()>& stop,
                            const std::function<void()>& onSocketEvent) {
    const Attached attached(handle_, easy.handle());
    int running = 1;
    for (;;) {
        check(curl_multi_perform(handle_, &running));
        if (running == 0) break;
        int events = 0;
        check(curl_multi_poll(handle_, nullptr, 0, static_cast<int>(wakeStep.count()), &events));
        if (events > 0) {
            if (onSocketEvent) onSocketEvent();
            continue;  // bytes move: the progress callback looks at the stop itself
        }
        if (stop && stop()) return CURLE_ABORTED_BY_CALLBACK;
    }
    int queued = 0;
    // Skips queued messages until the DONE entry for this easy handle appears.
    while (CURLMsg* msg = curl_multi_info_read(handle_, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy.handle()) return msg->data.result;
    }
    return CURLE_FAILED_INIT;  // ended without a result: not expected from libcurl
}

}  // namespace kq::http
