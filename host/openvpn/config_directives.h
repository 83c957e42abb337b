#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The first directive of an OpenVPN configuration that would run a program or plugin, or
// write a file, as the elevated program (up, down, plugin, log, management, ...); nothing
// when there is none. Lines inside inline data blocks (<ca>...</ca>) are data, not directives,
// but an inline block named after a refused directive is refused.
std::optional<std::string> RefusedOpenVpnDirective(std::string_view config);

}  // namespace host
