#include "host/xray/core_document.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "host/ipv4_text.h"
#include "host/xray/bounded_json.h"
#include "host/xray/json_text_member.h"

namespace host {
namespace {

// The prefixes under which the core reads a named file from its asset folder.
constexpr std::array<std::string_view, 3> kAssetFilePrefixes = {"ext:", "ext-ip:", "ext-domain:"};

bool IsAssetFileText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  for (const std::string_view prefix : kAssetFilePrefixes) {
    if (text.size() < prefix.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < prefix.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == prefix[i];
    if (same) return true;
  }
  return false;
}

bool IsLoopbackText(const std::string& text) {
  if (text == "::1") return true;
  const auto address = ParseDottedIpv4(text);
  return address && (*address >> 24) == 127;
}

// An inbound the program expects: an object that listens on loopback, or on "0.0.0.0" for the
// LAN share. Without "listen" the core takes all addresses.
bool ListensWhereExpected(const XrayJson& inbound) {
  if (!inbound.is_object()) return false;
  const auto listen = JsonTextMember(inbound, "listen");
  return listen && (*listen == "0.0.0.0" || IsLoopbackText(*listen));
}

}  // namespace

bool NamesAssetFile(const XrayJson& value) {
  std::vector<const XrayJson*> pending{&value};
  while (!pending.empty()) {
    const XrayJson* next = pending.back();
    pending.pop_back();
    if (next->is_string()) {
      if (IsAssetFileText(next->get_ref<const std::string&>())) return true;
    } else if (next->is_object()) {
      for (auto it = next->begin(); it != next->end(); ++it) {
        if (IsAssetFileText(it.key())) return true;
        pending.push_back(&it.value());
      }
    } else if (next->is_array()) {
      for (const auto& item : *next) pending.push_back(&item);
    }
  }
  return false;
}

std::optional<XrayFailure> CoreDocumentRefusal(const XrayJson& config) {
  for (const char* key : {"routing", "dns"}) {
    const auto member = config.find(key);
    if (member != config.end() && NamesAssetFile(*member))
      return XrayFailure::kConfigNamesAssetFile;
  }
  const auto inbounds = config.find("inbounds");
  if (inbounds != config.end() && inbounds->is_array()) {
    for (const auto& inbound : *inbounds) {
      if (!ListensWhereExpected(inbound)) return XrayFailure::kInboundBeyondLoopback;
    }
  }
  return std::nullopt;
}

XrayJson AllowedCoreMembers(const XrayJson& config, bool with_inbounds) {
  XrayJson allowed = XrayJson::object();
  for (const char* key : {"inbounds", "outbounds", "routing", "dns", "burstObservatory"}) {
    if (!with_inbounds && std::string_view(key) == "inbounds") continue;
    const auto member = config.find(key);
    if (member != config.end()) allowed[key] = *member;
  }
  return allowed;
}

std::optional<std::string> PingCoreDocument(const std::string& text) {
  const XrayJson config = ParseBoundedJson(text);
  if (!config.is_object()) return std::nullopt;
  XrayJson allowed = AllowedCoreMembers(config, false);
  if (CoreDocumentRefusal(allowed)) return std::nullopt;
  return allowed.dump(-1, ' ', false, XrayJson::error_handler_t::replace);
}

}  // namespace host
