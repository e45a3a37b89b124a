/*
 * Looks up header fields by name with ASCII case folding, scanning in order so the first match
 * wins.
 */
#include "platform/http/header_field.h"

#include "platform/text/ascii_text.h"

namespace kq::http {

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return kq::text::equalsNoCase(a, b);
}

std::string findHeader(const HeaderFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    // An absent field and an empty one both give an empty string.
    return {};
}

}  // namespace kq::http
