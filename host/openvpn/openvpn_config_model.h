#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/openvpn/openvpn_failure.h"
#include "host/owned/wiped_text.h"

namespace host {

// What this program lets a server's OpenVPN configuration say, read from the server's text and
// written afresh for openvpn.exe (see openvpn_config_writer.h): openvpn never reads a byte of
// the server's own text. Every word is printable ASCII.

// A client directive and its words, the name without a leading "--".
struct OpenVpnDirective {
  std::string name;
  std::vector<std::string> args;
};

// One PEM object ("CERTIFICATE", "PRIVATE KEY", "OpenVPN tls-crypt-v2 client key") or static
// key ("OpenVPN Static key V1") of an inline block, decoded.
struct OpenVpnKeyObject {
  std::string label;
  WipedText bytes;
};

// <ca>, <cert>, <extra-certs>, <key>, <tls-auth>, <tls-crypt> or <tls-crypt-v2>.
struct OpenVpnKeyBlock {
  std::string tag;
  std::vector<OpenVpnKeyObject> objects;
};

// <auth-user-pass>: the user name, then the password when there is one, each byte for byte.
struct OpenVpnCredentialsBlock {
  std::vector<WipedText> lines;
};

// <connection>: directives of one server to try.
struct OpenVpnConnectionBlock {
  std::vector<OpenVpnDirective> directives;
};

using OpenVpnConfigEntry = std::variant<OpenVpnDirective, OpenVpnKeyBlock, OpenVpnCredentialsBlock,
                                        OpenVpnConnectionBlock>;

// A configuration: its entries in the server's order.
struct OpenVpnConfig {
  std::vector<OpenVpnConfigEntry> entries;
};

bool operator==(const OpenVpnDirective& a, const OpenVpnDirective& b);
bool operator==(const OpenVpnKeyObject& a, const OpenVpnKeyObject& b);
bool operator==(const OpenVpnKeyBlock& a, const OpenVpnKeyBlock& b);
bool operator==(const OpenVpnCredentialsBlock& a, const OpenVpnCredentialsBlock& b);
bool operator==(const OpenVpnConnectionBlock& a, const OpenVpnConnectionBlock& b);
bool operator==(const OpenVpnConfig& a, const OpenVpnConfig& b);

// Reads a server's configuration the way openvpn reads a file. Nothing when `config` holds it;
// otherwise why not: a directive or inline block that is not a client's (it would name a file,
// program or library to the elevated openvpn.exe), or text openvpn would read differently or
// that the model cannot hold (a NUL byte, a line openvpn reads in pieces, a block that is
// nested, not closed or closed by a line with more after the tag, key data that is not PEM).
OpenVpnOutcome ParseOpenVpnConfig(std::string_view text, OpenVpnConfig* config);

}  // namespace host
