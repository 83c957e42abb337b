#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"

namespace app {

class Context;

// The object that "amneziaConnect" carries to the Windows program, one of three kinds.
struct ConnectEnvelope {
  std::string protocol;  // "XRAY", "AWG" or "OPENVPN"
  std::string description;
  std::string hostName;
  std::string dns1;
  std::string dns2;
  std::optional<std::string> mtu;  // Xray only: "1500"
  int appSplitTunnelType = 0;
  std::vector<std::string> splitTunnelApps;
  std::string killSwitch;
  bool needSendTraffic = false;
  std::optional<bool> shareVpn;  // Xray only
  // "xray_config_data", "awg_config_data" or "openvpn_config_data", and its object.
  std::string configKey;
  Json configData = Json::object();
  std::optional<Json> cloakConfigData;  // OpenVPN behind Cloak only

  // The members in their fixed order; the Xray-only and Cloak members only when set.
  Json toJson() const;
};

// An envelope with the members every protocol shares filled from the settings (split tunnel,
// kill switch, the traffic flag), and the given ones.
ConnectEnvelope makeConnectEnvelope(Context& ctx, std::string protocol, std::string description,
                                    std::string hostName, std::string dns1, std::string dns2);

}  // namespace app
