#include "xlib/services/update/service_uri.h"

#include <cctype>

#include "platform/text/ascii_text.h"

namespace kq::services {

namespace {

// A dotted IPv4 address: four decimal parts of 0 to 255.
bool isDottedQuad(std::string_view text, int& first) {
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < text.size() && digits < 4 &&
               std::isdigit(static_cast<unsigned char>(text[digits]))) {
            value = value * 10 + (text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        if (parts == 0) first = value;
        text.remove_prefix(digits);
        ++parts;
        if (parts < 4) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

}  // namespace

std::string uriHost(std::string_view uri) {
    const std::string lower = kq::text::lowerAscii(uri);
    std::size_t start = 0;
    if (kq::text::startsWithNoCase(lower, "https://")) {
        start = 8;
    } else if (kq::text::startsWithNoCase(lower, "http://")) {
        start = 7;
    } else {
        return {};
    }
    std::string_view authority(lower);
    authority = authority.substr(start);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        // An opening bracket with no closing one gives no host; "[::1]:80" keeps "[::1]" with its
        // brackets.
        const auto close = authority.find(']');
        return close == std::string_view::npos ? std::string()
                                               : std::string(authority.substr(0, close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

bool isLoopbackHost(std::string_view host) {
    const std::string lower = kq::text::lowerAscii(host);
    if (lower == "localhost" || lower == "[::1]") return true;
    int first = -1;
    // Only a full four-part address whose first part is 127 counts; "127.1" does not.
    return isDottedQuad(lower, first) && first == 127;
}

std::string updateServiceProblem(std::string_view uri) {
    const std::string host = uriHost(uri);
    if (host.empty()) return "it is not an http:// or https:// URI with a host";
    if (kq::text::startsWithNoCase(uri, "https://") || isLoopbackHost(host)) return {};
    return "plain http:// is accepted only for a service on this machine (localhost, 127.x.x.x, "
           "[::1]); a service elsewhere must be https://";
}

}  // namespace kq::services
