#include "app/view/screens/share_vpn/hotspot_input.h"

#include <QString>
#include <algorithm>

namespace app {

std::optional<HotspotCredentials> checkHotspotInput(const std::string& name,
                                                    const std::string& password) {
  const std::string trimmedName =
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed().toStdString();
  if (trimmedName.empty() || trimmedName.size() > 32) return std::nullopt;
  if (password.size() < 8 || password.size() > 63) return std::nullopt;
  const bool printable = std::all_of(password.begin(), password.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
  if (!printable) return std::nullopt;
  return HotspotCredentials{trimmedName, password};
}

}  // namespace app
