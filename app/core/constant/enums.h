#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/constant/interface_adapter_mode.h"

namespace app {

// State of a backend request and of the tunnel (SUCCESS = connected).
enum class ReqStatus { INITIAL, LOADING, SUCCESS, FAILED };

// Style variant of the common button.
enum class AppButtonType { NORMAL, FORGOT_PASSWORD };

// Tunnel technology of a server; stored by its name.
enum class ProtocolType { v2ray_protocol, amneziawg_protocol, openvpn_protocol, unknown };

// The build flavours (Flavor) live with the API environment, which they configure.

// Value names, as stored and sent.
std::string_view name(ReqStatus value);
std::string_view name(AppButtonType value);
std::string_view name(ProtocolType value);
std::string_view name(InterfaceAdapterMode value);

// "ReqStatus.SUCCESS" and the like.
std::string toText(ReqStatus value);
std::string toText(AppButtonType value);
std::string toText(ProtocolType value);
std::string toText(InterfaceAdapterMode value);

}  // namespace app
