/*
 * Holds decisions for the settings screens that need no widget: when the DNS row appears, which
 * preset a stored string names and which languages are offered. The functions work from their
 * arguments or a constant table.
 */
#include "app/view/screens/settings/settings_rules.h"

#include <charconv>

namespace app {

bool isDnsRowShown(const LoginRp* dashboard, bool isWindowsOlderThan10,
                   const std::optional<VpnService>& selectedServer) {
  // A missing dashboard, data, user or flag counts as no child protection.
  const bool childProtection = dashboard && dashboard->data && dashboard->data->user &&
                               dashboard->data->user->isChildProtectionEnabled.value_or(false);
  if (childProtection) return false;
  if (isWindowsOlderThan10) return false;
  if (!selectedServer || selectedServer->protocolType != ProtocolType::v2ray_protocol) return false;
  return !selectedServer->isReadyToApply.value_or(false);
}

std::optional<std::size_t> dnsPresetIndex(std::string_view selectedDns, std::size_t count) {
  std::size_t index = 0;
  const char* end = selectedDns.data() + selectedDns.size();
  const auto [ptr, ec] = std::from_chars(selectedDns.data(), end, index);
  // Parsing stops at the first non-digit without an error, so the end must be reached too. With 4
  // presets "2" gives 2, while "2x", "-1" and "4" give none.
  if (selectedDns.empty() || ec != std::errc() || ptr != end || index >= count) return std::nullopt;
  return index;
}

std::string selectedDnsTitle(const std::vector<DnsPreset>& presets, std::string_view selectedDns) {
  const auto index = dnsPresetIndex(selectedDns, presets.size());
  return index ? presets[*index].title : std::string();
}

const std::array<LanguageName, 6>& languageNames() {
  // The table is static, so the returned reference stays valid after the call.
  static const std::array<LanguageName, 6> names = {{
      {"English", "en"},
      {"Español", "es"},
      {"العربية", "ar"},
      {"فارسی", "fa"},
      {"Türkçe", "tr"},
      {"中文", "zh"},
  }};
  return names;
}

}  // namespace app
