/*
 * Turns a parsed configuration into the text for openvpn.exe, entry by entry in the model's order.
 * A visitor picks the form for each kind of entry, and they all append to one string inside the
 * WipedText that is returned.
 */
#include "host/openvpn/openvpn_config_writer.h"

#include <type_traits>

#include "host/openvpn/openvpn_config_words.h"
#include "host/openvpn/openvpn_key_data.h"

namespace host {
namespace {

void WriteDirective(const OpenVpnDirective& directive, std::string* out) {
  *out += directive.name;
  // Arguments are quoted where needed; the name goes out bare, as the names the parser accepts
  // hold only letters, digits and hyphens.
  for (const auto& arg : directive.args) *out += " " + WrittenOpenVpnWord(arg);
  *out += '\n';
}

}  // namespace

WipedText WriteOpenVpnConfig(const OpenVpnConfig& config) {
  WipedText written;
  std::string* out = &written.str();
  for (const auto& entry : config.entries) {
    std::visit(
        [out](const auto& item) {
          using Item = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<Item, OpenVpnDirective>) {
            WriteDirective(item, out);
          } else if constexpr (std::is_same_v<Item, OpenVpnKeyBlock>) {
            *out += "<" + item.tag + ">\n";
            for (const auto& object : item.objects) WriteOpenVpnKeyObject(object, out);
            *out += "</" + item.tag + ">\n";
          } else if constexpr (std::is_same_v<Item, OpenVpnCredentialsBlock>) {
            *out += "<auth-user-pass>\n";
            // Written without quoting, because the parser takes these lines byte for byte: an
            // added quotation mark would become part of the password.
            for (const auto& line : item.lines) {
              *out += line.str();
              *out += '\n';
            }
            *out += "</auth-user-pass>\n";
          } else {
            *out += "<connection>\n";
            for (const auto& directive : item.directives) WriteDirective(directive, out);
            *out += "</connection>\n";
          }
        },
        entry);
  }
  return written;
}

}  // namespace host
