#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Calls `visit` with the lines of an OpenVPN configuration that OpenVPN reads as directives, in
// order and with their blanks trimmed, until it returns false. Comments, closing tags and the
// lines inside inline data blocks (<ca>...</ca>) are skipped; an opening tag is visited as it
// stands ("<ca>"). A connection block holds directives, so its lines are visited.
void ForEachOpenVpnDirectiveLine(std::string_view config,
                                 const std::function<bool(std::string_view line)>& visit);

// How a directive line's words are read: as OpenVPN reads them (quotation marks group, a
// backslash takes the next character literally), or with quotation marks and backslashes kept
// as plain characters, for values that must stand unquoted and are refused when they hold any.
enum class OpenVpnQuoting { kRead, kKept };

// The words of a directive line; blanks separate them.
std::vector<std::string> OpenVpnDirectiveWords(std::string_view line,
                                               OpenVpnQuoting quoting = OpenVpnQuoting::kRead);

// The first directive of an OpenVPN configuration that is not one of the client directives a
// connection needs, as its name reads ("config", "status", "providers", ...); nothing when there
// is none. The elevated program runs openvpn.exe, so no directive may name a file, program or
// library: keys and certificates come only as inline blocks (<ca>...</ca>), whose lines are
// data; an inline block of any other name is refused, and "auth-user-pass" only without a file.
std::optional<std::string> RefusedOpenVpnDirective(std::string_view config);

}  // namespace host
