/*
 * Fixes how text crosses between UTF-16 and UTF-8, above all when it is malformed. The argument's
 * type selects the UTF-16 conversion: a view is converted leniently, with a replacement for each
 * unpaired surrogate, while a zero-terminated pointer is converted strictly and gives nothing if
 * any part is bad. UTF-8 input has a single conversion, which replaces what it cannot decode and
 * goes on.
 */
#include "host/text.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One input with both expected results. For a, a lone 0xD83D, b, the lenient result is a, the
// bytes EF BF BD, b, and the strict one is empty, not cut off at the fault.
struct Utf16Case {
  const char* name;
  std::u16string input;
  std::string lenient;
  std::string strict;
};

// GoogleTest finds this by name and then prints the case's name in a failure instead of its raw
// contents.
void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

class Utf16ToUtf8Test : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Test, ConvertsLenientAndStrict) {
  const auto& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(c.input)), c.lenient);
  EXPECT_EQ(Utf16ToUtf8(c.input.c_str()), c.strict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8Test,
    testing::Values(Utf16Case{"empty", u"", "", ""},
                    Utf16Case{"ascii", u"Orvanta", "Orvanta", "Orvanta"},
                    Utf16Case{"two_and_three_bytes", u"\u00e9\u0641\u20ac",
                              "\xC3\xA9\xD9\x81\xE2\x82\xAC", "\xC3\xA9\xD9\x81\xE2\x82\xAC"},
                    Utf16Case{"surrogate_pair", u"a\U0001F600b",
                              "a\xF0\x9F\x98\x80"
                              "b",
                              "a\xF0\x9F\x98\x80"
                              "b"},
                    Utf16Case{"lone_high_in_middle", std::u16string{u'a', 0xD83D, u'b'},
                              "a\xEF\xBF\xBD"
                              "b",
                              ""},
                    Utf16Case{"lone_low", std::u16string{0xDE00, u'x'},
                              "\xEF\xBF\xBD"
                              "x",
                              ""},
                    Utf16Case{"high_at_end", std::u16string{u'x', 0xD800}, "x\xEF\xBF\xBD", ""},
                    Utf16Case{"reversed_pair", std::u16string{0xDE00, 0xD83D},
                              "\xEF\xBF\xBD\xEF\xBF\xBD", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, StrictStopsAtFirstZeroAndAcceptsNone) {
  EXPECT_EQ(Utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
  // The c after the first zero must not show up, since the pointer form takes its length from the
  // terminator.
  const char16_t text[] = {u'a', u'b', 0, u'c', 0};
  EXPECT_EQ(Utf16ToUtf8(text), "ab");
}

TEST(Utf16ToUtf8, LenientKeepsEmbeddedZeros) {
  const std::u16string text{u'a', 0, u'b'};
  // The explicit length 3 is needed: built from the literal alone, the expected string would end
  // at its zero after one character.
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(text)), std::string("a\0b", 3));
}

struct Utf8Case {
  const char* name;
  std::string input;
  std::u16string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts) { EXPECT_EQ(Utf8ToUtf16(GetParam().input), GetParam().expected); }

// U+FFFD, the Unicode replacement character.
constexpr char16_t kBad = 0xFFFD;

// The number of replacements follows how far the bytes could still have begun a character. E2 82
// is a valid start, so cut short it gives one. In E0 80 AF the 80 may not follow E0, so each of
// the three bytes is replaced on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    testing::Values(Utf8Case{"empty", "", u""},
                    Utf8Case{"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                             u"a\u00e9\u20ac\U0001F600"},
                    Utf8Case{"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    Utf8Case{"lone_continuation",
                             "a\x80"
                             "b",
                             {u'a', kBad, u'b'}},
                    Utf8Case{"invalid_lead_bytes", "\xC0\xC1\xF5\xFF", {kBad, kBad, kBad, kBad}},
                    Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
                    Utf8Case{"encoded_surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
                    Utf8Case{"above_10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
                    Utf8Case{"cut_short_then_ascii",
                             "\xE2\x82"
                             "a",
                             {kBad, u'a'}},
                    Utf8Case{"cut_short_at_end", "a\xF0\x9F\x98", {u'a', kBad}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
