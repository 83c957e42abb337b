/*
 * Accepts a text that reads as a dotted host name and otherwise asks QHostAddress. Dotted IPv4
 * text already passes as a host name, since labels may be all digits, so the second test matters
 * mainly for IPv6, whose colons no label allows.
 */
#include "app/core/utils/host_validation.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QString>

namespace app {

namespace {

bool isValidHostname(const QString& text) {
  QString host = text.trimmed();
  if (host.isEmpty() || host.size() > 253) return false;
  // One closing dot goes, so "a.b." gives two labels, while "a.b.." still leaves an empty last
  // label and fails.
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

}  // namespace

bool isValidHostNameOrIP(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  const QString t = QString::fromStdString(*text);
  return isValidHostname(t) || isValidIPAddress(t);
}

}  // namespace app
