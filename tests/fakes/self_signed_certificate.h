#pragma once

#include <string>

namespace kq::fakes {

// A throw-away self-signed certificate for 127.0.0.1 (and only that address, so a request
// to "localhost" fails the host check). Made with the openssl command in a private temporary
// folder that the destructor removes.
class SelfSignedCertificate {
public:
    SelfSignedCertificate();  // throws std::runtime_error when openssl fails
    ~SelfSignedCertificate();

    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    const std::string& certFile() const { return certFile_; }
    const std::string& keyFile() const { return keyFile_; }

private:
    std::string folder_;
    std::string certFile_;
    std::string keyFile_;
};

}  // namespace kq::fakes
