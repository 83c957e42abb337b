/*
 * Decides whether one configuration directive may go on to openvpn.exe. The checks run from the
 * general to the particular: the name against a sorted table, then the words of "auth-user-pass",
 * then the protocol word of "proto" or "remote" through IsClientProtocol. The first check that
 * fails ends the call with the text for the refusal, and an empty result means that they all
 * passed. Nothing is kept between calls, so directives can be checked in any order.
 */
#include "host/openvpn/openvpn_allowed_directives.h"

#include <algorithm>
#include <array>
#include <string>

namespace host {
namespace {

// The client directives a connection needs, none of which names a file, a program or a
// library to the elevated openvpn.exe. Sorted, for the search.
constexpr std::array<std::string_view, 80> kAllowed = {"allow-compression",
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

// The binary search below finds names reliably only in a sorted table, so a name added in the
// wrong place stops the build here instead of being refused at run time. The order is by byte
// value: a hyphen comes before the letters and a shorter name before a longer one it begins, as
// with "ping", "ping-exit" and "port". The array size must follow the list as well: a spare
// element would be an empty view after the last name, which also breaks the order.
static_assert(std::is_sorted(kAllowed.begin(), kAllowed.end()));

// The protocols with which openvpn connects out and never listens, in any letter case.
bool IsClientProtocol(std::string_view word) {
  // The word must equal an entry as a whole, so "tcp-server" fails although it begins with "tcp".
  // Keep the size equal to the number of names: a spare element would be an empty view and would
  // let an empty word match.
  static constexpr std::array<std::string_view, 9> kClient = {
      "tcp", "tcp-client", "tcp4", "tcp4-client", "tcp6", "tcp6-client", "udp", "udp4", "udp6"};
  std::string lower(word);
  for (char& c : lower) {
    // Only the ASCII capitals change, whatever the locale: "TCP4-Client" becomes "tcp4-client".
    // Other bytes stay as they are and so match no entry.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::find(kClient.begin(), kClient.end(), lower) != kClient.end();
}

}  // namespace

// The name must come without a leading "--", which ReadDirectiveLine removes first, and args must
// not repeat it: "remote host 1194 udp" arrives as the name "remote" and the words "host", "1194"
// and "udp". The text returned becomes the detail of a kDirectiveRefused failure.
std::optional<std::string> RefusedOpenVpnDirective(std::string_view name,
                                                   const std::vector<std::string>& args) {
  // Starts as the name alone, which is all that the first two refusals report; a file name after
  // "auth-user-pass" is therefore not repeated in the text. The protocol check below adds the
  // words.
  std::string refused(name);
  // The match is exact and case-sensitive, so "Remote" is refused. A name that is not in the table
  // is refused by default, so a directive new to openvpn stays out until someone adds it here.
  if (!std::binary_search(kAllowed.begin(), kAllowed.end(), name)) return refused;
  // With a word after it, it reads a local file.
  if (name == "auth-user-pass" && !args.empty()) return refused;
  // A protocol named to "proto" or as the third word of "remote" may only be a client's: a
  // server's would make openvpn listen.
  const std::size_t protocol = name == "proto" ? 0 : name == "remote" ? 2 : args.size();
  // The index args.size() stands for "no protocol to check", and the same comparison covers a
  // directive too short to name one. "remote host 1194" has two words, so index 2 is out of range
  // and the line passes; "remote host 1194 tcp-server" has three, and the third is refused.
  if (protocol < args.size() && !IsClientProtocol(args[protocol])) {
    // The name alone would not show what is wrong, as "proto" and "remote" are themselves allowed.
    // The words are joined by single spaces without their quotation marks, so this is text for a
    // message and not a line to be read again.
    for (const auto& arg : args) refused += " " + arg;
    return refused;
  }
  return std::nullopt;
}

}  // namespace host
