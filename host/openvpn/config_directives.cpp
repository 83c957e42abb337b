/*
 * Reads the text of an OpenVPN configuration line by line and checks its directives against fixed
 * lists of names. ForEachOpenVpnDirectiveLine finds the lines that count and hands them to a
 * visitor, and OpenVpnDirectiveWords splits such a line into words. RefusedOpenVpnDirective joins
 * the two: it looks up opening tags among the allowed blocks and the first word of other lines
 * among the allowed directives, and stops at the first name it doesn't find. A name missing from
 * the lists is therefore refused, not let through.
 */
#include "host/openvpn/config_directives.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {
namespace {

// The client directives a connection needs, none of which names a file, a program or a
// library to the elevated openvpn.exe. Sorted, for the search.
constexpr std::array<std::string_view, 81> kAllowed = {"allow-compression",
                                                       "auth",
                                                       "auth-nocache",
                                                       "auth-retry",
                                                       "auth-user-pass",
                                                       "block-outside-dns",
                                                       "cipher",
                                                       "client",
                                                       "comp-lzo",
                                                       "compress",
                                                       "connect-retry",
                                                       "connect-retry-max",
                                                       "connect-timeout",
                                                       "data-ciphers",
                                                       "data-ciphers-fallback",
                                                       "dev",
                                                       "dev-type",
                                                       "dhcp-option",
                                                       "explicit-exit-notify",
                                                       "float",
                                                       "fragment",
                                                       "hand-window",
                                                       "ifconfig",
                                                       "ifconfig-ipv6",
                                                       "inactive",
                                                       "ip-win32",
                                                       "keepalive",
                                                       "key-direction",
                                                       "link-mtu",
                                                       "lport",
                                                       "mssfix",
                                                       "mtu-disc",
                                                       "mute",
                                                       "mute-replay-warnings",
                                                       "ncp-ciphers",
                                                       "nobind",
                                                       "persist-key",
                                                       "persist-remote-ip",
                                                       "persist-tun",
                                                       "ping",
                                                       "ping-exit",
                                                       "ping-restart",
                                                       "ping-timer-rem",
                                                       "port",
                                                       "proto",
                                                       "pull",
                                                       "pull-filter",
                                                       "rcvbuf",
                                                       "redirect-gateway",
                                                       "redirect-private",
                                                       "register-dns",
                                                       "remote",
                                                       "remote-cert-eku",
                                                       "remote-cert-ku",
                                                       "remote-cert-tls",
                                                       "remote-random",
                                                       "remote-random-hostname",
                                                       "reneg-bytes",
                                                       "reneg-pkts",
                                                       "reneg-sec",
                                                       "replay-window",
                                                       "resolv-retry",
                                                       "route",
                                                       "route-delay",
                                                       "route-gateway",
                                                       "route-ipv6",
                                                       "route-metric",
                                                       "route-nopull",
                                                       "rport",
                                                       "server-poll-timeout",
                                                       "sndbuf",
                                                       "tls-cipher",
                                                       "tls-ciphersuites",
                                                       "tls-client",
                                                       "tls-timeout",
                                                       "tls-version-max",
                                                       "tls-version-min",
                                                       "topology",
                                                       "tun-mtu",
                                                       "verb",
                                                       "verify-x509-name"};

// Directives allowed only without words after them: with one, they read a local file.
constexpr std::array<std::string_view, 1> kAllowedBare = {"auth-user-pass"};

// The inline blocks allowed: keys, certificates and connection blocks. Each of these
// directives names a file when written as a line, so as a line it is refused.
constexpr std::array<std::string_view, 9> kAllowedBlocks = {
    "auth-user-pass", "ca",        "cert",        "connection", "extra-certs", "key",
    "tls-auth",       "tls-crypt", "tls-crypt-v2"};

// Compares with one name after another, so the result doesn't depend on the order of the list. The
// sizes of the arrays must match their entries: a size too large would leave empty names at the
// end, and an empty directive name would then be found.
template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The line break is missing here because lines are already split at '\n'; '\r' is included, so
// files with CRLF line ends read the same.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The tag of an opening tag line ("<ca>" -> "ca"); nothing for any other line.
std::optional<std::string_view> OpeningTag(std::string_view line) {
  // The size check comes first, so "<>" is no tag and `line[1]` exists. Blanks inside the brackets
  // stay part of the tag: "< ca >" gives " ca ", which is in no list.
  if (line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/')
    return line.substr(1, line.size() - 2);
  return std::nullopt;
}

}  // namespace

// Keeps one piece of state between lines, the name of the open data block. Connection blocks never
// set it, so their lines reach `visit` just like top-level ones, and a visitor can tell the two
// apart only by the "<connection>" line it saw before.
void ForEachOpenVpnDirectiveLine(std::string_view config,
                                 const std::function<bool(std::string_view line)>& visit) {
  std::string inline_block;  // the open inline data block, empty when none
  std::size_t start = 0;
  while (start <= config.size()) {
    std::size_t end = config.find('\n', start);
    // A last line without a line break ends at the end of the text. `start` then becomes size + 1,
    // which ends the loop; while the loop runs, `start` is at most the size, as substr requires.
    if (end == std::string_view::npos) end = config.size();
    std::string_view line = config.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);

    if (!inline_block.empty()) {
      // Only the closing tag of the same name ends the block. Inside <ca>, both "</key>" and
      // "remote a" are data, and a block that is never closed runs to the end of the text.
      if (line == "</" + inline_block + ">") inline_block.clear();
      continue;
    }
    // Only a whole line counts as a comment here. A '#' or ';' further along stays in the line and
    // reaches the visitor.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (const auto tag = OpeningTag(line)) {
      // Visited before the block is opened, so a visitor that refuses the tag stops the walk
      // before its data.
      if (!visit(line)) return;
      // Connection blocks hold directives; every other block holds data.
      if (*tag != "connection") inline_block = std::string(*tag);
      continue;
    }
    if (line.front() == '<') continue;  // the end of a connection block
    if (!visit(line)) return;
  }
}

