#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/models/login_rp.h"
#include "app/data/models/vpn_service.h"
#include "app/logic/tunnel_bridge/dns_presets.h"

namespace app {

// The DNS row is shown only without child protection, on Windows 10 or later, with an Xray
// server selected that does not bring its own settings ("is_ready_to_apply").
bool isDnsRowShown(const LoginRp* dashboard, bool isWindowsOlderThan10,
                   const std::optional<VpnService>& selectedServer);

// The index that `selectedDns` names, none when it is not a decimal index into `count` presets.
std::optional<std::size_t> dnsPresetIndex(std::string_view selectedDns, std::size_t count);

// The title of the chosen preset; "" for a stored value that names none.
std::string selectedDnsTitle(const std::vector<DnsPreset>& presets, std::string_view selectedDns);

// One row of the language sheet: its fixed label, the same in every language, and its code.
struct LanguageName {
  std::string_view label;
  std::string_view code;
};

// The six languages in the sheet's order.
const std::array<LanguageName, 6>& languageNames();

}  // namespace app
