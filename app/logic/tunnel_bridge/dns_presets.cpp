/*
 * Holds the built-in DNS presets and picks the two addresses a connect uses. The stored choice is
 * a text that presetIndex turns into an index and presetDns into servers. getDns lists the same
 * presets with translated titles, in index order. Without a usable choice the address depends on
 * child protection.
 */
#include "app/logic/tunnel_bridge/dns_presets.h"

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/process_values.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/tunnel_bridge/v2ray_templates.h"

namespace app {

namespace {

DnsServer address(std::string text) { return DnsServer{std::move(text), std::nullopt}; }

Dns preset(std::vector<DnsServer> servers, std::optional<std::string> queryStrategy = {}) {
  return Dns{builtInDnsHosts(), std::move(servers), std::move(queryStrategy)};
}

// The stored index when it is a whole decimal number naming a preset.
std::optional<std::size_t> presetIndex(const std::string& text, std::size_t count) {
  // At most three digits keeps the index at 999 or below, so the sum cannot overflow.
  if (text.empty() || text.size() > 3) return std::nullopt;
  std::size_t index = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  // "3" gives preset 3, while "12" is read as 12 and refused, as there are five presets.
  if (index >= count) return std::nullopt;
  return index;
}

// A new preset needs this count raised, a case in presetDns and a title in getDns; a title left
// out would be a null pointer there.
constexpr std::size_t kPresetCount = 5;

// The servers of each preset, in the order of getDns; the first is none.
std::optional<Dns> presetDns(std::size_t index) {
  switch (index) {
    case 1:
      return preset({address("1.1.1.2"), address("1.0.0.2")});
    case 2:
      return preset({DnsServer{"1.1.1.3", true, DnsServerType::ITEM}, address("1.0.0.3")}, "UseIP");
    case 3:
      return preset({address("178.22.122.100")});
    case 4:
      return preset({address("94.140.14.14"), address("94.140.15.15")});
    default:
      return std::nullopt;
  }
}

std::optional<Dns> selectedPreset(Context& ctx) {
  const auto index = presetIndex(ctx.get<ProcessValues>().selectedDns(), kPresetCount);
  if (!index) return std::nullopt;
  return presetDns(*index);
}

}  // namespace

Json DnsServer::toJson() const {
  if (dnsServerType == DnsServerType::ADDRESS) return address;
  Json out = Json::object();
  out["address"] = address;
  if (skipFallback) out["skipFallback"] = *skipFallback;
  return out;
}

Json Dns::toJson() const {
  Json out = Json::object();
  out["hosts"] = hosts;
  out["servers"] = json::listToJson(servers, [](const DnsServer& s) { return s.toJson(); });
  if (queryStrategy) out["queryStrategy"] = *queryStrategy;
  return out;
}

std::vector<DnsPreset> getDns(Context& ctx) {
  const auto& translate = ctx.get<UtilServices>().translate;
  const char* titles[kPresetCount] = {"none", "blockMalware", "blockAdultContent", "developerDns",
                                      "blockAds"};
  std::vector<DnsPreset> presets;
  // The position in the list is the index that presetIndex accepts, so the order of titles must
  // match the cases of presetDns.
  for (std::size_t i = 0; i < kPresetCount; ++i)
    presets.push_back({translate(titles[i]), presetDns(i)});
  return presets;
}

std::string getSelectedDnsAddress(Context& ctx) {
  const auto dns = selectedPreset(ctx);
  if (dns && !dns->servers.empty()) return dns->servers.front().address;
  // Reached only without a usable preset: a chosen one wins over child protection.
  return ctx.get<ConnectionValues>().childProtectionEnabled ? "1.1.1.3" : "8.8.8.8";
}

std::string getSelectedDnsAddress2(Context& ctx) {
  const auto dns = selectedPreset(ctx);
  if (dns && dns->servers.size() >= 2) return dns->servers[1].address;
  return getSelectedDnsAddress(ctx);
}

}  // namespace app
