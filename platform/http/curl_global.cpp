/*
 * Ties libcurl's process-wide set-up to one object's lifetime: a failed init throws, and
 * destruction undoes it.
 */
#include "platform/http/curl_global.h"

#include <curl/curl.h>

#include "platform/http/curl_error.h"

namespace kq::http {

CurlGlobal::CurlGlobal() {
    const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) throw CurlError(rc);
}

CurlGlobal::~CurlGlobal() {
    curl_global_cleanup();
}

}  // namespace kq::http
