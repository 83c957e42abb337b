#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// Whether a directive with this name and this many words after it is one of the client
// directives a connection needs. openvpn.exe runs elevated, so none may name a file, program or
// library to it: keys and certificates come only as inline blocks, and "auth-user-pass" only
// without a file.
bool IsAllowedOpenVpnDirective(std::string_view name, std::size_t args);

}  // namespace host
