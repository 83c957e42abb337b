/*
 * Maps a protocol name to its tunnel type by exact comparison; several names share one type, as
 * "awg_protocol" and "wireguard_protocol" both give amneziawg_protocol and "cloak_protocol" gives
 * openvpn_protocol.
 */
#include "app/core/utils/protocol_selection.h"

namespace app {

ProtocolType selectedProtocolType(std::optional<std::string_view> text) {
  if (!text) return ProtocolType::unknown;
  const std::string_view t = *text;
  if (t == "v2ray_protocol") return ProtocolType::v2ray_protocol;
  if (t == "amneziawg_protocol" || t == "awg_protocol" || t == "wireguard_protocol") {
    return ProtocolType::amneziawg_protocol;
  }
  if (t == "openvpn_protocol" || t == "cloak_protocol") return ProtocolType::openvpn_protocol;
  return ProtocolType::unknown;
}

}  // namespace app