// Splits in one pass, with `quote` holding the open quotation mark or 0. The line `remote "a b" 1`
// gives remote, a b and 1 with kRead, but remote, "a, b" and 1 with kKept, where `quote` stays 0
// and each blank separates.
std::vector<std::string> OpenVpnDirectiveWords(std::string_view line, OpenVpnQuoting quoting) {
  const bool read_quoting = quoting == OpenVpnQuoting::kRead;
  std::vector<std::string> words;
  std::string word;
  // Kept apart from `word` being empty, because a quoted empty string ("") is a word too when
  // quoting is read.
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote == 0 && IsBlank(c)) {
      if (in_word) words.push_back(std::move(word));
      // The moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (!read_quoting) {
      word += c;
    } else if (c == '\\' && quote != '\'' && i + 1 < line.size()) {
      // Takes the next character as it is, even a blank or a quotation mark. Inside single quotes,
      // or as the last character of the line, a backslash is an ordinary character and is kept.
      word += line[++i];
    } else if ((c == '"' || c == '\'') && (quote == 0 || quote == c)) {
      // Opens or closes a quotation without ending the word, so `sta"tus"` is the one word status.
      // The other kind of mark inside an open quotation is plain text: "it's" gives it's.
      quote = quote == 0 ? c : 0;
    } else {
      word += c;
    }
  }
  // Also returns a word whose quotation mark was never closed, with what was collected so far.
  if (in_word) words.push_back(std::move(word));
  return words;
}

// The lambda sets `refused` and returns false in the same step, so the first refusal ends the walk
// and no later line can replace it. The name may be an empty string, as for a line that starts
// with "", so callers must test whether there is a value and not whether it is empty.
std::optional<std::string> RefusedOpenVpnDirective(std::string_view config) {
  std::optional<std::string> refused;
  ForEachOpenVpnDirectiveLine(config, [&](std::string_view line) {
    if (const auto tag = OpeningTag(line)) {
      if (!Holds(kAllowedBlocks, *tag)) refused = std::string(*tag);
      return !refused;
    }
    // The name as OpenVPN reads it, without a leading "--".
    std::vector<std::string> words = OpenVpnDirectiveWords(line);
    // There is at least one word, since the lines visited are trimmed and not empty.
    std::string& name = words.front();
    // Done after quotation marks are resolved, so `"--config" x` is looked up as config. Only one
    // "--" is removed: "----verb" becomes "--verb", which is not in the list.
    if (name.rfind("--", 0) == 0) name.erase(0, 2);
    // The count includes the name itself: "auth-user-pass" alone has one word and passes,
    // "auth-user-pass a" has two and is refused.
    const bool allowed = Holds(kAllowed, name) && (words.size() == 1 || !Holds(kAllowedBare, name));
    if (!allowed) refused = std::move(name);
    return !refused;
  });
  return refused;
}

}  // namespace host
