#pragma once

#include <QString>
#include <optional>

namespace app {

// A host text from the configuration host, trimmed, when it is a host name or an IP address
// (IPv6 in brackets) with an optional port; none for anything else, so that a broken or
// hostile answer cannot steer the API base URL into a path, a user part or another scheme.
std::optional<QString> acceptApiHost(const QString& text);

}  // namespace app
