#include "app/core/utils/number_text.h"

#include <QString>

namespace app {

namespace {

QString persianDigits(QString text, bool toPersian) {
  for (QChar& ch : text) {
    const char16_t c = ch.unicode();
    if (toPersian && c >= u'0' && c <= u'9') ch = QChar(char16_t(0x06F0 + (c - u'0')));
    if (!toPersian && c >= 0x06F0 && c <= 0x06F9) ch = QChar(char16_t(u'0' + (c - 0x06F0)));
  }
  return text;
}

}  // namespace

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

}  // namespace app
