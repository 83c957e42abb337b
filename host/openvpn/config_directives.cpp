#include "host/openvpn/config_directives.h"

#include <array>

namespace host {
namespace {

constexpr std::array<std::string_view, 17> kRefused = {"up",
                                                       "down",
                                                       "route-up",
                                                       "route-pre-down",
                                                       "ipchange",
                                                       "tls-verify",
                                                       "auth-user-pass-verify",
                                                       "client-connect",
                                                       "client-disconnect",
                                                       "learn-address",
                                                       "plugin",
                                                       "script-security",
                                                       "status",
                                                       "writepid",
                                                       "log",
                                                       "log-append",
                                                       "management"};

bool IsRefused(std::string_view name) {
  for (const auto refused : kRefused) {
    if (name == refused) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The first token as OpenVPN reads it: quotation marks group, a backslash takes the next
// character literally, and a leading "--" is dropped.
std::string FirstToken(std::string_view line) {
  std::string token;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote == 0 && IsBlank(c)) break;
    if (c == '\\' && quote != '\'' && i + 1 < line.size()) {
      token += line[++i];
    } else if ((c == '"' || c == '\'') && (quote == 0 || quote == c)) {
      quote = quote == 0 ? c : 0;
    } else {
      token += c;
    }
  }
  if (token.rfind("--", 0) == 0) token.erase(0, 2);
  return token;
}

}  // namespace

std::optional<std::string> RefusedOpenVpnDirective(std::string_view config) {
  std::string inline_block;  // the open inline data block, empty when none
  std::size_t start = 0;
  while (start <= config.size()) {
    std::size_t end = config.find('\n', start);
    if (end == std::string_view::npos) end = config.size();
    std::string_view line = config.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);

    if (!inline_block.empty()) {
      if (line == "</" + inline_block + ">") inline_block.clear();
      continue;
    }
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/') {
      const std::string tag(line.substr(1, line.size() - 2));
      if (IsRefused(tag)) return tag;
      // Connection blocks hold directives; every other block holds data.
      if (tag != "connection") inline_block = tag;
      continue;
    }
    if (line.front() == '<') continue;  // the end of a connection block
    const std::string name = FirstToken(line);
    if (IsRefused(name)) return name;
  }
  return std::nullopt;
}

}  // namespace host
