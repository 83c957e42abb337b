/*
 * Turns typed or pasted text into a bare host, then decides whether that host may be stored; the
 * second step expects text the first has already reduced.
 */
#include "app/logic/domain_rules/domain_input.h"

#include <QString>

#include "app/core/utils/host_validation.h"

namespace app {

namespace {

QString keepBefore(QString text, QChar mark) {
  const qsizetype at = text.indexOf(mark);
  return at < 0 ? text : text.left(at);
}

}  // namespace

std::string normalizeDomainInput(std::string_view input) {
  QString text =
      QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())).trimmed().toLower();
  if (const qsizetype scheme = text.indexOf(QStringLiteral("://")); scheme >= 0)
    text = text.mid(scheme + 3);
  text = keepBefore(text, u'/');
  text = keepBefore(text, u'?');
  text = keepBefore(text, u'#');
  if (text.startsWith(QStringLiteral("www."))) text = text.mid(4);
  while (text.endsWith(u'.')) text.chop(1);
  return text.trimmed().toStdString();
}

bool isAcceptableDomainInput(const std::string& text) {
  // A single word such as "localhost" stops here, even where it is a valid host name.
  if (text.find('.') == std::string::npos && text.find(':') == std::string::npos) return false;
  return isValidHostNameOrIP(text);
}

}  // namespace app
