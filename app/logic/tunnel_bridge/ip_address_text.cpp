/*
 * Decides whether a text is a literal IP address, an address with a prefix length, or a local
 * address. The range check cuts at the slash and hands the left part to the address check, so both
 * accept the same spellings. The local check relies on the messaging helpers instead and does not
 * share that strict parser.
 */
#include "app/logic/tunnel_bridge/ip_address_text.h"

#include <QHostAddress>
#include <QString>

#include "messaging/host_address.h"

namespace app {

bool isIpAddressText(std::string_view text) {
  // Only the forms the core reads as addresses: no zone, no leading zeros, no short forms.
  if (text.find(':') != std::string_view::npos) {
    const QString candidate = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QHostAddress address;
    return !candidate.contains('%') && address.setAddress(candidate) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
  }
  // Four parts of one to three digits, without leading zeros, each at most 255.
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (++parts > 4) return false;
    // The limit of three digits keeps value at 999 or below before the 255 test. An empty part
    // comes from "1..2.3" or from a trailing dot.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool isIpRangeText(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view address = text.substr(0, slash);
  // A second slash stays in the prefix and fails the digit test below.
  const std::string_view prefix = text.substr(slash + 1);
  if (!isIpAddressText(address) || prefix.empty() || prefix.size() > 3) return false;
  if (prefix.size() > 1 && prefix.front() == '0') return false;
  int bits = 0;
  for (const char c : prefix) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  const int widest = address.find(':') != std::string_view::npos ? 128 : 32;
  return bits <= widest;
}

bool isLocalAddressText(std::string_view text) {
  return messaging::host_address::IsAddress(text) &&
         messaging::host_address::IsPrivateOrLocal(text);
}

}  // namespace app
