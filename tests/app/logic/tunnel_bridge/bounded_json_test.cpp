/*
 * Checks the limits on length and nesting that a text must meet, and that parsing applies them.
 * The scan counts brackets outside texts without judging whether the input is valid JSON.
 */
#include "app/logic/tunnel_bridge/bounded_json.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(BoundedJson, DepthAndSize) {
  // At most 64 characters and 3 levels, objects and arrays counted alike.
  const JsonBounds bounds{64, 3};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"[[[1]]]", true},
      {"[[[[1]]]]", false},
      {R"({"a":{"b":[1]}})", true},
      {R"({"a":{"b":[{}]}})", false},
      {R"(["[[[[[[", "]]]]"])", true},       // brackets inside texts do not count
      {R"(["\"[[[[", "\\", [[1]]])", true},  // nor after escaped quotes and backslashes
      {R"(["\\"], [[[[1]]]])", false},       // an escaped backslash ends no text
      {"[1],[[[[", false},
      {std::string(64, ' '), true},
      {std::string(65, ' '), false},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(text);
    if (accepted) {
      EXPECT_NO_THROW(requireWithinBounds(text, bounds));
    } else {
      EXPECT_THROW(requireWithinBounds(text, bounds), JsonFormatError);
    }
  }
  // Without given bounds 64 levels pass and 65 do not. Broken JSON throws the same type as a
  // broken limit.
  EXPECT_THROW(parseBounded(std::string(65, '[') + std::string(65, ']')), JsonFormatError);
  EXPECT_EQ(parseBounded(std::string(64, '[') + std::string(64, ']')).size(), 1u);
  EXPECT_THROW(parseBounded("{\"a\":"), JsonFormatError);
}

}  // namespace
}  // namespace app
