#include "app/core/utils/exts.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <cstdio>

namespace app {

ProtocolType selectedProtocolType(std::optional<std::string_view> text) {
  if (!text) return ProtocolType::unknown;
  const std::string_view t = *text;
  if (t == "v2ray_protocol") return ProtocolType::v2ray_protocol;
  if (t == "amneziawg_protocol" || t == "awg_protocol" || t == "wireguard_protocol") {
    return ProtocolType::amneziawg_protocol;
  }
  if (t == "openvpn_protocol" || t == "cloak_protocol") return ProtocolType::openvpn_protocol;
  return ProtocolType::unknown;
}

bool isLoadingOrConnected(ReqStatus status) {
  return status == ReqStatus::LOADING || status == ReqStatus::SUCCESS;
}

std::string getHomeBackgroundImage(const std::optional<std::string>& pattern) {
  if (!pattern) return "";
  if (*pattern == "Dotted") return "assets/images/back1.png";
  if (*pattern == "Squared") return "assets/images/back2.png";
  if (*pattern == "Circle Tunnel") return "assets/images/back3.png";
  if (*pattern == "World") return "assets/images/back4.png";
  if (*pattern == "Wave") return "assets/images/back5.png";
  return "";
}

namespace {

bool isValidHostname(const QString& text) {
  QString host = text.trimmed();
  if (host.isEmpty() || host.size() > 253) return false;
  if (host.endsWith('.')) host.chop(1);
  if (host.isEmpty()) return false;
  static const QRegularExpression label("^[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?$");
  for (const QString& part : host.split('.')) {
    if (part.isEmpty() || part.size() > 63 || !label.match(part).hasMatch()) return false;
  }
  return true;
}

bool isValidIPAddress(const QString& text) {
  QHostAddress address;
  return address.setAddress(text);
}

QString persianDigits(QString text, bool toPersian) {
  for (QChar& ch : text) {
    const char16_t c = ch.unicode();
    if (toPersian && c >= u'0' && c <= u'9') ch = QChar(char16_t(0x06F0 + (c - u'0')));
    if (!toPersian && c >= 0x06F0 && c <= 0x06F9) ch = QChar(char16_t(u'0' + (c - 0x06F0)));
  }
  return text;
}

}  // namespace

bool isValidHostNameOrIP(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  const QString t = QString::fromStdString(*text);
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

std::string makeVpnServiceForShowWith25Length(std::string_view name) {
  static const QRegularExpression tag(R"(\s*:\w+\b\s*)");
  const QString original = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  const QString cleaned = QString(original).replace(tag, " ").trimmed();
  if (cleaned.size() <= 25) return std::string(name);
  qsizetype cut = 25;
  if (cleaned.at(cut - 1).isHighSurrogate()) --cut;
  return (cleaned.left(cut) + "...").toStdString();
}

std::pair<Argb, Argb> getCreditColor(double percent) {
  const std::pair<Argb, Argb> green{0xFF3CA55C, 0xFF70AC33};
  const std::pair<Argb, Argb> orange{0xFFF8733A, 0xFFFFC500};
  const std::pair<Argb, Argb> red{0xFFF42A26, 0xFFF37F7E};
  if (std::isnan(percent)) return green;
  if (percent >= 70) return green;
  if (percent >= 20) return orange;
  if (percent > 0) return red;
  return green;
}

std::string connectionTestingDes(double share, const UtilServices& services) {
  const char* key = "connectionTestingDes1";
  if (share > 0.1 && share <= 0.25) {
    key = "connectionTestingDes2";
  } else if (share > 0.25 && share <= 0.5) {
    key = "connectionTestingDes3";
  } else if (share > 0.5 && share <= 0.8) {
    key = "connectionTestingDes4";
  } else if (share > 0.8 && share <= 1) {
    key = "connectionTestingDes5";
  }
  return services.translate(key);
}

namespace {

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

std::string hm(const DateTime& date) {
  return std::to_string(date.hour) + ":" + std::to_string(date.minute);
}

}  // namespace

std::string dateTo_yyyy_m_d_h_m(const DateTime& date, std::string_view language) {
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
