/*
 * Puts texts exactly on each limit and one step past it, and expects the limit scan and the
 * bounded parser to agree on which are accepted.
 */
#include "app/core/utils/json_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/core/utils/bounded_json_texts.h"

namespace app {
namespace {

using test_texts::nested;
using test_texts::objectWith;

// The first item is written outside the loop, so a count below 1 still gives [0]; 3 gives [0,0,0].
std::string listOf(int items) {
  std::string text = "[0";
  for (int i = 1; i < items; ++i) text += ",0";
  return text + "]";
}

TEST(JsonLimits, BoundsDepthMembersAndSize) {
  const std::pair<std::string, bool> cases[] = {
      {nested(json_limits::kMaxDepth), true},
      {nested(json_limits::kMaxDepth + 1), false},
      {"{\"a\":" + nested(json_limits::kMaxDepth - 1) + "}", true},
      {"{\"a\":" + nested(json_limits::kMaxDepth) + "}", false},
      // Brackets inside texts, escaped quotes included, are no nesting.
      {"[\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"]", true},
      {objectWith(static_cast<int>(json_limits::kMaxObjectMembers)), true},
      {objectWith(static_cast<int>(json_limits::kMaxObjectMembers) + 1), false},
      // Members are counted per object; long lists are fine.
      {"[" + objectWith(9000) + "," + objectWith(9000) + "]", true},
      {listOf(50000), true},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(!json_limits::exceeded(text), accepted);
    EXPECT_EQ(json::parseBounded(text).has_value(), accepted);
  }
  // Spaces hold no nesting and no members, so only the length, one byte over, can trip this.
  EXPECT_TRUE(json_limits::exceeded(std::string(json_limits::kMaxTextBytes + 1, ' ')));
  // A text within the limits but cut short comes back as no value, not as an exception.
  EXPECT_FALSE(json::parseBounded("{\"a\":").has_value());
  EXPECT_EQ(json::parseBounded(R"({"b":1,"a":2})")->dump(), R"({"b":1,"a":2})");
}

}  // namespace
}  // namespace app
