#include "app/core/utils/fast_json.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/utils/json_limits.h"
#include "tests/app/core/utils/bounded_json_texts.h"

namespace app {
namespace {

using test_texts::nested;
using test_texts::objectWith;

// The fast read accepts and rejects what the nlohmann read does, and gives the same value in
// the same order with the same number forms.
TEST(FastJson, ReadsWhatTheBoundedParseReads) {
  const std::string cases[] = {
      R"({"b":1,"a":[1.0,-0,0,-5,18446744073709551615,9223372036854775808,1e300,2.5e-3]})",
      R"({"big":18446744073709551616,"small":-9223372036854775809})",  // beyond 64 bits
      R"({"a":[1,123456789012345678901234567890],"b":{"c":-99999999999999999999}})",
      "123456789012345678901234567890", R"({123456789012345678901234567890:1})",
      R"({"a":1,123456789012345678901234567890:1})", "[012345678901234567890123]",
      // A wide number where a key stands stays an error after one where a value stands.
      R"([123456789012345678901234567890,{123456789012345678901234567890:1}])",
      R"([123456789012345678901234567890,{"a":1,123456789012345678901234567890:1}])",
      "[123456789012345678901234567890.5]", "[123456789012345678901234567890e2]",
      "[123456789012345678901234567890", "[1 123456789012345678901234567890]",
      "[123456789012345678901234567890x]", R"(["123456789012345678901234567890",1e400])",
      "\xEF\xBB\xBF[123456789012345678901234567890]", "\xEF\xBB\xBF{\"bom\":true}",
      R"({"k":1,"k":2,"j":3})",              // the last value, in the first place
      objectWith(40) + "," + objectWith(1),  // not JSON
      "[" + objectWith(40) + "]",
      R"({"k0":1,)" + objectWith(30).substr(1),  // a duplicate in a large object
      R"(["\u00e9\ud83d\ude00","\u0000","caf\u00e9"])",
      R"(["\ud800"])",  // a lone surrogate
      R"(["\udc00"])",
      "[\"\xff\"]",  // not UTF-8
      "[1e400]", "[1e-400]", nested(json_limits::kMaxDepth), nested(json_limits::kMaxDepth + 1),
      "{\"a\":" + nested(json_limits::kMaxDepth) + "}",
      objectWith(static_cast<int>(json_limits::kMaxObjectMembers)),
      objectWith(static_cast<int>(json_limits::kMaxObjectMembers) + 1),
      // Numbers whose stored bits look like the start of an object beyond the member limit.
      "[8863127020633063424,{\"a\":1}]", "[-0.0," + std::to_string(0x7B00271100000000ull) + "]", "",
      " ", "{} {}", "[1,]", "nul", " \t\n{\"x\" : null }\r\n",
      R"(["a\"b\\c\/d\b\f\n\r\t\u0001\u001f\u007f\u0080"])",  // escapes written back
      R"({"":{},"e":[],"n":null,"t":true,"f":false,"\n":0})",
      R"([{"a":{"x":1,"y":[2],"x":{"z":3}}},{"x":1}])",  // a duplicate deep inside
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto expected = json::parseBounded(text);
    const auto fast = json::parseFast(text);
    ASSERT_EQ(fast.has_value(), expected.has_value());
    if (!expected) continue;
    EXPECT_EQ(fast->dump(), expected->dump());
    EXPECT_EQ(*fast, *expected);
    // The compact text written straight from the parsed document is nlohmann's dump.
    json::FastDocument document;
    ASSERT_TRUE(document.parse(text));
    if (document.root()) {
      EXPECT_EQ(json::dumpCompact(*document.root()), expected->dump());
    }
  }
}

// A text is read whole: a NUL byte and whatever follows it are no white space, so the text is
// refused by both reads, not cut at the NUL.
TEST(FastJson, RefusesWhatFollowsTheValueAfterANulByte) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "{\"a\":1}\0garbage{["s, "{\"a\":1}\0"s, "[1]\0 "s, "\0{}"s,
      "[\"a\0b\"]"s,  // a raw NUL inside a text
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_FALSE(json::parseBounded(text).has_value());
    EXPECT_FALSE(json::parseFast(text).has_value());
    json::FastDocument document;
    EXPECT_FALSE(document.parse(text));
  }
}

