#include "app/core/utils/strict_base64.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <string>

namespace app {
namespace {

// Qt's strict reading, which the decoder must match on every text.
std::optional<std::string> qtReading(const std::string& text) {
  const auto result =
      QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return result.decoded.toStdString();
}

std::optional<std::string> decoded(const std::string& text) {
  std::string out(strictBase64Room(text.size()), '\0');
  const auto size = decodeStrictBase64(text, out.data());
  if (!size) return std::nullopt;
  out.resize(*size);
  return out;
}

TEST(StrictBase64Test, ReadsAsQtsStrictDecoding) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QUJDRA==", "ABCD"},
      {"QQ", "A"},                     // no padding: allowed
      {"QUJDRA", "ABCD"},              // the same later on
      {"Q", ""},                       // six bits left over: dropped
      {"QR==", "A"},                   // bits after the last byte are not checked
      {"+/+/", "\xFB\xFF\xBF"},        // the two last characters of the alphabet
      {"QQ=", std::nullopt},           // padding on a length no multiple of four
      {"Q===", std::nullopt},          // three padding characters
      {"QQ=A", std::nullopt},          // padding before the end
      {"QUJD=QQQ", std::nullopt},      // padding in the middle
      {"QUJDRA==QUJD", std::nullopt},  // text after the padding
      {"QUJ DRA=", std::nullopt},      // white space inside
      {"QUJD\n", std::nullopt},        // white space at the end: trimmed by the caller only
      {"QUJ-", std::nullopt},          // the URL alphabet
      {"QUJ_", std::nullopt},
      {"QUJ\xC3", std::nullopt},  // a byte beyond ASCII
      {"QUJDRAQUJDRA\x01QQ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decoded(c.text), c.bytes);
    EXPECT_EQ(qtReading(c.text), c.bytes) << "the table itself is Qt's reading";
  }
}

// Every text of up to six characters over an alphabet that holds each kind of character.
TEST(StrictBase64Test, AgreesWithQtOnEveryShortText) {
  const std::string alphabet = "AQz9+/= \xC3";
  std::string text;
  std::size_t checked = 0;
  const auto walk = [&](auto&& self, std::size_t length) -> void {
    ASSERT_EQ(decoded(text), qtReading(text)) << "\"" << text << "\"";
    ++checked;
    if (length == 6) return;
    for (char c : alphabet) {
      text.push_back(c);
      self(self, length + 1);
      text.pop_back();
      if (::testing::Test::HasFatalFailure()) return;
    }
  };
  walk(walk, 0);
  EXPECT_GT(checked, 500'000u);
}

// Long texts, so that the groups of four read together are covered: Base64 of random bytes, and
// the same with one character changed, removed or added.
TEST(StrictBase64Test, AgreesWithQtOnLongTextsAndTheirFaults) {
  std::mt19937 random(7);
  const std::string replacements = "=A/ +-\n\xC3";
  for (int round = 0; round < 4000; ++round) {
    QByteArray bytes(static_cast<qsizetype>(random() % 64), Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(random());
    std::string text = bytes.toBase64().toStdString();
    if (round % 3 == 1 && !text.empty()) {
      text[random() % text.size()] = replacements[random() % replacements.size()];
    } else if (round % 3 == 2 && !text.empty()) {
      text.erase(random() % text.size(), 1);
    } else if (round % 5 == 0) {
      text.insert(random() % (text.size() + 1), 1, replacements[random() % replacements.size()]);
    }
    ASSERT_EQ(decoded(text), qtReading(text)) << "\"" << text << "\"";
    if (round % 3 == 0 && round % 5 != 0) {
      EXPECT_EQ(decoded(text), bytes.toStdString());
    }
  }
}

}  // namespace
}  // namespace app
