#pragma once

#include <string>
#include <string_view>

#include "platform/http/url_credentials.h"

// Which update services the program trusts with the code it installs.
namespace kq::services {

// The host part of an http:// or https:// URI (user part and port removed, brackets of an IPv6
// address kept); empty when the text is not such a URI or names no host.
std::string uriHost(std::string_view uri);

// "localhost", an IPv4 address 127.x.x.x, or "[::1]": a host on this machine whatever the
// network says.
bool isLoopbackHost(std::string_view host);

// Empty when the program may fetch builds from `uri`: an https:// URI with a host (its
// certificate is checked by the HTTP client, always), or an http:// one whose host is a loopback
// address. Otherwise why not.
std::string updateServiceProblem(std::string_view uri);

using kq::http::maskCredentialsIn;
using kq::http::maskUriCredentials;

}  // namespace kq::services
