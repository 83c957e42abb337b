/*
 * Small conversions between raw values and what the interface shows or accepts: protocol names,
 * host checks, digits, numbers and dates. The date functions share two formatters that produce
 * Latin digits, and Persian digits are put in as a last step over the finished text.
 */
#include "app/core/utils/exts.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QString>
#include <cstdio>

namespace app {

ProtocolType selectedProtocolType(std::optional<std::string_view> text) {
  if (!text) return ProtocolType::unknown;
  const std::string_view t = *text;
  if (t == "v2ray_protocol") return ProtocolType::v2ray_protocol;
  // Several protocol names share one type; the comparison is case-sensitive.
  if (t == "amneziawg_protocol" || t == "awg_protocol" || t == "wireguard_protocol") {
    return ProtocolType::amneziawg_protocol;
  }
  if (t == "openvpn_protocol" || t == "cloak_protocol") return ProtocolType::openvpn_protocol;
  return ProtocolType::unknown;
}

bool isLoadingOrConnected(ReqStatus status) {
  return status == ReqStatus::LOADING || status == ReqStatus::SUCCESS;
}

namespace {

bool isValidHostname(const QString& text) {
  QString host = text.trimmed();
  // The length is measured after trimming but before the trailing dot is removed, so that dot
  // counts towards the 253.
  if (host.isEmpty() || host.size() > 253) return false;
  if (host.endsWith('.')) host.chop(1);
  if (host.isEmpty()) return false;
  // One character, up to 61 inner ones and a last one make the 63 limit; a hyphen can be neither
  // first nor last.
  static const QRegularExpression label("^[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?$");
  for (const QString& part : host.split('.')) {
    // Two dots in a row produce an empty part, which is refused.
    if (part.isEmpty() || part.size() > 63 || !label.match(part).hasMatch()) return false;
  }
  return true;
}

bool isValidIPAddress(const QString& text) {
  QHostAddress address;
  // Parses a literal address; no name lookup takes place.
  return address.setAddress(text);
}

QString persianDigits(QString text, bool toPersian) {
  for (QChar& ch : text) {
    const char16_t c = ch.unicode();
    // The ten Persian digits are consecutive from U+06F0, so '3' maps to U+06F3 by its distance
    // from '0'. Other characters stay as they are.
    if (toPersian && c >= u'0' && c <= u'9') ch = QChar(char16_t(0x06F0 + (c - u'0')));
    if (!toPersian && c >= 0x06F0 && c <= 0x06F9) ch = QChar(char16_t(u'0' + (c - 0x06F0)));
  }
  return text;
}

}  // namespace

bool isValidHostNameOrIP(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  const QString t = QString::fromStdString(*text);
  // The address test is needed for IPv6, whose colons no host label allows.
  return isValidHostname(t) || isValidIPAddress(t);
}

std::string toSpecificLanguage(std::string_view text, std::string_view language) {
  const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return persianDigits(in, language == "fa").toStdString();
}

std::string showDouble(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::string(text);
  // Everything after the first point must be exactly "0": "12.0.3" is not a whole number.
  if (text.substr(dot + 1) == "0") return std::string(text.substr(0, dot));
  return std::string(text);
}

namespace {

// Month and day are not padded: 5 March 2024 gives "2024/3/5". If the Solar Hijri conversion
// fails, the Gregorian fields are used.
std::string ymd(const DateTime& date, bool solarHijri) {
  int y = date.year, m = date.month, d = date.day;
  if (solarHijri) {
    if (auto j = toJalali(y, m, d)) {
      y = j->year;
      m = j->month;
      d = j->day;
    }
  }
  char year[16];
  std::snprintf(year, sizeof year, "%04d", y);
  return std::string(year) + "/" + std::to_string(m) + "/" + std::to_string(d);
}

// Minutes with two digits: "10:05", never "10:5".
std::string hm(const DateTime& date) {
  char minute[8];
  std::snprintf(minute, sizeof minute, "%02d", date.minute);
  return std::to_string(date.hour) + ":" + minute;
}

}  // namespace

std::string dateTo_yyyy_m_d_h_m(const DateTime& date, std::string_view language) {
  // Time comes before the date here, the reverse of the other languages.
  if (language == "fa") return toSpecificLanguage(hm(date) + " - " + ymd(date, true), "fa");
  return ymd(date, false) + " - " + hm(date);
}

std::string dateTo_yyyy_m_d(const DateTime& date, std::string_view language) {
  if (language == "fa") return toSpecificLanguage(ymd(date, true), "fa");
  return ymd(date, false);
}

std::optional<std::string> colorToHexString(const std::optional<Argb>& color) {
  if (!color) return std::nullopt;
  return colorToHexString(*color);
}

}  // namespace app