TEST(FastJson, ReadsPaddedTextInPlaceAndKeepsTheDocument) {
  std::string buffer = R"({"servers":[{"id":"a"},{"id":"b"}]})";
  const std::size_t size = buffer.size();
  buffer.append(simdjson::SIMDJSON_PADDING, '\0');
  json::FastDocument document;
  ASSERT_TRUE(document.parse(std::string_view(buffer.data(), size), /*padded=*/true));
  ASSERT_TRUE(document.root());
  EXPECT_EQ(document.ordered().dump(), R"({"servers":[{"id":"a"},{"id":"b"}]})");
  EXPECT_FALSE(document.parse("[1,"));
}

// A number no 64-bit integer holds is kept as the text of its digits by both reads; the largest
// and smallest ones that fit stay numbers.
TEST(FastJson, KeepsIntegersBeyondSixtyFourBitsAsTheirText) {
  const struct {
    std::string text;
    std::string read;
  } cases[] = {
      {R"([18446744073709551615,18446744073709551616])",
       R"([18446744073709551615,"18446744073709551616"])"},
      {R"([-9223372036854775808,-9223372036854775809])",
       R"([-9223372036854775808,"-9223372036854775809"])"},
      {R"({"id":123456789012345678901234567890,"n":[1e2,-5]})",
       R"({"id":"123456789012345678901234567890","n":[100.0,-5]})"},
      {R"({"a":[{"b":99999999999999999999}]})", R"({"a":[{"b":"99999999999999999999"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto slow = json::parseBounded(c.text);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->dump(), c.read);
    json::FastDocument document;
    ASSERT_TRUE(document.parse(c.text));
    ASSERT_TRUE(document.root());
    EXPECT_EQ(json::dumpCompact(*document.root()), c.read);
  }
}

// The smallest object of that many members: a key and a one-word value each.
std::string nullsObject(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":null";
  return text + "}";
}

// Many small containers, each stepped over whole.
std::string smallOnes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += R"({"a":[1,{"b":2}]},)";
  return text;
}

TEST(FastJson, TheDocumentKeepsTheMemberBoundEvenWhereNothingIsConverted) {
  const int limit = static_cast<int>(json_limits::kMaxObjectMembers);
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {R"({"a":[1,2.5,-3,{"b":null}],"c":)" + objectWith(limit) + "}", true},
      {R"({"a":[1,2.5,-3],"c":)" + objectWith(limit + 1) + "}", false},
      {"[1.5,{\"x\":" + objectWith(limit + 1) + "}]", false},
      // The smallest objects at and beyond the limit.
      {nullsObject(limit), true},
      {nullsObject(limit + 1), false},
      {"[" + smallOnes(limit) + nullsObject(limit) + "]", true},
      // Behind, between and inside large containers of small ones.
      {"[" + smallOnes(limit) + nullsObject(limit + 1) + "]", false},
      {"[" + smallOnes(limit) + "[[" + smallOnes(limit) + "1]]," + nullsObject(limit + 1) + "]",
       false},
      {R"({"a":[[)" + smallOnes(limit) + R"({"b":)" + nullsObject(limit + 1) + "}]]}", false},
      // Numbers whose stored bits look like the start of an oversized object, in a large list.
      {"[" + smallOnes(limit) + "8863127020633063424,-0.0," +
           std::to_string(0x7B00271100000000ull) + "]",
       true},
      // Lists are not bounded by the member limit.
      {"[" + smallOnes(3 * limit) + "null]", true},
  };
  json::FastDocument document;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + "..." + c.text.substr(c.text.size() - 20));
    EXPECT_EQ(document.parse(c.text), c.read);
  }
}

TEST(FastJson, RefusesATextLargerThanTheLimit) {
  std::string text = "\"" + std::string(json_limits::kMaxTextBytes, 'x') + "\"";
  EXPECT_FALSE(json::parseFast(text));
}

}  // namespace
}  // namespace app
