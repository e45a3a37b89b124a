#pragma once

#include <string>
#include <string_view>

namespace kq::http {

// `uri` with the user and password of its authority shown as "***" ("https://***:***@host/api");
// unchanged when it has none. For every place a service URI is shown or logged.
std::string maskUriCredentials(std::string_view uri);
// `text` with every occurrence of `uri` (when it carries a user or password), and of its user
// part followed by '@' (as an error quotes the authority), masked as above.
std::string maskCredentialsIn(std::string text, std::string_view uri);

}  // namespace kq::http
