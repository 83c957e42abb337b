#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Nothing when a directive with this name and these words after it is one of the client
// directives a connection needs; else what to name in the refusal (the name, or the whole
// directive when only its words are refused). openvpn.exe runs elevated, so none may name a file,
// program or library to it (keys and certificates come only as inline blocks, and "auth-user-pass"
// only without a file), nor make it listen: no local port or address, and a protocol only in its
// client form. The engine adds "nobind" itself.
std::optional<std::string> RefusedOpenVpnDirective(std::string_view name,
                                                   const std::vector<std::string>& args);

}  // namespace host
