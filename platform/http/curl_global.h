#pragma once

namespace kq::http {

// Process-wide libcurl set-up. main creates one before any request and destroys it after
// every thread that makes requests has ended; libcurl counts nested instances.
class CurlGlobal {
public:
    CurlGlobal();  // throws CurlError
    ~CurlGlobal();

    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace kq::http
