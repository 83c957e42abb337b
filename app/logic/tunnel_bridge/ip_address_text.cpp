#include "app/logic/tunnel_bridge/ip_address_text.h"

#include <QHostAddress>
#include <QString>
#include <utility>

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
  if (!isIpAddressText(text)) return false;
  QHostAddress address(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) {
    // 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12, 192.168/16.
    const std::pair<quint32, int> ranges[] = {{0x00000000, 8}, {0x0a000000, 8},  {0x64400000, 10},
                                              {0x7f000000, 8}, {0xa9fe0000, 16}, {0xac100000, 12},
                                              {0xc0a80000, 16}};
    for (const auto& [base, bits] : ranges) {
      if ((v4 >> (32 - bits)) == (base >> (32 - bits))) return true;
    }
    return false;
  }
  return address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() ||
         address.isUniqueLocalUnicast() || address == QHostAddress(QHostAddress::AnyIPv6);
}

}  // namespace app
