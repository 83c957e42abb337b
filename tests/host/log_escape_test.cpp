/*
 * Compares escaped log text with exact expected output, one table row per kind of input. Control
 * characters and bytes that are not valid UTF-8 come out as visible hex, while printable text is
 * kept, backslashes included.
 */
#include "host/log_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EscapeForLog, EscapesWhatCouldEndOrSteerALineAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", "amneziaConnect", "amneziaConnect"},
      {"empty", "", ""},
      {"line feed", "a\nb", "a\\x0ab"},
      {"carriage return", "a\rb", "a\\x0db"},
      {"escape sequence", "\x1b[2J", "\\x1b[2J"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
      {"tab", "a\tb", "a\\x09b"},
      {"delete", "a\x7f", "a\\x7f"},
      {"C1 next line",
       "a\xc2\x85"
       "b",
       "a\\u0085b"},
      {"C1 control sequence introducer",
       "\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"latin, euro and emoji kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"no-break space kept",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"lone C1 byte",
       "a\x85"
       "b",
       "a\\x85b"},
      {"stray byte", "\xff", "\\xff"},
      {"cut sequence", "\xe2\x82", "\\xe2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong three bytes", "\xe0\x80\x8a", "\\xe0\\x80\\x8a"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"backslashes of a path kept", "C:\\Users\\sim", "C:\\Users\\sim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::EscapeForLog(c.text), c.expected);
  }
}

}  // namespace
