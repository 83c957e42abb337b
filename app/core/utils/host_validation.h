#pragma once

#include <optional>
#include <string>

namespace app {

// A host name of dot-separated labels (1 to 253 characters in all, labels of 1 to 63 letters,
// digits and inner hyphens, one trailing dot allowed) or an IPv4 or IPv6 address.
bool isValidHostNameOrIP(const std::optional<std::string>& text);

}  // namespace app
