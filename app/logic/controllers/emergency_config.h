#pragma once

#include <QString>
#include <optional>
#include <string>

namespace app {

// The configuration text of the downloaded emergency value: trimmed, decoded from Base64, the
// bytes read as UTF-8. Nothing when either decoding fails.
std::optional<std::string> decodeForceConfig(const QString& forceConfig);

}  // namespace app
