#include "host/openvpn/openvpn_allowed_directives.h"

#include <algorithm>
#include <array>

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

static_assert(std::is_sorted(kAllowed.begin(), kAllowed.end()));

}  // namespace

bool IsAllowedOpenVpnDirective(std::string_view name, std::size_t args) {
  const bool allowed = std::binary_search(kAllowed.begin(), kAllowed.end(), name);
  // With a word after it, it reads a local file.
  if (name == "auth-user-pass") return args == 0;
  return allowed;
}

}  // namespace host
