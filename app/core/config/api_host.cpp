/*
 * Checks a host text by trimming it and then taking one of two paths: text that starts with a
 * bracket must hold an IPv6 address, anything else must be a host name or dotted IPv4 address,
 * both with an optional port. Accepted text is returned with its brackets and port; a failed check
 * gives nullopt.
 */
#include "app/core/config/api_host.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace app {

namespace {

bool isPort(const QString& text) {
  // Five characters at most keep toInt far from overflow; "99999" gets this far and fails the
  // range test below.
  if (text.isEmpty() || text.size() > 5) return false;
  // isDigit also accepts the digits of other scripts, which lie above '9', so the second test
  // leaves only 0 to 9.
  for (QChar c : text)
    if (!c.isDigit() || c.unicode() > '9') return false;
  const int port = text.toInt();
  return port >= 1 && port <= 65535;
}

bool isHostName(const QString& text) {
  // The lookahead limits the whole name to 253 characters; each label has 1 to 63 and neither
  // starts nor ends with a hyphen.
  static const QRegularExpression label(
      QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
                     "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
  return label.match(text).hasMatch();
}

}  // namespace

std::optional<QString> acceptApiHost(const QString& text) {
  const QString host = text.trimmed();
  if (host.isEmpty()) return std::nullopt;

  QString name = host;
  QString port;
  if (host.startsWith(QLatin1Char('['))) {
    const int close = host.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    // For "[::1]:443" the bracket closes at 4, so the name is the three characters "::1" and the
    // rest is ":443".
    name = host.mid(1, close - 1);
    const QString rest = host.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
      port = rest.mid(1);
      if (!isPort(port)) return std::nullopt;
    }
    QHostAddress address;
    if (!address.setAddress(name) || address.protocol() != QAbstractSocket::IPv6Protocol)
      return std::nullopt;
    return host;
  }

  if (host.count(QLatin1Char(':')) > 1) return std::nullopt;  // IPv6 needs brackets
  if (const int colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
    name = host.left(colon);
    port = host.mid(colon + 1);
    if (!isPort(port)) return std::nullopt;
  }
  if (!isHostName(name)) return std::nullopt;
  // Dotted digits must form a real IPv4 address ("1.2.3.999" is neither name nor address).
  static const QRegularExpression dottedDigits(QStringLiteral("^[0-9.]+$"));
  if (dottedDigits.match(name).hasMatch()) {
    QHostAddress address;
    if (!address.setAddress(name) || address.protocol() != QAbstractSocket::IPv4Protocol)
      return std::nullopt;
  }
  return host;
}

}  // namespace app
