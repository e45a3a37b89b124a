#include "platform/http/url_credentials.h"

#include <algorithm>

namespace kq::http {

std::string maskUriCredentials(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::string(uri);
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(uri.find_first_of("/?#", start), uri.size());
    const std::string_view authority = uri.substr(start, end - start);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(uri);
    const bool password = authority.substr(0, at).find(':') != std::string_view::npos;
    std::string masked(uri.substr(0, start));
    masked.append(password ? "***:***" : "***");
    masked.append(uri.substr(start + at));
    return masked;
}

std::string maskCredentialsIn(std::string text, std::string_view uri) {
    const std::string masked = maskUriCredentials(uri);
    if (uri.empty() || masked == uri) return text;
    for (auto at = text.find(uri); at != std::string::npos; at = text.find(uri, at)) {
        text.replace(at, uri.size(), masked);
        at += masked.size();
    }
    // The user part alone, as an error may quote the authority.
    const std::size_t start = uri.find("://") + 3;
    const std::string_view userinfo = uri.substr(start, uri.find('@', start) - start);
    for (auto at = text.find(userinfo); !userinfo.empty() && at != std::string::npos;
         at = text.find(userinfo, at)) {
        text.replace(at, userinfo.size(), "***");
        at += 3;
    }
    return text;
}

}  // namespace kq::http
