#include "platform/http/url_credentials.h"

#include <algorithm>
#include <optional>

namespace kq::http {

namespace {

// The user part of `uri`'s authority: up to its last '@', as a user name or password may hold
// one of its own. Nothing when the authority has no '@'.
std::optional<std::string_view> userinfoOf(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(uri.find_first_of("/?#", start), uri.size());
    const auto at = uri.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    return uri.substr(start, at);
}

std::string_view maskedUserinfo(std::string_view userinfo) {
    return userinfo.find(':') != std::string_view::npos ? "***:***" : "***";
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

}  // namespace

std::string maskUriCredentials(std::string_view uri) {
    const auto userinfo = userinfoOf(uri);
    if (!userinfo) return std::string(uri);
    const auto start = static_cast<std::size_t>(userinfo->data() - uri.data());
    std::string masked(uri.substr(0, start));
    masked.append(maskedUserinfo(*userinfo));
    masked.append(uri.substr(start + userinfo->size()));
    return masked;
}

std::string maskCredentialsIn(std::string text, std::string_view uri) {
    const auto userinfo = userinfoOf(uri);
    if (!userinfo) return text;
    replaceAll(text, uri, maskUriCredentials(uri));
    // The user part alone, as an error may quote the authority; only before its '@', so the
    // user's name elsewhere in the text stays.
    if (!userinfo->empty())
        replaceAll(text, std::string(*userinfo) + '@',
                   std::string(maskedUserinfo(*userinfo)) + '@');
    return text;
}

}  // namespace kq::http
