// The OpenVPN configuration text of AmneziaChannel.
#include <sstream>

#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/text_replace.h"

namespace app {

namespace {

// The items' texts (a text as it is, anything else as JSON) joined with "\n".
std::string joinedLines(const Json& list) {
  std::string out;
  // A flag rather than a test for empty output, because the first item may itself be an empty
  // text: ["", "a"] must give "\na".
  bool first = true;
  for (const Json& item : list) {
    if (!first) out += '\n';
    first = false;
    out += item.is_string() ? item.get<std::string>() : json::dump(item);
  }
  return out;
}

}  // namespace

std::string AmneziaChannel::_assembleOvpn(const Json& map) {
  std::string out;
  if (const auto directives = map.find("directives");
      directives != map.end() && directives->is_array())
    out = joinedLines(*directives);
  for (const char* key : {"ca", "cert", "key", "tls_auth", "tls_crypt"}) {
    const auto block = map.find(key);
    // An absent, non-array or empty block is left out whole, so no empty tag pair is written.
    if (block == map.end() || !block->is_array() || block->empty()) continue;
    // The JSON key "tls_auth" becomes the tag "tls-auth", the spelling OpenVPN uses.
    const std::string tag = replaceAll(key, "_", "-");
    out += "\n<" + tag + ">\n" + joinedLines(*block) + "\n</" + tag + ">";
  }
  out += '\n';
  return out;
}

std::string AmneziaChannel::_extractOvpnRemote(const std::string& text) {
  std::size_t start = 0;
  // After a final newline start equals the text's size; that last empty line is looked at once,
  // and the missing newline then ends the loop.
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const std::string line =
        trimmed(std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
    // The space in the pattern keeps "remote-cert-tls server" from matching. For "remote host
    // 1194" the second field, "host", is returned.
    if (line.rfind("remote ", 0) == 0) {
      std::istringstream fields(line);
      std::string keyword, host;
      if (fields >> keyword >> host) return host;
      return {};
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace app
