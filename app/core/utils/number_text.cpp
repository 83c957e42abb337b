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

constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicZero = 0x0660;
constexpr char16_t kArabicDecimalSeparator = 0x066B;
constexpr char16_t kArabicPercentSign = 0x066A;

// The value of a Latin, Persian or Arabic-Indic digit, or -1.
int digitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= kPersianZero && c <= kPersianZero + 9) return c - kPersianZero;
  if (c >= kArabicZero && c <= kArabicZero + 9) return c - kArabicZero;
  return -1;
}

}  // namespace

std::string localNumber(std::string_view text, std::string_view language) {
  const bool persian = language == "fa", arabic = language == "ar";
  const char16_t zero = persian ? kPersianZero : arabic ? kArabicZero : u'0';
  const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QString out = in;
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char16_t c = in[i].unicode();
    if (const int value = digitValue(c); value >= 0) {
      out[i] = QChar(char16_t(zero + value));
    } else if (c == u'.' || c == kArabicDecimalSeparator) {
      // Only a point between two digits is a decimal separator ("v2.7" stays a point in names,
      // which do not come here; "1." at a sentence's end is a full stop).
      const bool between = i > 0 && i + 1 < in.size() && digitValue(in[i - 1].unicode()) >= 0 &&
                           digitValue(in[i + 1].unicode()) >= 0;
      if (between) out[i] = QChar(persian || arabic ? kArabicDecimalSeparator : u'.');
    } else if (c == u'%' || c == kArabicPercentSign) {
      out[i] = QChar(persian || arabic ? kArabicPercentSign : u'%');
    }
  }
  return out.toStdString();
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

}  // namespace app
