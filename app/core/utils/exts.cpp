#include "app/core/utils/exts.h"

namespace app {

ProtocolType selectedProtocolType(const std::optional<std::string>& text) {
  if (!text) return ProtocolType::unknown;
  const std::string& t = *text;
  if (t == "v2ray_protocol") return ProtocolType::v2ray_protocol;
  if (t == "amneziawg_protocol" || t == "awg_protocol" || t == "wireguard_protocol") {
    return ProtocolType::amneziawg_protocol;
  }
  if (t == "openvpn_protocol" || t == "cloak_protocol") return ProtocolType::openvpn_protocol;
  return ProtocolType::unknown;
}

}  // namespace app
