#pragma once

#include <string>
#include <string_view>

namespace app {

// The add box's input reduced to a bare host: trimmed, lower case, without a scheme, path,
// query, fragment, a leading "www." or trailing dots. A port, user information or the brackets
// of an IPv6 address stay, so such inputs fail isAcceptableDomainInput.
std::string normalizeDomainInput(std::string_view input);

// A normalised input that may be stored: it holds a "." or a ":" and is a valid host name or IP
// address.
bool isAcceptableDomainInput(const std::string& text);

}  // namespace app
