/*
 * Gives enum values their texts: name() returns the bare value name and toText() puts the type
 * name and a dot in front of it. The returned views point to string literals, so they stay valid
 * for the whole run. As the names are stored and sent, changing one breaks the match with data
 * already written.
 */
#include "app/core/constant/enums.h"

namespace app {

std::string_view name(ReqStatus value) {
  switch (value) {
    case ReqStatus::INITIAL:
      return "INITIAL";
    case ReqStatus::LOADING:
      return "LOADING";
    case ReqStatus::SUCCESS:
      return "SUCCESS";
    case ReqStatus::FAILED:
      return "FAILED";
  }
  // Reached only by a number cast to the enum that matches no value; toText then gives just
  // "ReqStatus.".
  return {};
}

std::string_view name(AppButtonType value) {
  // Everything but NORMAL takes the second name, so a new value would need its own branch here.
  return value == AppButtonType::NORMAL ? "NORMAL" : "FORGOT_PASSWORD";
}

std::string_view name(ProtocolType value) {
  switch (value) {
    case ProtocolType::v2ray_protocol:
      return "v2ray_protocol";
    case ProtocolType::amneziawg_protocol:
      return "amneziawg_protocol";
    case ProtocolType::openvpn_protocol:
      return "openvpn_protocol";
    case ProtocolType::unknown:
      return "unknown";
  }
  return {};
}

std::string_view name(InterfaceAdapterMode value) {
  return value == InterfaceAdapterMode::TUNNEL ? "TUNNEL" : "PROXY";
}

// The view is copied into a string first because a string literal and a string_view cannot be
// joined with +.
std::string toText(ReqStatus value) { return "ReqStatus." + std::string(name(value)); }
std::string toText(AppButtonType value) { return "AppButtonType." + std::string(name(value)); }
std::string toText(ProtocolType value) { return "ProtocolType." + std::string(name(value)); }
std::string toText(InterfaceAdapterMode value) {
  return "InterfaceAdapterMode." + std::string(name(value));
}

}  // namespace app
