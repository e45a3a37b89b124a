/*
 * Builds the one-line text of a failed reply: only CR LF pairs fold into a comma, while a lone CR
 * or LF is copied unchanged.
 */
#include "platform/rest/rest_error.h"

namespace kq::rest {

std::string statusText(long status, std::string_view reason) {
    std::string text = std::to_string(status);
    text.append(":");
    for (std::size_t i = 0; i < reason.size(); ++i) {
        if (reason[i] == '\r' && i + 1 < reason.size() && reason[i + 1] == '\n') {
            text.push_back(',');
            ++i;
        } else {
            text.push_back(reason[i]);
        }
    }
    return text;
}

}  // namespace kq::rest
