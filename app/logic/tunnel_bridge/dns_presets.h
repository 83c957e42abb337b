#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"

namespace app {

class Context;

// How a DNS server is written in Xray's "dns" object.
enum class DnsServerType { ADDRESS, ITEM };

struct DnsServer {
  std::string address;
  std::optional<bool> skipFallback;
  DnsServerType dnsServerType = DnsServerType::ADDRESS;

  // ADDRESS: the bare address; ITEM: {"address", "skipFallback" only when set}.
  Json toJson() const;
};

// One DNS preset as an Xray "dns" object.
struct Dns {
  Json hosts = Json::object();  // text to text
  std::vector<DnsServer> servers;
  std::optional<std::string> queryStrategy;

  // {"hosts", "servers", "queryStrategy" only when set}.
  Json toJson() const;
};

// One entry of the preset list: the translated title and the preset, none for "none".
struct DnsPreset {
  std::string title;
  std::optional<Dns> dns;
};

// The five presets in the order of their stored index: none, blockMalware, blockAdultContent,
// developerDns, blockAds. Built anew on every call, titles in the current language.
std::vector<DnsPreset> getDns(Context& ctx);

// The first server of the chosen preset (the stored index `selectedDns`). "none" and an index
// that is not a whole number from 0 to 4 give the fallback: "1.1.1.3" while child protection is
// on, else "8.8.8.8".
std::string getSelectedDnsAddress(Context& ctx);

// The second server of the chosen preset, else getSelectedDnsAddress.
std::string getSelectedDnsAddress2(Context& ctx);

}  // namespace app
