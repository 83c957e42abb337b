#include "host/openvpn/config_directives.h"

#include <array>
#include <utility>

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

// The tag of an opening tag line ("<ca>" -> "ca"); nothing for any other line.
std::optional<std::string_view> OpeningTag(std::string_view line) {
  if (line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/')
    return line.substr(1, line.size() - 2);
  return std::nullopt;
}

}  // namespace

void ForEachOpenVpnDirectiveLine(std::string_view config,
                                 const std::function<bool(std::string_view line)>& visit) {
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
    if (const auto tag = OpeningTag(line)) {
      if (!visit(line)) return;
      // Connection blocks hold directives; every other block holds data.
      if (*tag != "connection") inline_block = std::string(*tag);
      continue;
    }
    if (line.front() == '<') continue;  // the end of a connection block
    if (!visit(line)) return;
  }
}

std::vector<std::string> OpenVpnDirectiveWords(std::string_view line, OpenVpnQuoting quoting) {
  const bool read_quoting = quoting == OpenVpnQuoting::kRead;
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote == 0 && IsBlank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (!read_quoting) {
      word += c;
    } else if (c == '\\' && quote != '\'' && i + 1 < line.size()) {
      word += line[++i];
    } else if ((c == '"' || c == '\'') && (quote == 0 || quote == c)) {
      quote = quote == 0 ? c : 0;
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::optional<std::string> RefusedOpenVpnDirective(std::string_view config) {
  std::optional<std::string> refused;
  ForEachOpenVpnDirectiveLine(config, [&](std::string_view line) {
    if (const auto tag = OpeningTag(line)) {
      if (IsRefused(*tag)) refused = std::string(*tag);
      return !refused;
    }
    // The name as OpenVPN reads it, without a leading "--".
    std::string name = OpenVpnDirectiveWords(line).front();
    if (name.rfind("--", 0) == 0) name.erase(0, 2);
    if (IsRefused(name)) refused = std::move(name);
    return !refused;
  });
  return refused;
}

}  // namespace host
